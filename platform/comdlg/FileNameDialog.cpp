/*
 * Answers file-name dialog calls by turning the caller's block into a request, passing it to a
 * process-wide responder and writing the chosen path back. Open and save share one path and differ
 * in a flag the responder sees. The responder sits behind a mutex, while the last error is kept
 * per thread and reset at the start of each dialog. Sizes are checked before the output buffers
 * are written, so a path that does not fit leaves them unchanged.
 */
#include "platform/comdlg/FileNameDialog.h"

#include "platform/win32/WindowInternal.h"

#include <cwchar>
#include <mutex>

namespace {

struct ResponderSlot {
    std::mutex mutex;
    platform::FileDialogResponder responder;
};

// A local static is created on first use, with thread-safe initialisation, so a responder can be
// installed even during static start-up.
ResponderSlot& Slot()
{
    static ResponderSlot slot;
    return slot;
}

thread_local DWORD lastDialogError = 0;

BOOL Fail(DWORD error)
{
    lastDialogError = error;
    return FALSE;
}

// Index of the name part: after the last folder separator of either kind.
size_t NameStart(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? 0 : slash + 1;
}

// Index after the dot of the name part's extension; npos when the name has none.
size_t ExtensionStart(const std::wstring& path)
{
    const size_t dot = path.find_last_of(L'.');
    // A dot before the name belongs to a folder: in "C:\dir.d\name" it is at 6 and the name starts
    // at 9, so there is no extension.
    if (dot == std::wstring::npos || dot < NameStart(path))
        return std::wstring::npos;
    return dot + 1;
}

BOOL RunFileDialog(LPOPENFILENAMEW ofn, bool save)
{
    lastDialogError = 0;
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEW))
        return Fail(CDERR_STRUCTSIZE);
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0)
        return Fail(CDERR_INITIALIZATION);

    platform::FileDialogRequest request;
    request.save = save;
    request.owner = ofn->hwndOwner;
    request.title = ofn->lpstrTitle ? ofn->lpstrTitle : L"";
    request.filter = platform::ParseFileFilter(ofn->lpstrFilter);
    request.filterIndex = ofn->nFilterIndex;
    request.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : L"";
    request.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : L"";
    request.fileName.assign(ofn->lpstrFile, std::wcslen(ofn->lpstrFile) < ofn->nMaxFile
                                                ? std::wcslen(ofn->lpstrFile)
                                                : ofn->nMaxFile - 1);
    request.flags = ofn->Flags;

    platform::detail::CancelMode(); // a modal dialog starts
    platform::FileDialogResponder responder;
    {
        // The responder is copied under the lock and called after its release. It may therefore
        // install another responder or open a dialog itself without deadlocking on the
        // non-recursive mutex.
        ResponderSlot& slot = Slot();
        std::lock_guard lock(slot.mutex);
        responder = slot.responder;
    }
    if (!responder)
        return FALSE;
    const std::optional<platform::FileDialogAnswer> answer = responder(request);
    if (!answer || answer->path.empty())
        return FALSE;

    std::wstring path = answer->path;
    // A path ending in a separator has no name part and gets no extension. With default "txt",
    // "C:\out\report" becomes "C:\out\report.txt", with name offset 7 and extension index 14.
    if (ExtensionStart(path) == std::wstring::npos && !request.defaultExtension.empty() &&
        NameStart(path) < path.size())
        path += L"." + request.defaultExtension;
    // The extra one is the terminating NUL: the 17 characters of "C:\out\report.txt" need nMaxFile
    // of at least 18.
    if (path.size() + 1 > ofn->nMaxFile)
        return Fail(FNERR_BUFFERTOOSMALL);
    const size_t nameStart = NameStart(path);
    if (ofn->lpstrFileTitle != nullptr && path.size() - nameStart + 1 > ofn->nMaxFileTitle)
        return Fail(FNERR_BUFFERTOOSMALL);

    path.copy(ofn->lpstrFile, path.size());
    ofn->lpstrFile[path.size()] = L'\0';
    if (ofn->lpstrFileTitle != nullptr) {
        const size_t length = path.copy(ofn->lpstrFileTitle, path.size() - nameStart, nameStart);
        ofn->lpstrFileTitle[length] = L'\0';
    }
    const size_t extension = ExtensionStart(path);
    ofn->nFileOffset = static_cast<WORD>(nameStart);
    ofn->nFileExtension = static_cast<WORD>(extension == std::wstring::npos ? 0 : extension);
    // Without a choice from the responder, the caller's nFilterIndex stays as it was.
    if (answer->filterIndex)
        ofn->nFilterIndex = *answer->filterIndex;
    return TRUE;
}

} // namespace

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    return RunFileDialog(ofn, true);
}

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn)
{
    return RunFileDialog(ofn, false);
}

DWORD WINAPI CommDlgExtendedError()
{
    return lastDialogError;
}

namespace platform {

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder)
{
    ResponderSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    return std::exchange(slot.responder, std::move(responder));
}

ScopedFileDialogResponder::ScopedFileDialogResponder(FileDialogResponder responder)
    : previous_(SetFileDialogResponder(std::move(responder)))
{
}

// Nested objects must end in reverse order of creation, or an older responder is put back over a
// newer one.
ScopedFileDialogResponder::~ScopedFileDialogResponder()
{
    SetFileDialogResponder(std::move(previous_));
}

std::vector<std::pair<std::wstring, std::wstring>> ParseFileFilter(LPCWSTR filter)
{
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    if (filter == nullptr)
        return pairs;
    // Each step skips a text and its NUL. "Text\0*.txt\0\0" gives one pair, then the empty
    // description ends the loop. An empty pattern also ends it, before reading past the closing
    // NUL.
    for (;;) {
        const std::wstring description = filter;
        if (description.empty())
            break;
        filter += description.size() + 1;
        const std::wstring pattern = filter;
        if (pattern.empty())
            break;
        filter += pattern.size() + 1;
        pairs.emplace_back(description, pattern);
    }
    return pairs;
}

} // namespace platform
