// VARIANT, its type codes, and the Variant* functions.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DATE = double;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

// Currency: a 64-bit integer scaled by 10000.
union CY {
    struct {
        ULONG Lo;
        LONG Hi;
    } u;
    LONGLONG int64;
};

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Flags of VariantChangeType(Ex).
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;   // VT_BOOL <-> VT_BSTR as "True"/"False"
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;   // as VARIANT_ALPHABOOL (the texts are not localised)

// Automation object: only its IUnknown part is used here; the four dispatch slots keep their places.
struct IDispatch : public IUnknown {
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) PURE;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, void** ppTInfo) PURE;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, LONG* rgDispId) PURE;
    STDMETHOD(Invoke)(LONG dispIdMember, REFIID riid, LCID lcid, WORD wFlags, void* pDispParams, void* pVarResult,
                      void* pExcepInfo, UINT* puArgErr) PURE;
};
inline constexpr IID IID_IDispatch = "{00020400-0000-0000-C000-000000000046}"_guid;

struct SAFEARRAY; // arrays are not supported: VT_ARRAY values are refused with DISP_E_BADVARTYPE

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        void* byref;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) (V_VT(v) & VT_BYREF)
#define V_ISARRAY(v) (V_VT(v) & VT_ARRAY)
#define V_UI1(v) ((v)->bVal)
#define V_I1(v) ((v)->cVal)
#define V_I2(v) ((v)->iVal)
#define V_UI2(v) ((v)->uiVal)
#define V_I4(v) ((v)->lVal)
#define V_UI4(v) ((v)->ulVal)
#define V_I8(v) ((v)->llVal)
#define V_UI8(v) ((v)->ullVal)
#define V_INT(v) ((v)->intVal)
#define V_UINT(v) ((v)->uintVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_CY(v) ((v)->cyVal)
#define V_DATE(v) ((v)->date)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_ERROR(v) ((v)->scode)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_BYREF(v) ((v)->byref)
#define V_VARIANTREF(v) ((v)->pvarVal)
#define V_BSTRREF(v) ((v)->pbstrVal)
#define V_I4REF(v) ((v)->plVal)

// Makes the variant VT_EMPTY without looking at what it held.
void VariantInit(VARIANTARG* v);
// Frees what the variant owns (BSTR, interface reference) and makes it VT_EMPTY. By-reference values own
// nothing. DISP_E_BADVARTYPE (variant untouched) for an unknown or unsupported type.
HRESULT VariantClear(VARIANTARG* v);
// Clears dest, then makes it a copy of src: a new BSTR, an added interface reference, the same pointer for
// by-reference values.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// As VariantCopy, but a by-reference src is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src);
// Converts src (by value or by reference) into type vt in dest; dest may be src. Offered:
// - to VT_BSTR from VT_EMPTY (empty text), VT_BSTR, VT_BOOL ("-1"/"0", or "True"/"False" with
//   VARIANT_ALPHABOOL or VARIANT_LOCALBOOL), the integer types (decimal), VT_R4/VT_R8 (the text of "%.7G" and
//   "%.15G": 0.5 -> "0.5", 1e20 -> "1E+20") and VT_CY (up to four decimals);
// - to the integer types, VT_R4, VT_R8, VT_CY, VT_DATE and VT_BOOL from VT_EMPTY (0), each other and VT_BSTR
//   (a decimal number; also "True"/"False" for VT_BOOL). Reals round half to even into integers;
// - between VT_UNKNOWN and VT_DISPATCH through QueryInterface.
// Texts use '.' as the decimal separator whatever the locale (lcid is not used). DISP_E_TYPEMISMATCH for any
// other conversion (VT_NULL, VT_ERROR and VT_DATE text among them), DISP_E_OVERFLOW when the value does not
// fit the target, DISP_E_BADVARTYPE for an unknown or by-reference target. dest is unchanged on failure.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID lcid, USHORT flags, VARTYPE vt);
