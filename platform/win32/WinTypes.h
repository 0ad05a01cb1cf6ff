// Basic Windows data types, handles and HRESULT values of the platform layer.
//
// Wide text is wchar_t (32-bit on Linux); stored 32-bit values use fixed-width types, never `long`.
// WPARAM, LPARAM and LRESULT are pointer-sized, as on 64-bit Windows.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define STDMETHODCALLTYPE
// C linkage keeps the function's name unmangled, so it can be looked up by its plain name.
#define STDAPI extern "C" HRESULT
#define CALLBACK

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using CHAR = char;
using WCHAR = wchar_t;
using OLECHAR = wchar_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPVOID = void*;
using PVOID = void*;
using LPCVOID = const void*;
using LPBOOL = BOOL*;
using HRESULT = int32_t;
using SCODE = int32_t;
using LANGID = uint16_t;
using LCID = uint32_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using FLOAT = float;
using DOUBLE = double;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using INT_PTR = intptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;

// Handles are pointers to distinct incomplete types, so they do not mix.
using HANDLE = void*;
using HINSTANCE = struct HINSTANCE__*;
using HMODULE = HINSTANCE;
using HRSRC = struct HRSRC__*;
using HGLOBAL = void*;
using HWND = struct HWND__*;
using FARPROC = void (*)();
using HMENU = struct HMENU__*;
using HICON = struct HICON__*;
using HMONITOR = struct HMONITOR__*;
using HHOOK = struct HHOOK__*;
// GDI handles: HGDIOBJ stands for any of the object kinds.
using HGDIOBJ = void*;
using HDC = struct HDC__*;
using HBRUSH = struct HBRUSH__*;
using HPEN = struct HPEN__*;
using HFONT = struct HFONT__*;
using HBITMAP = struct HBITMAP__*;
using HRGN = struct HRGN__*;

// Rectangles are half-open: right and bottom lie just outside.
struct RECT {
    LONG left;
    LONG top;
    // One past the last column, so the width is right - left: 10 to 110 is 100 wide and column 109
    // is the last inside.
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct SIZE {
    LONG cx;
    LONG cy;
};

// Words and halves packed into 32-bit values and message parameters.
#ifndef HIWORD
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
// Going through DWORD_PTR lets both macros take pointer-sized and negative arguments; the mask
// then drops everything above the 16 bits.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
#endif
// Each half is cut to 16 bits before joining, so a negative low half cannot spill into the high
// one: MAKELONG(-1, 2) is 0x0002FFFF. The shift is done on a DWORD, because a high half of 0x8000
// or more would not fit a signed int.
#define MAKELONG(lo, hi) \
    (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))
// The step through DWORD prevents sign extension to 64 bits: with a high half of 0x8000 the result
// is 0x80000000, not 0xFFFFFFFF80000000. The two macros below do the same.
#define MAKEWPARAM(lo, hi) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))
#define MAKELPARAM(lo, hi) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))
#define MAKELRESULT(lo, hi) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(lo, hi))))
// Signed coordinates of a point packed into an LPARAM (mouse messages).
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(LOWORD(lp))))
// The cast to SHORT restores the sign: a high word of 0xFFF6 gives -10, where HIWORD alone would
// give 65526. Points left of or above the origin depend on it.
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(HIWORD(lp))))

// 64-bit values seen as a whole or as two 32-bit halves (little-endian order).
union LARGE_INTEGER {
    // LowPart comes first in memory, which matches QuadPart on a little-endian machine alone:
    // 0x100000002 reads as LowPart 2 and HighPart 1.
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
// As LARGE_INTEGER, but with an unsigned high half, so the top bit is part of the magnitude and
// not a sign.
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

// 100-nanosecond intervals since 1601-01-01 (UTC).
struct FILETIME {
    // Join the halves by shifting or through ULARGE_INTEGER. The struct is aligned to 4 bytes, so
    // a pointer to it must not be read as a pointer to a 64-bit integer.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

#ifndef TRUE
// BOOL is an int and any nonzero value counts as true, so test results against FALSE or zero, not
// for equality with TRUE.
#define TRUE 1
#define FALSE 0
#endif

// Characters of the fixed-size path buffers of the Win32 API, the NUL included.
constexpr DWORD MAX_PATH = 260;

// Resource ids: integer names are carried in the low 16 bits of a pointer.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
// True when no bit above the low 16 is set. Null passes too, so code that treats null differently
// has to test for it first.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
// The resource types are numbers in pointer form; they can be compared and passed on, but not read
// as strings.
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_VERSION MAKEINTRESOURCEW(16)

// Language ids.
#define MAKELANGID(p, s) (static_cast<LANGID>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
// The low 10 bits hold the primary language, the rest the sublanguage: 0x0409 splits into 0x09
// (English) and 0x01 (US).
#define PRIMARYLANGID(l) (static_cast<WORD>(l) & 0x3FF)
#define SUBLANGID(l) (static_cast<WORD>(l) >> 10)
#define LANG_NEUTRAL 0x00
#define LANG_CHINESE 0x04
#define LANG_GERMAN 0x07
#define LANG_ENGLISH 0x09
#define LANG_FRENCH 0x0C
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
// A sublanguage has meaning only together with its primary language; this value, the German and
// French ones and SUBLANG_DEFAULT are all 1.
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_GERMAN 0x01
#define SUBLANG_FRENCH 0x01

// Locale ids.
constexpr LCID LOCALE_INVARIANT = 0x007F;
// The same number as LANG_USER_DEFAULT: 1 << 10 is 0x0400. The system default is 2 << 10, 0x0800.
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)

// HRESULT helpers and values.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// Failure is the sign bit, so positive values such as S_FALSE are successes.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// The low 16 bits: E_INVALIDARG, 0x80070057, gives 0x57, which is 87, ERROR_INVALID_PARAMETER.
#define HRESULT_CODE(hr) (static_cast<HRESULT>(hr) & 0xFFFF)
// Shifting a failure right brings in sign bits; the mask removes them together with the severity,
// so 0x80070057 gives 7.
#define HRESULT_FACILITY(hr) ((static_cast<HRESULT>(hr) >> 16) & 0x1FFF)
// The code is not masked, so it must fit in 16 bits or it changes the facility. MAKE_HRESULT(1,
// FACILITY_ITF, 0x110) is 0x80040110, CLASS_E_NOAGGREGATION.
#define MAKE_HRESULT(sev, fac, code) \
    (static_cast<HRESULT>((static_cast<uint32_t>(sev) << 31) | (static_cast<uint32_t>(fac) << 16) | static_cast<uint32_t>(code)))
#define FACILITY_ITF 4
#define FACILITY_WIN32 7
#define FACILITY_STORAGE 3

constexpr HRESULT HResultValue(uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t e)
{
    // Zero stays S_OK, and a value with the top bit set is taken for a finished HRESULT and passed
    // through, so converting twice changes nothing. Error 2 becomes 0x80070002; the code is cut to
    // 16 bits.
    return static_cast<HRESULT>(e) <= 0 ? static_cast<HRESULT>(e) : static_cast<HRESULT>((e & 0xFFFF) | 0x80070000u);
}

constexpr HRESULT S_OK = 0;
// SUCCEEDED accepts this value as well; compare with S_OK where the difference matters.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HResultValue(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HResultValue(0x80004002u);
constexpr HRESULT E_POINTER = HResultValue(0x80004003u);
constexpr HRESULT E_ABORT = HResultValue(0x80004004u);
constexpr HRESULT E_FAIL = HResultValue(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HResultValue(0x8000FFFFu);
// This and the next three equal HRESULT_FROM_WIN32 of the Win32 errors 5, 6, 14 and 87.
constexpr HRESULT E_ACCESSDENIED = HResultValue(0x80070005u);
constexpr HRESULT E_HANDLE = HResultValue(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = HResultValue(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HResultValue(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HResultValue(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HResultValue(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HResultValue(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = HResultValue(0x800401F0u);
constexpr HRESULT CO_E_CLASSSTRING = HResultValue(0x800401F3u);
constexpr HRESULT CO_E_OBJNOTREG = HResultValue(0x800401FBu);
constexpr HRESULT DISP_E_TYPEMISMATCH = HResultValue(0x80020005u);
constexpr HRESULT DISP_E_BADVARTYPE = HResultValue(0x80020008u);
constexpr HRESULT DISP_E_OVERFLOW = HResultValue(0x8002000Au);
constexpr HRESULT STG_E_INVALIDFUNCTION = HResultValue(0x80030001u);
// The storage facility makes this differ from E_ACCESSDENIED, though both carry code 5; a check
// for one does not catch the other.
constexpr HRESULT STG_E_ACCESSDENIED = HResultValue(0x80030005u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = HResultValue(0x80030008u);
constexpr HRESULT STG_E_INVALIDPOINTER = HResultValue(0x80030009u);
constexpr HRESULT STG_E_WRITEFAULT = HResultValue(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = HResultValue(0x8003001Eu);
constexpr HRESULT STG_E_MEDIUMFULL = HResultValue(0x80030070u);
constexpr HRESULT STG_E_INVALIDPARAMETER = HResultValue(0x80030057u);
constexpr HRESULT STG_E_INVALIDFLAG = HResultValue(0x800300FFu);
constexpr HRESULT STG_E_OLDDLL = HResultValue(0x80030105u);
// Not negative, so SUCCEEDED holds for it, unlike the STG_E values.
constexpr HRESULT STG_S_CONVERTED = 0x00030200;

// Win32 error codes (GetLastError).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;
constexpr DWORD ERROR_INVALID_MSGBOX_STYLE = 1438;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_RESOURCE_LANG_NOT_FOUND = 1815;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// Standard dialog command ids, also the answers of a message box.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// A point in screen or client coordinates.
struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;
