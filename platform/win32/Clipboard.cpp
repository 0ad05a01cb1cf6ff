/*
 * Keeps one process-wide clipboard as a map from format to handle, guarded by a single lock that
 * each exported function takes. A caller opens it, empties it to free the old contents and become
 * owner, sets data and closes it. Data passes a format check on its way in and belongs to the
 * clipboard until it is replaced, emptied or reset. Metafiles are freed through deleters
 * registered from outside, so this code does not depend on the drawing layer.
 */
#include "platform/win32/Clipboard.h"

#include "platform/win32/ClipboardInternal.h"
#include "platform/win32/Errors.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/Window.h"

#include <map>
#include <mutex>
#include <utility>

using platform::detail::HandleKind;
using platform::detail::Handles;

namespace {

struct ClipboardState {
    // Recursive, so that a metafile deleter, which runs with the lock held, can call back into the
    // clipboard on the same thread.
    std::recursive_mutex mutex;
    // Needed beside opener, because a null opener is valid while open: the clipboard was then
    // opened for no window.
    bool open = false;
    HWND opener = nullptr;
    // Outlives CloseClipboard; changed only by emptying or resetting.
    HWND owner = nullptr;
    bool busy = false;
    std::map<UINT, HANDLE> data;
    platform::detail::MetafileDeleter deleteMetafile = nullptr;
    platform::detail::EnhMetafileDeleter deleteEnhMetafile = nullptr;
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

bool IsBlock(HANDLE data) { return Handles::Find(data, HandleKind::Global) != nullptr; }

// Whether the data may go on the clipboard as this format; sets the last error when not.
bool Acceptable(UINT format, HANDLE data)
{
    // CF_TEXT falls into the last branch and is refused. For CF_METAFILEPICT the size is tested
    // here so that a block too small for the structure does not get in.
    DWORD error = ERROR_SUCCESS;
    if (data == nullptr)
        error = ERROR_INVALID_PARAMETER;
    else if (format == CF_UNICODETEXT)
        error = IsBlock(data) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    else if (format == CF_METAFILEPICT)
        error = IsBlock(data) && GlobalSize(data) >= sizeof(METAFILEPICT) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    else if (format == CF_ENHMETAFILE)
        error = Handles::Find(data, HandleKind::EnhMetafile) != nullptr ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    else
        error = ERROR_INVALID_PARAMETER;
    if (error != ERROR_SUCCESS)
        SetLastError(error);
    return error == ERROR_SUCCESS;
}

// Frees what the clipboard held as this format. A block that the caller freed behind the clipboard's
// back is a dead handle by now, which GlobalSize and GlobalFree refuse harmlessly.
void Free(const ClipboardState& s, UINT format, HANDLE data)
{
    switch (format) {
    case CF_METAFILEPICT:
        // The size is checked again because the caller may have freed or shrunk the block since it
        // was set.
        if (GlobalSize(data) >= sizeof(METAFILEPICT)) {
            const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(data));
            // hMF is copied while the block is locked and deleted before the block goes, since the
            // block holds the only copy used here.
            const HMETAFILE metafile = picture != nullptr ? picture->hMF : nullptr;
            GlobalUnlock(data);
            if (metafile != nullptr && s.deleteMetafile != nullptr)
                s.deleteMetafile(metafile);
        }
        GlobalFree(data);
        break;
    case CF_ENHMETAFILE:
        if (s.deleteEnhMetafile != nullptr)
            s.deleteEnhMetafile(static_cast<HENHMETAFILE>(data));
        break;
    default: GlobalFree(data); break;
    }
}

void FreeAll(ClipboardState& s)
{
    // The map is emptied before anything is freed, so a call that comes back in from a deleter
    // finds no handle that is about to die.
    std::map<UINT, HANDLE> data = std::exchange(s.data, {});
    for (const auto& [format, handle] : data)
        Free(s, format, handle);
}

// A window that opened the clipboard and was destroyed since no longer holds it.
bool HeldOpen(const ClipboardState& s) { return s.open && (s.opener == nullptr || IsWindow(s.opener)); }

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

BOOL WINAPI OpenClipboard(HWND window)
{
    if (window != nullptr && !IsWindow(window))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    // Busy refuses everyone, even the window that already has it open. A destroyed opener no
    // longer counts, so another window can take over without a CloseClipboard.
    if (s.busy || (HeldOpen(s) && s.opener != window))
        return Fail(ERROR_ACCESS_DENIED);
    s.open = true;
    s.opener = window;
    return TRUE;
}

BOOL WINAPI CloseClipboard()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    // Tests the flag and not HeldOpen, so a clipboard whose opener was destroyed can still be
    // closed. Data and owner stay.
    if (!s.open)
        return Fail(ERROR_CLIPBOARD_NOT_OPEN);
    s.open = false;
    s.opener = nullptr;
    return TRUE;
}

BOOL WINAPI EmptyClipboard()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.open)
        return Fail(ERROR_CLIPBOARD_NOT_OPEN);
    FreeAll(s);
    // Opened for no window, the clipboard has no owner after this.
    s.owner = s.opener;
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (!Acceptable(format, data))
        return nullptr;
    const auto held = s.data.find(format);
    // Setting the same handle again must not free it, or the map would keep a dead handle.
    if (held != s.data.end() && held->second != data)
        Free(s, format, held->second);
    s.data[format] = data;
    return data;
}

HANDLE WINAPI GetClipboardData(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    const auto held = s.data.find(format);
    return held != s.data.end() ? held->second : nullptr;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    return s.data.count(format) != 0 ? TRUE : FALSE;
}

HWND WINAPI GetClipboardOwner()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    // The window may have been destroyed since it emptied the clipboard; it is then reported as no
    // owner.
    return s.owner != nullptr && IsWindow(s.owner) ? s.owner : nullptr;
}

namespace platform::detail {

void SetClipboardMetafileDeleters(MetafileDeleter metafile, EnhMetafileDeleter enhMetafile)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    s.deleteMetafile = metafile;
    s.deleteEnhMetafile = enhMetafile;
}

} // namespace platform::detail

namespace platform {

void SetClipboardBusy(bool busy)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    s.busy = busy;
}

// The registered deleters are kept, so metafiles can still be freed after a reset.
void ResetClipboard()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    FreeAll(s);
    s.open = false;
    s.opener = nullptr;
    s.owner = nullptr;
    s.busy = false;
}

} // namespace platform
