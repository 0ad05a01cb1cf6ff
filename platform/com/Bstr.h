// BSTR: length-prefixed, NUL-terminated wide text allocated by the Sys* functions.
//
// Layout: a 32-bit byte length (units x sizeof(OLECHAR), the NUL not counted) stands right before the first
// unit; the BSTR points at the text. A null BSTR is the empty text for every function that reads one.
#pragma once

#include "platform/win32/WinTypes.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

// A copy of the NUL-terminated text; null for a null source.
BSTR SysAllocString(const OLECHAR* text);
// len units copied from text (embedded NULs kept) and a NUL. A null text gives len uninitialised units
// followed by a NUL. Null when the memory cannot be had.
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
// len bytes copied from bytes (or uninitialised when null), followed by a NUL unit.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT len);
void SysFreeString(BSTR bstr);
// Units in the text (0 for null).
UINT SysStringLen(BSTR bstr);
// Bytes in the text, the NUL not counted (0 for null).
UINT SysStringByteLen(BSTR bstr);
// Replaces *pbstr with a copy of text (which may point into *pbstr); a null text gives a null BSTR.
// FALSE when out of memory (or pbstr is null), *pbstr kept.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* text);
// Replaces *pbstr with len units of text; a null text keeps the old units that fit (the rest uninitialised).
INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* text, UINT len);
