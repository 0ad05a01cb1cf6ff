// Metafiles: a metafile DC records the drawing calls made on it, with their values, in the pixels of
// its reference device; the closed metafile plays them back into a rectangle of any DC. Its bits (the
// Windows-metafile form) are the layer's own versioned form, and SetMetaFileBitsEx reads them back with
// every size checked, so damaged or foreign bits fail instead of being read past their end.
//
// On the clipboard a metafile picture (METAFILEPICT, with the clipboard) is 24 bytes here: its handle is
// pointer-sized.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstddef>
#include <string>
#include <vector>

// The same declarations as the window system's, for builds that have only the drawing layer.
using HMETAFILE = struct HMETAFILE__*;
using HENHMETAFILE = struct HENHMETAFILE__*;

constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;
constexpr DWORD EMR_HEADER = 1;
constexpr DWORD ERROR_INVALID_DATA = 13;

struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECT rclBounds; // device pixels of the reference, inclusive
    RECT rclFrame;  // 0.01 mm
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZE szlDevice;      // the reference's pixels
    SIZE szlMillimeters; // and millimetres
};

// A metafile DC on the reference device (null: the screen), which answers the reference's capabilities.
// frame: the picture's rectangle in 0.01 mm (null: the whole reference device). There are no metafile
// files: a file name fails with ERROR_INVALID_PARAMETER, as does a dead reference DC
// (ERROR_INVALID_HANDLE).
HDC WINAPI CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description);
#define CreateEnhMetaFile CreateEnhMetaFileW
// Ends the recording: the DC is gone and the metafile holds its calls. Null for a DC that is no
// metafile DC (ERROR_INVALID_HANDLE).
HENHMETAFILE WINAPI CloseEnhMetaFile(HDC hdc);
// Copies the header (size bytes at most); with a null header answers its size. 0 when size is too
// small or the handle dead.
UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// Plays the calls into rect (logical units of hdc): the frame maps onto rect, each call clipped to
// what it was clipped to when recorded and to hdc's clip. An empty frame draws nothing.
BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect);
BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile);

// The Windows-metafile form of metafile for the mapping mode: with a null buffer its size; else the
// bytes written, or 0 (nothing written) when size is too small (ERROR_INSUFFICIENT_BUFFER).
UINT WINAPI GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer, INT mapMode, HDC reference);
// A Windows metafile from such bits; null with ERROR_INVALID_DATA for anything damaged or truncated.
HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* data);
BOOL WINAPI DeleteMetaFile(HMETAFILE metafile);

namespace platform {

// The calls a metafile holds, in order, one line each (empty for a dead handle).
std::vector<std::string> DescribeMetafile(HENHMETAFILE metafile);
std::vector<std::string> DescribeMetafile(HMETAFILE metafile);
// Metafiles of both kinds alive now, for leak checks.
std::size_t LiveMetafileCount();

} // namespace platform
