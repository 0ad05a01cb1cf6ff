// Version resources: GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW over the
// RT_VERSION resource (id 1) of a loaded module, in the binary layout of a VS_VERSIONINFO block:
// nodes of {WORD wLength, WORD wValueLength, WORD wType, UTF-16 key, value, children}, each part
// aligned to 32 bits; the root's value is a VS_FIXEDFILEINFO.
#pragma once

#include "platform/win32/WinTypes.h"

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;

// File flags.
constexpr DWORD VS_FF_DEBUG = 0x01;
constexpr DWORD VS_FF_PRERELEASE = 0x02;
constexpr DWORD VS_FF_PATCHED = 0x04;
constexpr DWORD VS_FF_PRIVATEBUILD = 0x08;
constexpr DWORD VS_FF_INFOINFERRED = 0x10;
constexpr DWORD VS_FF_SPECIALBUILD = 0x20;

// Operating systems and file types.
constexpr DWORD VOS_UNKNOWN = 0x00000000;
constexpr DWORD VOS_NT = 0x00040000;
constexpr DWORD VOS__WINDOWS32 = 0x00000004;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
constexpr DWORD VFT_UNKNOWN = 0;
constexpr DWORD VFT_APP = 1;
constexpr DWORD VFT_DLL = 2;
constexpr DWORD VFT2_UNKNOWN = 0;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;         // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;     // parts 1 and 2 of the file version, high and low word
    DWORD dwFileVersionLS;     // parts 3 and 4
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

#ifndef HIWORD
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
#endif

// The buffer size GetFileVersionInfoW needs for the module with this file name (with or without
// folder, as GetModuleHandleW matches it); *handle, when given, is set to 0. Returns 0 with
// ERROR_FILE_NOT_FOUND when no loaded module has that name, ERROR_RESOURCE_TYPE_NOT_FOUND (or the
// other FindResourceW errors) when it has no version resource.
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle);

// Copies the version resource into data. The buffer must hold the size GetFileVersionInfoSizeW
// gave (ERROR_INSUFFICIENT_BUFFER otherwise): past the resource it is room for the wide texts that
// VerQueryValueW hands out. handle is ignored.
BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);

// Looks up a value in a buffer filled by GetFileVersionInfoW. subBlock is a path of keys separated
// by backslashes, matched without regard to case: "\\" gives the VS_FIXEDFILEINFO (length in
// bytes), "\\StringFileInfo\\040904b0\\Name" a NUL-terminated wide text (length in characters, the
// NUL included), "\\VarFileInfo\\Translation" the raw words (length in bytes). FALSE, with a null
// pointer and length 0, when the path names nothing or the block is malformed.
BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
