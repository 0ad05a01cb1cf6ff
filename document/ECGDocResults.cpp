// "Save Results as Text": one line per finished average in a file the user chooses.
#include "document/ECGDoc.h"

#include "platform/owl/FileDialog.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

#include <filesystem>
#include <string>

namespace {

KVT::String ModuleText(UINT id) { return KVT::String(platform::ThisModuleHandle(), id, false); }

// The text of the file that could not be written: the module's message with the path in place of %1.
std::wstring WriteFailureText(const std::filesystem::path& path)
{
    std::wstring text = ModuleText(2300).c_str();
    if (const size_t at = text.find(L"%1"); at != std::wstring::npos)
        text.replace(at, 2, path.wstring());
    return text;
}

} // namespace

void ECGDoc::CmSaveResultsAsText()
{
    static const KVT::String title = ModuleText(118);
    owl::TOpenSaveDialog::TData data(SaveResultsDialogFlags, L"Text Files (*.txt)|*.txt|All Files (*.*)|*.*",
                                     nullptr, nullptr, L"txt");
    const HWND owner = GetMainWindow();
    owl::TFileSaveDialog dialog(owner, data, 0, title.c_str());
    if (dialog.Execute() != IDOK)
        return;
    const std::filesystem::path path(data.FileName);
    if (analyser_->DumpText(path))
        return;
    static const KVT::String caption = ModuleText(119);
    MessageBoxW(owner, WriteFailureText(path).c_str(), caption.c_str(), NoticeStyle);
}
