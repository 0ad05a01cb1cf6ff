// The common file-name dialogs (open and save), headless: a responder installed by the host or a
// test sees each request and answers a path or cancel, so a dialog never blocks.
//
// With no responder installed a dialog ends as cancelled (CommDlgExtendedError 0).
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Dialog flags.
constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_NOVALIDATE = 0x100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_CREATEPROMPT = 0x2000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x8000;
constexpr DWORD OFN_EXPLORER = 0x80000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x100000;
constexpr DWORD OFN_ENABLESIZING = 0x800000;

// CommDlgExtendedError codes.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The request block of GetOpenFileNameW / GetSaveFileNameW. Hook and template fields are kept for
// the layout but not used: the dialogs have no window to customise.
struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;        // pairs "description\0pattern\0", ended by an extra "\0"
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;         // 1-based pair chosen; 0: the custom filter
    LPWSTR lpstrFile;           // in: initial name; out: the full path chosen
    DWORD nMaxFile;             // characters of lpstrFile, the NUL included
    LPWSTR lpstrFileTitle;      // out (optional): the file name without folder
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;           // out: index of the file name in lpstrFile
    WORD nFileExtension;        // out: index of the extension (after the dot); 0 when none
    LPCWSTR lpstrDefExt;        // appended (up to three characters) to a chosen name without extension
    LPARAM lCustData;
    void* lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

// Ask the responder for a file name (the capture window gets WM_CANCELMODE first). On TRUE lpstrFile holds the path (with the default extension
// when the answer had none), nFileOffset, nFileExtension and nFilterIndex are set and lpstrFileTitle,
// when given, receives the name part. FALSE when cancelled (CommDlgExtendedError 0) or on an error:
// CDERR_STRUCTSIZE for a null block or a wrong lStructSize, CDERR_INITIALIZATION for a null or
// empty lpstrFile, FNERR_BUFFERTOOSMALL when the path does not fit nMaxFile (or the title nMaxFileTitle).
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);

// The error of the calling thread's last file-name dialog; 0 after success or cancel.
DWORD WINAPI CommDlgExtendedError();

namespace platform {

// One file-name dialog as the responder sees it.
struct FileDialogRequest {
    bool save = false;
    HWND owner = nullptr;
    std::wstring title;                                          // empty: no title given
    std::vector<std::pair<std::wstring, std::wstring>> filter;  // (description, pattern) pairs
    DWORD filterIndex = 0;
    std::wstring defaultExtension;
    std::wstring initialDir;
    std::wstring fileName;                                       // the initial name in lpstrFile
    DWORD flags = 0;
};

// The path chosen (nothing: cancel). filterIndex, when set, is the filter pair chosen (1-based).
struct FileDialogAnswer {
    std::wstring path;
    std::optional<DWORD> filterIndex;
};
using FileDialogResponder = std::function<std::optional<FileDialogAnswer>(const FileDialogRequest&)>;

// Installs the process-wide responder (an empty function removes it) and returns the previous one.
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);

// Installs a responder for the lifetime of the object and restores the previous one afterwards.
class ScopedFileDialogResponder {
public:
    explicit ScopedFileDialogResponder(FileDialogResponder responder);
    ~ScopedFileDialogResponder();
    ScopedFileDialogResponder(const ScopedFileDialogResponder&) = delete;
    ScopedFileDialogResponder& operator=(const ScopedFileDialogResponder&) = delete;

private:
    FileDialogResponder previous_;
};

// The (description, pattern) pairs of a "\0"-separated filter ended by an empty string; a description
// without pattern at the end is dropped. Null gives no pairs.
std::vector<std::pair<std::wstring, std::wstring>> ParseFileFilter(LPCWSTR filter);

} // namespace platform
