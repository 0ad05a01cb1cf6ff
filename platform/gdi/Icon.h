// Icons and image lists: images drawn with one colour transparent.
#pragma once

#include "platform/gdi/GdiTypes.h"

// System icons (LoadIconW with a null instance, LoadImageW of IMAGE_ICON with a null instance).
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_WARNING IDI_EXCLAMATION
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_SHARED = 0x8000;

// The system's exclamation icon (32 x 32): the same handle on every call, never destroyed. Null with
// ERROR_RESOURCE_NAME_NOT_FOUND for another name or an instance's own icons.
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
#define LoadIcon LoadIconW
// IMAGE_ICON of a system icon at cx x cy (0: 32); a new icon unless LR_SHARED at the native size.
// IMAGE_BITMAP: LoadBitmapW of the instance's resource; cx and cy must be 0 (its own size).
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
#define LoadImage LoadImageW
BOOL WINAPI DestroyIcon(HICON icon);

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
// Draws icon at (x, y), stretched to cx x cy (0: its own size); its transparent part leaves the DC's
// pixels alone.
BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);

using HIMAGELIST = struct HIMAGELIST__*;
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

// A list of cx x cy images. Null with ERROR_INVALID_PARAMETER for a size below 1 or above 16384.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL WINAPI ImageList_Destroy(HIMAGELIST list);
// Appends the images of bitmap (its width / cx of them, at least one); with ILC_MASK, pixels of colour
// mask are transparent. Answers the first new index, -1 for a dead list or bitmap.
int WINAPI ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
int WINAPI ImageList_GetImageCount(HIMAGELIST list);
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Draws image index at (x, y); FALSE for an index out of range.
BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);
