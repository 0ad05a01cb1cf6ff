// The clipboard, process-wide and headless: one window at a time opens it, empties it (becoming its
// owner) and places data in it; anyone may read while it is open. The clipboard owns what it holds and
// frees it when it is emptied or a format is set again: CF_UNICODETEXT and CF_METAFILEPICT are
// movable global blocks (GlobalAlloc), CF_ENHMETAFILE an enhanced metafile handle. Of a block it reads
// only what GlobalSize says the block holds.
//
// The host or a test stands in for another program holding the clipboard with platform::SetClipboardBusy.
#pragma once

#include "platform/win32/WinTypes.h"

constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Formats.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_UNICODETEXT = 13; // UTF-16 code units, a terminating 0 within the block
constexpr UINT CF_ENHMETAFILE = 14;

// What a CF_METAFILEPICT block holds; the clipboard deletes hMF with the block.
struct METAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
};
using LPMETAFILEPICT = METAFILEPICT*;

// Opens the clipboard for window (null: for no window). FALSE with ERROR_ACCESS_DENIED while another
// window holds it open or another program holds it (SetClipboardBusy); ERROR_INVALID_WINDOW_HANDLE for
// a bad window. Opening it again for the window that holds it succeeds.
BOOL WINAPI OpenClipboard(HWND window);
// FALSE with ERROR_CLIPBOARD_NOT_OPEN when it is not open.
BOOL WINAPI CloseClipboard();
// Frees everything the clipboard holds; the window that opened it becomes its owner. FALSE with
// ERROR_CLIPBOARD_NOT_OPEN when it is not open.
BOOL WINAPI EmptyClipboard();
// Places data of a format (replacing and freeing what the format held) and answers data; from then on
// the clipboard owns it. On failure the caller keeps it: null with ERROR_CLIPBOARD_NOT_OPEN when the
// clipboard is not open, ERROR_INVALID_PARAMETER for another format or no data, ERROR_INVALID_HANDLE
// for data that is no live block (CF_UNICODETEXT, CF_METAFILEPICT: a block too small for a
// METAFILEPICT too) or no live enhanced metafile (CF_ENHMETAFILE).
HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
// The data of a format, still the clipboard's; null when there is none, or with
// ERROR_CLIPBOARD_NOT_OPEN when the clipboard is not open.
HANDLE WINAPI GetClipboardData(UINT format);
// Whether data of the format is there (the clipboard need not be open).
BOOL WINAPI IsClipboardFormatAvailable(UINT format);
// The owner: the window that last emptied it; null for none.
HWND WINAPI GetClipboardOwner();

namespace platform {

// Another program holds the clipboard (or lets go): OpenClipboard fails while it does.
void SetClipboardBusy(bool busy);
// Back to the start state: closed, empty (what it held is freed), not busy.
void ResetClipboard();

} // namespace platform
