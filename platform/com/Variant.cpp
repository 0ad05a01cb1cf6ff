/*
 * Copies, clears and converts tagged automation values, keeping the old destination until its
 * replacement is complete. A conversion first resolves a reference into a private by-value copy.
 * That copy is handed over as it is when it already has the wanted type; otherwise it goes through
 * text, QueryInterface or the intermediate Number. Integers stay integers inside Number, so 64-bit
 * values do not lose digits in a double. Ownership of strings and interface references moves with
 * the final struct assignment. A destination must hold a valid type beforehand, because it is
 * cleared before it is overwritten.
 */
#include "platform/com/Variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Matches whole codes, so a leftover flag bit makes a type unknown. VT_VARIANT is listed because
// it is legal behind a reference; IsValidType refuses it by value.
bool IsKnownBaseType(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
    case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN: case VT_I1:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

// A type a variant can hold: a known base type (VT_VARIANT only by reference) with no flag but VT_BYREF.
// Arrays are not supported.
bool IsValidType(VARTYPE vt)
{
    // Only VT_BYREF is stripped here. An array by reference, such as 0x6003, becomes 0x2003, still
    // carries VT_ARRAY and is refused by the base check.
    if ((vt & VT_BYREF) != 0) {
        const VARTYPE base = static_cast<VARTYPE>(vt & ~VT_BYREF);
        return base != VT_EMPTY && base != VT_NULL && IsKnownBaseType(base);
    }
    return vt != VT_VARIANT && IsKnownBaseType(vt);
}

// Copies src's value into dest, taking what an owned value needs (a BSTR copy, an interface reference).
// src is not by reference. dest is overwritten without being cleared.
HRESULT CopyValue(VARIANT& dest, const VARIANT& src)
{
    // The struct copy already suffices for scalars, null pointers and by-reference values.
    // VariantCopy passes the latter too: their VT_BYREF bit keeps them out of both branches below,
    // so just the pointer is copied.
    VARIANT copy = src;
    if (src.vt == VT_BSTR && src.bstrVal != nullptr) {
        // Copying by byte length keeps embedded NULs and an odd trailing byte, which a copy up to
        // the first terminator would lose.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src.bstrVal), SysStringByteLen(src.bstrVal));
        if (copy.bstrVal == nullptr)
            return E_OUTOFMEMORY;
    } else if ((src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH) && src.punkVal != nullptr) {
        // punkVal also serves VT_DISPATCH, because IDispatch derives from IUnknown and both
        // pointers share the union's storage.
        src.punkVal->AddRef();
    }
    // Written last, so a failed string allocation leaves dest as it was.
    dest = copy;
    return S_OK;
}

// The value a by-reference variant points at, as a by-value variant that shares it (nothing owned yet).
HRESULT Dereference(const VARIANT& src, VARIANT& out)
{
    const VARTYPE base = static_cast<VARTYPE>(src.vt & ~VT_BYREF);
    // byref shares storage with all the typed pointers read below, so this one test covers each of
    // them.
    if (src.byref == nullptr)
        return E_INVALIDARG;
    VariantInit(&out);
    switch (base) {
    case VT_I1: out.cVal = *src.pcVal; break;
    case VT_UI1: out.bVal = *src.pbVal; break;
    case VT_I2: out.iVal = *src.piVal; break;
    case VT_UI2: out.uiVal = *src.puiVal; break;
    case VT_I4: out.lVal = *src.plVal; break;
    case VT_UI4: out.ulVal = *src.pulVal; break;
    case VT_I8: out.llVal = *src.pllVal; break;
    case VT_UI8: out.ullVal = *src.pullVal; break;
    case VT_INT: out.intVal = *src.pintVal; break;
    case VT_UINT: out.uintVal = *src.puintVal; break;
    case VT_R4: out.fltVal = *src.pfltVal; break;
    case VT_R8: out.dblVal = *src.pdblVal; break;
    case VT_CY: out.cyVal = *src.pcyVal; break;
    case VT_DATE: out.date = *src.pdate; break;
    case VT_BOOL: out.boolVal = *src.pboolVal; break;
    case VT_ERROR: out.scode = *src.pscode; break;
    case VT_BSTR: out.bstrVal = *src.pbstrVal; break;
    case VT_UNKNOWN: out.punkVal = *src.ppunkVal; break;
    case VT_DISPATCH: out.pdispVal = *src.ppdispVal; break;
    // The result takes the inner variant's own type: a reference to a variant holding VT_I4 42
    // gives VT_I4 42. It returns early because the assignment after the switch would label it
    // VT_VARIANT, which is not valid by value.
    case VT_VARIANT:
        // A variant by reference must hold a value, not another reference.
        if ((src.pvarVal->vt & VT_BYREF) != 0 || !IsValidType(src.pvarVal->vt))
            return E_INVALIDARG;
        out = *src.pvarVal;
        return S_OK;
    default:
        return DISP_E_BADVARTYPE;
    }
    // Strings and interfaces are still borrowed from the referent at this point. The result must
    // go through CopyValue before anything may clear it.
    out.vt = base;
    return S_OK;
}

// ---- Numbers ----

// A numeric value read from a variant: integers stay exact, everything else is a double.
struct Number {
    // Only the field that kind names carries the value. The others stay 0, and the VT_BOOL case of
    // FromNumber relies on that when it tests i and u together.
    enum Kind { Signed, Unsigned, Real } kind = Signed;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;

    static Number OfSigned(int64_t v) { Number n; n.kind = Signed; n.i = v; return n; }
    static Number OfUnsigned(uint64_t v) { Number n; n.kind = Unsigned; n.u = v; return n; }
    static Number OfReal(double v) { Number n; n.kind = Real; n.d = v; return n; }

    // Integers of magnitude above 2^53 may be rounded here, so integer and currency targets read i
    // or u directly instead.
    double AsDouble() const
    {
        switch (kind) {
        case Signed: return static_cast<double>(i);
        case Unsigned: return static_cast<double>(u);
        default: return d;
        }
    }
};

// The casts to unsigned char matter because tolower is undefined for negative values other than
// EOF.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// Reads a decimal number (sign, digits, fraction, exponent; blanks around it). "True" and "False" are
// -1 and 0 when allowBool is set.
HRESULT ParseNumber(BSTR text, bool allowBool, Number& out)
{
    // The text is narrowed to char because from_chars has no wide version. Rejecting everything
    // outside 1 to 127 first means that no character changes in the cast and that an embedded NUL
    // fails the conversion.
    std::string s;
    const UINT len = SysStringLen(text);
    for (UINT k = 0; k < len; ++k) {
        const wchar_t c = text[k];
        if (c <= 0 || c >= 128)
            return DISP_E_TYPEMISMATCH;
        s.push_back(static_cast<char>(c));
    }
    std::string_view v(s);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front())))
        v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back())))
        v.remove_suffix(1);
    // The words are compared before a sign is removed, so "-true" is not accepted. Without
    // allowBool they fail the digit test below.
    if (allowBool && EqualsNoCase(v, "true")) {
        out = Number::OfSigned(-1);
        return S_OK;
    }
    if (allowBool && EqualsNoCase(v, "false")) {
        out = Number::OfSigned(0);
        return S_OK;
    }
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no leading plus, and no minus for
    // an unsigned type. A second sign, as in "+-5", then fails the next test.
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    // from_chars would also take "inf" and "nan"; only digits, a point and an exponent are numbers here.
    if (v.empty() || !(std::isdigit(static_cast<unsigned char>(v.front())) || v.front() == '.'))
        return DISP_E_TYPEMISMATCH;
    for (char c : v)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return DISP_E_TYPEMISMATCH;

    const char* first = v.data();
    const char* last = v.data() + v.size();
    uint64_t whole = 0;
    // An integer is tried first to keep all 64 bits exact. "12" is consumed whole and becomes
    // Unsigned 12; "1.5" stops at the point, and a value above the uint64_t range reports an
    // error, so both go on to the double parse.
    auto [end, ec] = std::from_chars(first, last, whole);
    if (ec == std::errc() && end == last) {
        if (!negative) {
            out = Number::OfUnsigned(whole);
            return S_OK;
        }
        // The limit is 2^63, the magnitude of the lowest int64_t. Subtracting from 0 in unsigned
        // arithmetic wraps without overflow: 5 becomes 2^64 - 5, which casts to -5. Larger
        // negative magnitudes are read as doubles.
        if (whole <= uint64_t(std::numeric_limits<int64_t>::max()) + 1) {
            out = Number::OfSigned(static_cast<int64_t>(0 - whole));
            return S_OK;
        }
    }
    double d = 0;
    auto [dend, dec] = std::from_chars(first, last, d, std::chars_format::general);
    // Text left over means malformed input: "1.2.3" stops at the second point and "1e" before the
    // exponent letter. An out-of-range result is let through, to be sorted out next.
    if (dend != last || (dec != std::errc() && dec != std::errc::result_out_of_range))
        return DISP_E_TYPEMISMATCH;
    if (dec == std::errc::result_out_of_range) {
        // Too small is zero, too large an overflow (from_chars leaves d alone either way).
        const std::size_t e = v.find_first_of("eE");
        const bool tiny = v.starts_with("0.") || v.starts_with(".") ||
                          (e != std::string_view::npos && e + 1 < v.size() && v[e + 1] == '-');
        if (!tiny)
            return DISP_E_OVERFLOW;
        d = 0;
    }
    out = Number::OfReal(negative ? -d : d);
    return S_OK;
}

// Expects a by-value variant. textBool matters for VT_BSTR alone. Any nonzero boolVal is
// normalised to -1, so a Boolean converts to the same number whichever nonzero pattern it held.
HRESULT ToNumber(const VARIANT& v, bool textBool, Number& out)
{
    switch (v.vt) {
    case VT_EMPTY: out = Number::OfSigned(0); return S_OK;
    case VT_BOOL: out = Number::OfSigned(v.boolVal != 0 ? -1 : 0); return S_OK;
    case VT_I1: out = Number::OfSigned(v.cVal); return S_OK;
    case VT_I2: out = Number::OfSigned(v.iVal); return S_OK;
    case VT_I4: out = Number::OfSigned(v.lVal); return S_OK;
    case VT_I8: out = Number::OfSigned(v.llVal); return S_OK;
    case VT_INT: out = Number::OfSigned(v.intVal); return S_OK;
    case VT_UI1: out = Number::OfUnsigned(v.bVal); return S_OK;
    case VT_UI2: out = Number::OfUnsigned(v.uiVal); return S_OK;
    case VT_UI4: out = Number::OfUnsigned(v.ulVal); return S_OK;
    case VT_UI8: out = Number::OfUnsigned(v.ullVal); return S_OK;
    case VT_UINT: out = Number::OfUnsigned(v.uintVal); return S_OK;
    case VT_R4: out = Number::OfReal(v.fltVal); return S_OK;
    case VT_R8: out = Number::OfReal(v.dblVal); return S_OK;
    case VT_DATE: out = Number::OfReal(v.date); return S_OK;
    // Undoes the currency scale: a stored 12500 becomes 1.25.
    case VT_CY: out = Number::OfReal(static_cast<double>(v.cyVal.int64) / 10000.0); return S_OK;
    case VT_BSTR: return ParseNumber(v.bstrVal, textBool, out);
    default: return DISP_E_TYPEMISMATCH;
    }
}

// Reals are rounded half to even, as automation conversions do.
template <class T>
HRESULT ToInteger(const Number& n, T& out)
{
    // Integer kinds are compared with std::in_range, which handles mixed signedness: Signed -1
    // does not fit an unsigned target, and Unsigned 2^63 does not fit int64_t.
    switch (n.kind) {
    case Number::Signed:
        if (!std::in_range<T>(n.i))
            return DISP_E_OVERFLOW;
        out = static_cast<T>(n.i);
        return S_OK;
    case Number::Unsigned:
        if (!std::in_range<T>(n.u))
            return DISP_E_OVERFLOW;
        out = static_cast<T>(n.u);
        return S_OK;
    default: {
        // Rounding comes before the range check, so the rounded value decides. With the default
        // rounding mode 2.5 gives 2 and 3.5 gives 4; for a BYTE, 254.5 gives 254 while 255.5 gives
        // 256 and overflows.
        const double r = std::nearbyint(n.d);
        // (double)max + 1 is exactly the first value past the range, also for 64-bit types.
        constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double hi = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        // Written as a negated conjunction so that NaN, for which both comparisons are false, is
        // reported as overflow and does not reach the cast, which would be undefined.
        if (!(r >= lo && r < hi))
            return DISP_E_OVERFLOW;
        out = static_cast<T>(r);
        return S_OK;
    }
    }
}

HRESULT ToCurrency(const Number& n, CY& out)
{
    constexpr int64_t scale = 10000;
    // Reals are scaled and then rounded to the nearest ten-thousandth: 1.25 becomes 12500. The
    // bounds are -2^63 inclusive and 2^63 exclusive, both exact as doubles, and NaN fails them
    // too.
    if (n.kind == Number::Real) {
        const double r = std::nearbyint(n.d * scale);
        if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
            return DISP_E_OVERFLOW;
        out.int64 = static_cast<int64_t>(r);
        return S_OK;
    }
    int64_t whole = 0;
    if (n.kind == Number::Unsigned) {
        if (!std::in_range<int64_t>(n.u))
            return DISP_E_OVERFLOW;
        whole = static_cast<int64_t>(n.u);
    } else {
        whole = n.i;
    }
    // Whole numbers are scaled in integer arithmetic to stay exact. The largest that fits is
    // 922337203685477; one more overflows the 64-bit product.
    if (__builtin_mul_overflow(whole, scale, &out.int64))
        return DISP_E_OVERFLOW;
    return S_OK;
}

// Stores n as type vt in out (out.vt set on success).
HRESULT FromNumber(const Number& n, VARTYPE vt, VARIANT& out)
{
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_I1: {
        // std::in_range does not accept plain char, so the check runs on signed char, which also
        // fixes the range at -128 to 127.
        signed char c = 0;
        hr = ToInteger(n, c);
        out.cVal = static_cast<CHAR>(c);
        break;
    }
    case VT_UI1: hr = ToInteger(n, out.bVal); break;
    case VT_I2: hr = ToInteger(n, out.iVal); break;
    case VT_UI2: hr = ToInteger(n, out.uiVal); break;
    case VT_I4: hr = ToInteger(n, out.lVal); break;
    case VT_UI4: hr = ToInteger(n, out.ulVal); break;
    case VT_I8: hr = ToInteger(n, out.llVal); break;
    case VT_UI8: hr = ToInteger(n, out.ullVal); break;
    case VT_INT: hr = ToInteger(n, out.intVal); break;
    case VT_UINT: hr = ToInteger(n, out.uintVal); break;
    case VT_R8: out.dblVal = n.AsDouble(); break;
    case VT_DATE: out.date = n.AsDouble(); break;
    case VT_R4: {
        const double d = n.AsDouble();
        // Infinity and NaN pass through as they are; just a finite value beyond the float range is
        // an overflow.
        if (std::isfinite(d) && std::abs(d) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_CY: hr = ToCurrency(n, out.cyVal); break;
    case VT_BOOL:
        out.boolVal = (n.kind == Number::Real ? n.d != 0 : (n.i != 0 || n.u != 0)) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    // Reached for targets with no numeric form, such as VT_EMPTY, VT_NULL or VT_ERROR.
    default: return DISP_E_TYPEMISMATCH;
    }
    // The type is set on success alone. After a failure out keeps the VT_EMPTY that Convert gave
    // it, even if its payload was already written.
    if (SUCCEEDED(hr))
        out.vt = vt;
    return hr;
}

// ---- Texts ----

template <class T>
std::wstring IntegerText(T value)
{
    // The longest 64-bit text, "-9223372036854775808", has 20 characters, so 24 always suffice and
    // the error code needs no check.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::wstring(buf, end);
}

// Significant digits as printf's %G gives them, with an upper-case exponent: 0.5 -> "0.5", 1e20 -> "1E+20".
template <class T>
std::wstring RealText(T value, int precision)
{
    char buf[64];
    // General format drops trailing zeros and ignores the locale, so the decimal separator is a
    // point.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    std::wstring text;
    for (const char* p = buf; p != end; ++p)
        text.push_back(*p == 'e' ? L'E' : static_cast<wchar_t>(*p));
    return text;
}

// Whole units, then up to four decimals without trailing zeros.
std::wstring CurrencyText(CY cy)
{
    const bool negative = cy.int64 < 0;
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude has no
    // signed form. The separate sign keeps the minus of values such as -0.5, whose whole part is
    // 0.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cy.int64) : static_cast<uint64_t>(cy.int64);
    std::wstring text = (negative ? L"-" : L"") + IntegerText(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        std::wstring digits = IntegerText(fraction);
        // The fraction is below 10000, so it has at most four digits and the padding count cannot
        // go negative. For 10050 the remainder 50 becomes "0050", then "005", giving "1.005". A
        // nonzero fraction always leaves a digit after trimming.
        digits.insert(0, 4 - digits.size(), L'0');
        digits.erase(digits.find_last_not_of(L'0') + 1);
        text += L'.' + digits;
    }
    return text;
}

HRESULT ToText(const VARIANT& v, USHORT flags, std::wstring& text)
{
    switch (v.vt) {
    case VT_EMPTY: text.clear(); return S_OK;
    case VT_BOOL:
        if ((flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) != 0)
            text = v.boolVal != 0 ? L"True" : L"False";
        else
            text = v.boolVal != 0 ? L"-1" : L"0";
        return S_OK;
    case VT_I1: text = IntegerText(int(v.cVal)); return S_OK;
    case VT_UI1: text = IntegerText(unsigned(v.bVal)); return S_OK;
    case VT_I2: text = IntegerText(v.iVal); return S_OK;
    case VT_UI2: text = IntegerText(v.uiVal); return S_OK;
    case VT_I4: text = IntegerText(v.lVal); return S_OK;
    case VT_UI4: text = IntegerText(v.ulVal); return S_OK;
    case VT_I8: text = IntegerText(v.llVal); return S_OK;
    case VT_UI8: text = IntegerText(v.ullVal); return S_OK;
    case VT_INT: text = IntegerText(v.intVal); return S_OK;
    case VT_UINT: text = IntegerText(v.uintVal); return S_OK;
    // Seven digits suit a float: 0.1f prints as "0.1", where 15 digits would expose its binary
    // error as 0.100000001490116.
    case VT_R4: text = RealText(v.fltVal, 7); return S_OK;
    case VT_R8: text = RealText(v.dblVal, 15); return S_OK;
    case VT_CY: text = CurrencyText(v.cyVal); return S_OK;
    // VT_DATE and interfaces end here. VT_BSTR does not arrive, because VariantChangeTypeEx hands
    // over a value of the wanted type without calling Convert.
    default: return DISP_E_TYPEMISMATCH;
    }
}

// src (by value, a copy the caller owns) converted to vt into out; src's own value is left for the caller
// to clear.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out)
{
    // Starting from VT_EMPTY means that a failed conversion leaves nothing in out for the caller
    // to free.
    VariantInit(&out);
    if (src.vt == VT_NULL || src.vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;
    switch (vt) {
    case VT_BSTR: {
        std::wstring text;
        const HRESULT hr = ToText(src, flags, text);
        if (FAILED(hr))
            return hr;
        out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (out.bstrVal == nullptr)
            return E_OUTOFMEMORY;
        out.vt = VT_BSTR;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        if ((src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) || src.punkVal == nullptr)
            return DISP_E_TYPEMISMATCH;
        void* p = nullptr;
        // QueryInterface returns a pointer with its own reference, which out now owns. The caller
        // can therefore clear src without affecting the result. Every failure code is reported as
        // a type mismatch.
        if (FAILED(src.punkVal->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p)))
            return DISP_E_TYPEMISMATCH;
        if (vt == VT_UNKNOWN)
            out.punkVal = static_cast<IUnknown*>(p);
        else
            out.pdispVal = static_cast<IDispatch*>(p);
        out.vt = vt;
        return S_OK;
    }
    default: {
        if (src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        Number n;
        // The words "True" and "False" are read for a VT_BOOL target only; the same text converted
        // to VT_I4 is a type mismatch.
        const HRESULT hr = ToNumber(src, vt == VT_BOOL, n);
        if (FAILED(hr))
            return hr;
        return FromNumber(n, vt, out);
    }
    }
}

} // namespace

void VariantInit(VARIANTARG* v)
{
    // The payload is left as it is. Calling this on a variant that still owns a string or
    // reference would leak it; VariantClear is for that.
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG* v)
{
    if (v == nullptr)
        return E_INVALIDARG;
    if (!IsValidType(v->vt))
        return DISP_E_BADVARTYPE;
    // By-reference types match no case because of their flag bit, so the data they point at is not
    // freed.
    switch (v->vt) {
    case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (v->punkVal != nullptr)
            v->punkVal->Release();
        break;
    default:
        break;
    }
    // Only the type is reset; the stale payload stays. Clearing a second time does nothing, as
    // VT_EMPTY owns nothing.
    v->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src)
{
    if (dest == nullptr || src == nullptr)
        return E_INVALIDARG;
    if (!IsValidType(src->vt))
        return DISP_E_BADVARTYPE;
    // Copying onto itself needs no work, but an invalid type has already been refused above.
    if (dest == src)
        return S_OK;
    VARIANT copy;
    // Copied before dest is cleared, so running out of memory leaves dest intact, and src may
    // depend on something that dest keeps alive.
    HRESULT hr = CopyValue(copy, *src);
    if (FAILED(hr))
        return hr;
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        // dest had an invalid type and was not touched, so the finished copy has no owner left and
        // must be released here.
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src)
{
    if (dest == nullptr || src == nullptr)
        return E_INVALIDARG;
    if (!IsValidType(src->vt))
        return DISP_E_BADVARTYPE;
    if ((src->vt & VT_BYREF) == 0)
        return VariantCopy(dest, src);
    VARIANT value;
    // value merely borrows what the reference points at and must not be cleared; that would free
    // the referent's string or drop its reference. CopyValue below takes the part dest will own.
    HRESULT hr = Dereference(*src, value);
    if (FAILED(hr))
        return hr;
    VARIANT copy;
    hr = CopyValue(copy, value);
    if (FAILED(hr))
        return hr;
    // dest may be the variant src points at: it is only cleared once the copy is made.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt)
{
    return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}

HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID /*lcid*/, USHORT flags, VARTYPE vt)
{
    if (dest == nullptr || src == nullptr)
        return E_INVALIDARG;
    // The target must be a type that can be held by value, so references, arrays and VT_VARIANT
    // are all refused before any work is done.
    if (!IsValidType(src->vt) || (vt & VT_BYREF) != 0 || !IsValidType(vt))
        return DISP_E_BADVARTYPE;

    VARIANT value;
    // VariantCopyInd clears its destination first, so value needs a valid type; uninitialised
    // bytes could be refused or freed as a string.
    VariantInit(&value);
    HRESULT hr = VariantCopyInd(&value, src);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    // The resolved type is compared, so a reference to a VT_I4 converts to VT_I4 as a plain copy.
    // Ownership moves to result, and value must not be cleared on this path. VT_NULL to VT_NULL
    // succeeds here, although Convert refuses VT_NULL.
    if (value.vt == vt) {
        result = value;
    } else {
        hr = Convert(value, flags, vt, result);
        // Cleared whether or not the conversion worked, since result holds nothing that belongs to
        // value.
        VariantClear(&value);
        if (FAILED(hr))
            return hr;
    }
    // dest may be src: its old value goes only now that the result is complete.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}
