// The toolkit's file-name dialogs over the common dialogs: TOpenSaveDialog::TData carries the
// request and the answer, TFileSaveDialog runs GetSaveFileNameW.
#pragma once

#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

namespace owl {

class TModule;

class TOpenSaveDialog {
public:
    // What the dialog is asked and what it answers. The filter is given in the toolkit's form,
    // "description|pattern|description|pattern", and passed on as "\0"-separated pairs.
    class TData {
    public:
        TData(DWORD flags = 0, LPCWSTR filter = nullptr, LPWSTR customFilter = nullptr, LPWSTR initialDir = nullptr,
              LPCWSTR defExt = nullptr, int maxPath = 0, int filterIndex = 0);
        TData(const TData&) = delete;
        TData& operator=(const TData&) = delete;

        // Replaces the filter ("|"-separated; null: none).
        void SetFilter(LPCWSTR filter);
        // The filter in the common dialogs' form, pairs separated and ended by NULs; null when none.
        LPCWSTR GetFilter() const { return filter_.empty() ? nullptr : filter_.c_str(); }

        DWORD Flags;
        DWORD Error = 0;        // CommDlgExtendedError of the last Execute that failed; 0 after cancel
        LPWSTR FileName;        // in: initial name; out: the path chosen; MaxPath characters
        LPWSTR CustomFilter;    // passed on as it stands
        int FilterIndex;        // 1-based filter pair shown first; the one chosen after OK
        LPWSTR InitialDir;
        LPWSTR DefExt;          // without the dot; null: none
        int MaxPath;

    private:
        std::wstring filter_;
        std::vector<wchar_t> fileName_;
        std::wstring defExt_;
    };

    TOpenSaveDialog(HWND parent, TData& data, int templateId, LPCWSTR title, TModule* module);
    virtual ~TOpenSaveDialog() = default;
    TOpenSaveDialog(const TOpenSaveDialog&) = delete;
    TOpenSaveDialog& operator=(const TOpenSaveDialog&) = delete;

    // Runs the dialog: IDOK with Data.FileName set, or IDCANCEL (Data.Error tells an error from a cancel).
    virtual int Execute() = 0;

    TData& GetData() { return data_; }

protected:
    // The request block for the common dialog, pointing into the data.
    OPENFILENAMEW MakeRequest() const;
    // Takes the answer of the common dialog into the data.
    int Finish(BOOL ok, const OPENFILENAMEW& request);

private:
    HWND parent_;
    TData& data_;
    std::wstring title_;
    bool hasTitle_;
};

class TFileSaveDialog : public TOpenSaveDialog {
public:
    // The template id and module are accepted for the toolkit's signature: the dialog has no template.
    TFileSaveDialog(HWND parent, TData& data, int templateId = 0, LPCWSTR title = nullptr, TModule* module = nullptr);

    int Execute() override;
};

} // namespace owl
