/*
 * Runs the common save dialog from a data object that holds both question and answer. Execute
 * builds a request whose pointers lead into that data, shows the dialog, and lets Finish record
 * the outcome. The data is held by reference, so it must outlive the dialog object.
 */
#include "platform/owl/FileDialog.h"

#include <algorithm>

namespace owl {

// MaxPath is declared before fileName_ and so is set first, which lets it size the buffer; zero or
// a negative maxPath gives MAX_PATH characters.
TOpenSaveDialog::TData::TData(DWORD flags, LPCWSTR filter, LPWSTR customFilter, LPWSTR initialDir, LPCWSTR defExt,
                              int maxPath, int filterIndex)
    : Flags(flags), FileName(nullptr), CustomFilter(customFilter), FilterIndex(filterIndex), InitialDir(initialDir),
      DefExt(nullptr), MaxPath(maxPath > 0 ? maxPath : static_cast<int>(MAX_PATH)),
      fileName_(static_cast<size_t>(MaxPath), L'\0')
{
    FileName = fileName_.data();
    SetFilter(filter);
    if (defExt != nullptr) {
        defExt_ = defExt;
        DefExt = defExt_.data();
    }
}

void TOpenSaveDialog::TData::SetFilter(LPCWSTR filter)
{
    filter_.clear();
    if (filter == nullptr || *filter == L'\0')
        return;
    filter_ = filter;
    // "Text|*.txt" becomes Text, NUL, *.txt; the push below adds the NUL ending the pair, and
    // c_str() supplies the final one. A trailing "|" already provides the pair's NUL.
    std::replace(filter_.begin(), filter_.end(), L'|', L'\0');
    // Pairs end with a NUL each and the list with one more (the string's own terminator).
    if (filter_.back() != L'\0')
        filter_.push_back(L'\0');
}

TOpenSaveDialog::TOpenSaveDialog(HWND parent, TData& data, int, LPCWSTR title, TModule*)
    : parent_(parent), data_(data), title_(title ? title : L""), hasTitle_(title != nullptr)
{
}

OPENFILENAMEW TOpenSaveDialog::MakeRequest() const
{
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = parent_;
    request.lpstrFilter = data_.GetFilter();
    request.lpstrCustomFilter = data_.CustomFilter;
    request.nMaxCustFilter = data_.CustomFilter ? 40 : 0;
    // A negative index is raised to 0, since the cast to unsigned would turn it into a huge one.
    request.nFilterIndex = static_cast<DWORD>(std::max(data_.FilterIndex, 0));
    request.lpstrFile = data_.FileName;
    request.nMaxFile = static_cast<DWORD>(data_.MaxPath);
    request.lpstrInitialDir = data_.InitialDir;
    request.lpstrTitle = hasTitle_ ? title_.c_str() : nullptr;
    request.Flags = data_.Flags;
    request.lpstrDefExt = data_.DefExt;
    return request;
}

int TOpenSaveDialog::Finish(BOOL ok, const OPENFILENAMEW& request)
{
    if (!ok) {
        // Yields 0 when the user merely cancelled. FilterIndex keeps its earlier value on this
        // path.
        data_.Error = CommDlgExtendedError();
        return IDCANCEL;
    }
    data_.Error = 0;
    data_.FilterIndex = static_cast<int>(request.nFilterIndex);
    return IDOK;
}

TFileSaveDialog::TFileSaveDialog(HWND parent, TData& data, int templateId, LPCWSTR title, TModule* module)
    : TOpenSaveDialog(parent, data, templateId, title, module)
{
}

int TFileSaveDialog::Execute()
{
    OPENFILENAMEW request = MakeRequest();
    const BOOL ok = GetSaveFileNameW(&request);
    // The chosen path is already in the data, as lpstrFile pointed at its buffer; only the filter
    // index has to be copied back.
    return Finish(ok, request);
}

} // namespace owl
