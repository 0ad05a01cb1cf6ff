// Global memory blocks, the currency of the clipboard: movable blocks behind HGLOBAL handles from the
// window system's handle table, so a freed or made-up handle fails cleanly.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>

constexpr DWORD ERROR_NOT_LOCKED = 158;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A new block of bytes, zeroed. Only movable blocks exist: null with ERROR_INVALID_PARAMETER without
// GMEM_MOVEABLE or with other flags than GMEM_ZEROINIT; ERROR_NOT_ENOUGH_MEMORY when it cannot be had.
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's memory, counting one more lock; null with ERROR_INVALID_HANDLE for a bad handle.
LPVOID WINAPI GlobalLock(HGLOBAL block);
// One lock less: TRUE while locks remain, else FALSE with ERROR_SUCCESS (ERROR_NOT_LOCKED when there
// was none, ERROR_INVALID_HANDLE for a bad handle).
BOOL WINAPI GlobalUnlock(HGLOBAL block);
// The size asked for at GlobalAlloc; 0 with ERROR_INVALID_HANDLE for a bad handle.
SIZE_T WINAPI GlobalSize(HGLOBAL block);
// Frees the block (locked or not): null; the handle itself with ERROR_INVALID_HANDLE for a bad one.
HGLOBAL WINAPI GlobalFree(HGLOBAL block);

namespace platform {

// The blocks alive now, for leak checks.
std::size_t LiveGlobalCount();

} // namespace platform
