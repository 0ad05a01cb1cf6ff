/*
 * Exercises the VARIANT functions (init, clear, copy, indirect copy and type change) and pins down
 * their results, error codes and ownership. The conversion tests are table driven: a case's setter
 * fills an empty source, the function runs, and the destination is compared with the expected
 * text, number or HRESULT. Ownership is observed from outside, through the reference count of a
 * fake COM object, through pointer comparisons between BSTRs, and through destructors that clear
 * what a variant holds. The fixture allocates the shared BSTR and inner variant that the
 * by-reference cases point at, so those cases work only between its SetUp and TearDown.
 */
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

// Counts references; answers IUnknown and, when asked to, IDispatch (as the same object).
class FakeObject final : public IDispatch {
public:
    // With dispatch false the object refuses IID_IDispatch, which gives the tests an IUnknown that
    // cannot be turned into a VT_DISPATCH.
    explicit FakeObject(bool dispatch = false) : dispatch_(dispatch) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // Both ids are answered with the same IDispatch pointer, so a test can compare the result
        // of a conversion directly with the address of the object.
        if (riid == IID_IUnknown || (dispatch_ && riid == IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            // QueryInterface hands out a counted reference, so the receiver has to release it. The
            // refused path sets the result to null and leaves the count alone.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Reaching zero does not delete anything: the tests keep these objects on the stack and read
    // refs after the variants have let go.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(LONG, REFIID, LCID, WORD, void*, void*, void*, UINT*) override
    {
        return E_NOTIMPL;
    }
    // Starts at 1 for the test's own hold on the object. A test that ends with refs back at 1 has
    // therefore balanced its AddRef and Release calls.
    ULONG refs = 1;

private:
    bool dispatch_;
};

// A variant that clears itself.
struct Var : VARIANT {
    Var() { VariantInit(this); }
    // Clearing must succeed, so a Var may not be left with a type that VariantClear rejects; tests
    // that need such a type use a plain VARIANT. EXPECT is used because the fatal ASSERT macros
    // contain a return that a destructor cannot take.
    ~Var() { EXPECT_EQ(VariantClear(this), S_OK); }
    // A member-wise copy would leave two variants owning one BSTR or one interface reference, and
    // both destructors would release it.
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

// The length comes from SysStringLen and not from a search for a terminator, so text such as a,
// NUL, b comes back with three characters. A null BSTR has length 0 and gives an empty string.
std::wstring BstrText(BSTR b) { return std::wstring(b == nullptr ? L"" : b, SysStringLen(b)); }

// Storage that by-reference cases point at.
LONG gLong = 42;
// The case tables store the addresses of gBstr and gInner, not their values. That lets the tables
// be built at start-up, while the contents are allocated afresh by SetUp for each test.
BSTR gBstr = nullptr;
VARIANT gInner;

// One conversion to VT_BSTR. The setter receives a variant already initialised to VT_EMPTY, and
// what it stores there belongs to that variant unless VT_BYREF is set.
struct ToTextCase {
    const char* name;
    std::function<void(VARIANT&)> set;
    USHORT flags;
    const wchar_t* expected;
};

// Integers are tried at the limits of their types. Reals show the digit limits: 16777217 is stored
// as 16777216 in a float, and seven digits give 1.677722E+07; a double keeps fifteen, so
// 123456789012345 is written out but 1e15, with sixteen, turns to an exponent. Currency is an
// integer scaled by 10000, so 125000 reads 12.5 and -1 reads -0.0001. The local boolean case
// stores 1 instead of VARIANT_TRUE, so a non-zero value other than -1 must also read as True.
const ToTextCase kToText[] = {
    {"empty", [](VARIANT&) {}, 0, L""},
    {"text", [](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = SysAllocString(L"abc"); }, 0, L"abc"},
    {"true", [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; }, 0, L"-1"},
    {"false", [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = VARIANT_FALSE; }, 0, L"0"},
    {"true alpha", [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; }, VARIANT_ALPHABOOL, L"True"},
    {"false alpha", [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = VARIANT_FALSE; }, VARIANT_ALPHABOOL, L"False"},
    {"true local", [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = 1; }, VARIANT_LOCALBOOL, L"True"},
    {"i1", [](VARIANT& v) { v.vt = VT_I1; v.cVal = -128; }, 0, L"-128"},
    {"ui1", [](VARIANT& v) { v.vt = VT_UI1; v.bVal = 255; }, 0, L"255"},
    {"i2", [](VARIANT& v) { v.vt = VT_I2; v.iVal = -32768; }, 0, L"-32768"},
    {"ui2", [](VARIANT& v) { v.vt = VT_UI2; v.uiVal = 65535; }, 0, L"65535"},
    {"i4", [](VARIANT& v) { v.vt = VT_I4; v.lVal = std::numeric_limits<LONG>::min(); }, 0, L"-2147483648"},
    {"ui4", [](VARIANT& v) { v.vt = VT_UI4; v.ulVal = 4294967295u; }, 0, L"4294967295"},
    {"i8", [](VARIANT& v) { v.vt = VT_I8; v.llVal = std::numeric_limits<LONGLONG>::min(); }, 0,
     L"-9223372036854775808"},
    {"ui8", [](VARIANT& v) { v.vt = VT_UI8; v.ullVal = ~0ull; }, 0, L"18446744073709551615"},
    {"int", [](VARIANT& v) { v.vt = VT_INT; v.intVal = -7; }, 0, L"-7"},
    {"uint", [](VARIANT& v) { v.vt = VT_UINT; v.uintVal = 7; }, 0, L"7"},
    {"r4 half", [](VARIANT& v) { v.vt = VT_R4; v.fltVal = 0.5f; }, 0, L"0.5"},
    {"r4 tenth", [](VARIANT& v) { v.vt = VT_R4; v.fltVal = 0.1f; }, 0, L"0.1"},
    {"r4 seven digits", [](VARIANT& v) { v.vt = VT_R4; v.fltVal = 16777217.0f; }, 0, L"1.677722E+07"},
    {"r8 half", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 0.5; }, 0, L"0.5"},
    {"r8 large", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 1e20; }, 0, L"1E+20"},
    {"r8 small", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = -1.5e-7; }, 0, L"-1.5E-07"},
    {"r8 third", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 1.0 / 3; }, 0, L"0.333333333333333"},
    {"r8 fifteen digits", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 123456789012345.0; }, 0, L"123456789012345"},
    {"r8 sixteen digits", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 1e15; }, 0, L"1E+15"},
    {"r8 whole", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = -42; }, 0, L"-42"},
    {"cy", [](VARIANT& v) { v.vt = VT_CY; v.cyVal.int64 = 125000; }, 0, L"12.5"},
    {"cy small negative", [](VARIANT& v) { v.vt = VT_CY; v.cyVal.int64 = -1; }, 0, L"-0.0001"},
    {"i4 by reference", [](VARIANT& v) { v.vt = VT_I4 | VT_BYREF; v.plVal = &gLong; }, 0, L"42"},
    {"bstr by reference", [](VARIANT& v) { v.vt = VT_BSTR | VT_BYREF; v.pbstrVal = &gBstr; }, 0, L"shared"},
    {"variant by reference", [](VARIANT& v) { v.vt = VT_VARIANT | VT_BYREF; v.pvarVal = &gInner; }, 0, L"inner"},
};

class ComVariantChangeTypeTest : public testing::Test {
protected:
    // Runs before each test of the fixture, including those that do not use the shared values, so
    // no test sees text changed by an earlier one.
    void SetUp() override
    {
        gBstr = SysAllocString(L"shared");
        VariantInit(&gInner);
        gInner.vt = VT_BSTR;
        gInner.bstrVal = SysAllocString(L"inner");
    }
    void TearDown() override
    {
        // gBstr is a bare BSTR and needs SysFreeString, whereas gInner is a variant whose text
        // goes with VariantClear.
        SysFreeString(gBstr);
        VariantClear(&gInner);
    }
};

TEST_F(ComVariantChangeTypeTest, ToBstrFromEachSourceType)
{
    for (const ToTextCase& c : kToText) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that both variants are cleared after each case and the next
        // one starts from VT_EMPTY.
        Var src, dest;
        c.set(src);
        // A fatal assertion, since the lines below read dest.bstrVal, which has no meaning if the
        // conversion failed.
        ASSERT_EQ(VariantChangeTypeEx(&dest, &src, 0x0409, c.flags, VT_BSTR), S_OK);
        ASSERT_EQ(dest.vt, VT_BSTR);
        // Holds for the empty source too: it must give an allocated BSTR of length 0, not a null
        // one. BstrText would hide the difference.
        ASSERT_NE(dest.bstrVal, nullptr);
        EXPECT_EQ(BstrText(dest.bstrVal), c.expected);
        // By-reference sources carry the VT_BYREF bit and so skip this check; their union holds a
        // pointer to the value rather than a BSTR.
        if (src.vt == VT_BSTR) {
            EXPECT_NE(dest.bstrVal, src.bstrVal) << "the result owns its own text";
        }
    }
    // By now the loop has destroyed its destinations. Had one of them taken over gBstr itself, the
    // text read here would already have been freed.
    EXPECT_EQ(BstrText(gBstr), L"shared") << "a referenced BSTR stays with its owner";
}

TEST_F(ComVariantChangeTypeTest, RefusedConversionsLeaveDestAlone)
{
    // Declared before the table because two setters capture it by reference. Each of them adds a
    // reference for the source variant, which the clear at the end of the loop gives back.
    FakeObject object;
    struct Case {
        const char* name;
        std::function<void(VARIANT&)> set;
        VARTYPE target;
        HRESULT hr;
    };
    // Three groups: known source types whose value cannot become the target, source types that are
    // not accepted at all, and targets that are not accepted. The first gives DISP_E_TYPEMISMATCH,
    // the other two DISP_E_BADVARTYPE. The target cases use a plain VT_I4 source, so the target
    // alone decides the outcome.
    const Case cases[] = {
        {"null", [](VARIANT& v) { v.vt = VT_NULL; }, VT_BSTR, DISP_E_TYPEMISMATCH},
        {"error", [](VARIANT& v) { v.vt = VT_ERROR; v.scode = E_FAIL; }, VT_BSTR, DISP_E_TYPEMISMATCH},
        {"date", [](VARIANT& v) { v.vt = VT_DATE; v.date = 1; }, VT_BSTR, DISP_E_TYPEMISMATCH},
        {"unknown", [&](VARIANT& v) { v.vt = VT_UNKNOWN; v.punkVal = &object; object.AddRef(); }, VT_BSTR,
         DISP_E_TYPEMISMATCH},
        {"unknown to i4", [&](VARIANT& v) { v.vt = VT_UNKNOWN; v.punkVal = &object; object.AddRef(); }, VT_I4,
         DISP_E_TYPEMISMATCH},
        {"not a number", [](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = SysAllocString(L"12a"); }, VT_I4,
         DISP_E_TYPEMISMATCH},
        {"infinity text", [](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = SysAllocString(L"inf"); }, VT_R8,
         DISP_E_TYPEMISMATCH},
        {"bool text to integer", [](VARIANT& v) { v.vt = VT_BSTR; v.bstrVal = SysAllocString(L"True"); }, VT_I4,
         DISP_E_TYPEMISMATCH},
        {"bad source type", [](VARIANT& v) { v.vt = 99; }, VT_BSTR, DISP_E_BADVARTYPE},
        {"array source", [](VARIANT& v) { v.vt = VT_ARRAY | VT_I4; v.parray = nullptr; }, VT_BSTR,
         DISP_E_BADVARTYPE},
        {"by-reference target", [](VARIANT& v) { v.vt = VT_I4; }, VT_I4 | VT_BYREF, DISP_E_BADVARTYPE},
        {"variant target", [](VARIANT& v) { v.vt = VT_I4; }, VT_VARIANT, DISP_E_BADVARTYPE},
        {"array target", [](VARIANT& v) { v.vt = VT_I4; }, VT_ARRAY | VT_I4, DISP_E_BADVARTYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain VARIANT, because two cases give it a type that is not cleared here, and the
        // destructor of Var would report a failure for the type 99.
        VARIANT src;
        VariantInit(&src);
        c.set(src);
        Var dest;
        dest.vt = VT_BSTR;
        dest.bstrVal = SysAllocString(L"keep");
        // Keeps the pointer and not just the text, so that a destination replaced by an equal copy
        // is told apart from one that was left untouched.
        const BSTR before = dest.bstrVal;
        EXPECT_EQ(VariantChangeTypeEx(&dest, &src, 0x0409, 0, c.target), c.hr);
        EXPECT_EQ(dest.vt, VT_BSTR);
        EXPECT_EQ(dest.bstrVal, before);
        // The two skipped sources own nothing: 99 is not a variant type and the array pointer is
        // null. The others hold a BSTR, a reference or a plain value.
        if (src.vt != 99 && (src.vt & VT_ARRAY) == 0) {
            EXPECT_EQ(VariantClear(&src), S_OK);
        }
    }
    EXPECT_EQ(object.refs, 1u) << "failed conversions take no reference";
}

// Source and destination are the same variant here. The text has to be read before it is freed,
// and freed before the number takes its place in the union, or the pointer is lost.
TEST_F(ComVariantChangeTypeTest, InPlaceConversionFreesTheOldValue)
{
    Var v;
    v.vt = VT_BSTR;
    // The blanks on both sides are skipped by the conversion, and the way back writes the number
    // without them.
    v.bstrVal = SysAllocString(L" -17 ");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK); // a leaked BSTR shows under the leak checker
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, -17);
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrText(v.bstrVal), L"-17");
    // With one variant as both sides, freeing the destination first would destroy the text that is
    // about to be copied.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK) << "same type is a copy";
    EXPECT_EQ(BstrText(v.bstrVal), L"-17");
}

TEST_F(ComVariantChangeTypeTest, UnknownAndDispatchConvertThroughQueryInterface)
{
    FakeObject dispatchable(true), plain(false);
    {
        Var src, dest;
        src.vt = VT_UNKNOWN;
        src.punkVal = &dispatchable;
        dispatchable.AddRef();
        // The count runs from 1 for the test to 2 for src, then to 3 when QueryInterface succeeds
        // and dest keeps the reference it returned.
        ASSERT_EQ(VariantChangeType(&dest, &src, 0, VT_DISPATCH), S_OK);
        EXPECT_EQ(dest.vt, VT_DISPATCH);
        EXPECT_EQ(dest.pdispVal, &dispatchable);
        EXPECT_EQ(dispatchable.refs, 3u);
        src.vt = VT_UNKNOWN;
        src.punkVal = &plain;
        // Assigning punkVal directly released nothing, so the reference src held on dispatchable
        // is given back by hand; dest still holds its own. The AddRef that follows pays for the
        // pointer now stored in src.
        dispatchable.Release();
        plain.AddRef();
        EXPECT_EQ(VariantChangeType(&dest, &src, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    }
    // The end of the block has cleared both variants. A count of 1 on each object shows that the
    // successful conversion was released once and the refused one left nothing behind.
    EXPECT_EQ(dispatchable.refs, 1u);
    EXPECT_EQ(plain.refs, 1u);
}

// Reads the value of a numeric variant as a double.
double NumericValue(const VARIANT& v)
{
    // Each type reads its own union member, so the tag must be right for the number to be.
    // Currency is returned unscaled: the value 5 comes back as 50000. A true boolean comes back as
    // -1.
    switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: return v.lVal;
    case VT_UI4: return v.ulVal;
    case VT_I8: return static_cast<double>(v.llVal);
    // A double has 53 bits of precision, so the largest 64-bit value rounds to 2^64. The literal
    // in the table rounds in the same way, and the two still compare equal.
    case VT_UI8: return static_cast<double>(v.ullVal);
    case VT_INT: return v.intVal;
    case VT_UINT: return v.uintVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    case VT_DATE: return v.date;
    case VT_CY: return static_cast<double>(v.cyVal.int64);
    case VT_BOOL: return v.boolVal;
    // NaN compares unequal to everything, itself included, so a type outside this list fails the
    // test instead of matching by chance.
    default: return std::nan("");
    }
}

// One conversion to a numeric target. The expected number is compared only when hr is S_OK; in the
// failing cases it is a filler.
struct NumericCase {
    const char* name;
    std::function<void(VARIANT&)> set;
    VARTYPE target;
    HRESULT hr;
    double expected; // VT_CY: the scaled integer
};

// Overwrites the variant without clearing it, so v must own nothing beforehand. The new BSTR then
// belongs to v.
void SetText(VARIANT& v, const wchar_t* text)
{
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and currency 25000, which is 2.5,
// gives 2. The real 1.23456 becomes 12345.6 after scaling and is stored as 12346. The range checks
// sit at the edges: 3e9 is above the 2147483647 of VT_I4 but within VT_UI4, and 2^63 is one more
// than VT_I8 can hold. 2^62 fits VT_I8 but not after the scaling by 10000. A text too small for a
// double becomes 0 without an error, while one too large overflows. Empty text is a mismatch
// although VT_EMPTY counts as 0.
const NumericCase kNumeric[] = {
    {"text with blanks", [](VARIANT& v) { SetText(v, L"  42 "); }, VT_I4, S_OK, 42},
    {"text with plus", [](VARIANT& v) { SetText(v, L"+7"); }, VT_I2, S_OK, 7},
    {"text real", [](VARIANT& v) { SetText(v, L"-2.5e1"); }, VT_R8, S_OK, -25},
    {"text real rounds half even", [](VARIANT& v) { SetText(v, L"-1.5"); }, VT_I4, S_OK, -2},
    {"text huge", [](VARIANT& v) { SetText(v, L"1e400"); }, VT_R8, DISP_E_OVERFLOW, 0},
    {"text tiny", [](VARIANT& v) { SetText(v, L"1e-400"); }, VT_R8, S_OK, 0},
    {"text true", [](VARIANT& v) { SetText(v, L"true"); }, VT_BOOL, S_OK, -1},
    {"text zero to bool", [](VARIANT& v) { SetText(v, L"0"); }, VT_BOOL, S_OK, 0},
    {"text u64 max", [](VARIANT& v) { SetText(v, L"18446744073709551615"); }, VT_UI8, S_OK, 18446744073709551615.0},
    {"text i64 min", [](VARIANT& v) { SetText(v, L"-9223372036854775808"); }, VT_I8, S_OK, -9223372036854775808.0},
    {"text too large for i8", [](VARIANT& v) { SetText(v, L"9223372036854775808"); }, VT_I8, DISP_E_OVERFLOW, 0},
    {"empty text", [](VARIANT& v) { SetText(v, L""); }, VT_I4, DISP_E_TYPEMISMATCH, 0},
    {"half rounds to even down", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 2.5; }, VT_I4, S_OK, 2},
    {"half rounds to even up", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 3.5; }, VT_I4, S_OK, 4},
    {"real too large", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 3e9; }, VT_I4, DISP_E_OVERFLOW, 0},
    {"real fits u4", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 3e9; }, VT_UI4, S_OK, 3e9},
    {"real at 2^63", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 9223372036854775808.0; }, VT_I8, DISP_E_OVERFLOW, 0},
    {"nan", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = std::nan(""); }, VT_I4, DISP_E_OVERFLOW, 0},
    {"real too large for r4", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 1e39; }, VT_R4, DISP_E_OVERFLOW, 0},
    {"i4 into ui1", [](VARIANT& v) { v.vt = VT_I4; v.lVal = 256; }, VT_UI1, DISP_E_OVERFLOW, 0},
    {"negative into ui4", [](VARIANT& v) { v.vt = VT_I4; v.lVal = -1; }, VT_UI4, DISP_E_OVERFLOW, 0},
    {"i2 edge into i1", [](VARIANT& v) { v.vt = VT_I2; v.iVal = -128; }, VT_I1, S_OK, -128},
    {"i2 past edge into i1", [](VARIANT& v) { v.vt = VT_I2; v.iVal = 128; }, VT_I1, DISP_E_OVERFLOW, 0},
    {"u8 max into i8", [](VARIANT& v) { v.vt = VT_UI8; v.ullVal = ~0ull; }, VT_I8, DISP_E_OVERFLOW, 0},
    {"empty is zero", [](VARIANT&) {}, VT_R8, S_OK, 0},
    {"true is minus one", [](VARIANT& v) { v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; }, VT_I2, S_OK, -1},
    {"non-zero is true", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 0.25; }, VT_BOOL, S_OK, -1},
    {"integer into currency", [](VARIANT& v) { v.vt = VT_I4; v.lVal = 5; }, VT_CY, S_OK, 50000},
    {"real into currency", [](VARIANT& v) { v.vt = VT_R8; v.dblVal = 1.23456; }, VT_CY, S_OK, 12346},
    {"currency into integer", [](VARIANT& v) { v.vt = VT_CY; v.cyVal.int64 = 25000; }, VT_I4, S_OK, 2},
    {"currency overflow", [](VARIANT& v) { v.vt = VT_I8; v.llVal = 1ll << 62; }, VT_CY, DISP_E_OVERFLOW, 0},
    {"date into real", [](VARIANT& v) { v.vt = VT_DATE; v.date = 45000.5; }, VT_R8, S_OK, 45000.5},
    {"to empty", [](VARIANT& v) { v.vt = VT_I4; v.lVal = 1; }, VT_EMPTY, DISP_E_TYPEMISMATCH, 0},
};

TEST_F(ComVariantChangeTypeTest, NumericTargets)
{
    for (const NumericCase& c : kNumeric) {
        SCOPED_TRACE(c.name);
        Var src, dest;
        c.set(src);
        ASSERT_EQ(VariantChangeType(&dest, &src, 0, c.target), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(dest.vt, c.target);
            // Exact comparison is sound here, since the expected numbers are whole or, for
            // 45000.5, representable in binary without rounding.
            EXPECT_EQ(NumericValue(dest), c.expected);
        } else {
            // dest began as VT_EMPTY, so this also shows that a failed conversion leaves it as it
            // was.
            EXPECT_EQ(dest.vt, VT_EMPTY);
        }
    }
}

TEST(ComVariantTest, InitAndClearOwnership)
{
    FakeObject object;
    VARIANT v;
    // Stands for uninitialised memory: VariantInit has to overwrite the type without looking at
    // the old one, unlike VariantClear.
    v.vt = 0xFFFF;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);

    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"freed by clear"); // a leak would show under the leak checker
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);

    // punkVal serves for both types because the interface pointers share one place in the union.
    // The AddRef before each clear is the reference the variant is meant to give back.
    for (VARTYPE vt : {VARTYPE(VT_UNKNOWN), VARTYPE(VT_DISPATCH)}) {
        object.AddRef();
        v.vt = vt;
        v.punkVal = &object;
        EXPECT_EQ(VariantClear(&v), S_OK);
        EXPECT_EQ(object.refs, 1u) << "clear releases vt " << vt;
    }
    v.vt = VT_UNKNOWN;
    v.punkVal = nullptr;
    EXPECT_EQ(VariantClear(&v), S_OK) << "a null interface is fine";

    // With VT_BYREF the variant holds the address of this local variable, so the text stays the
    // test's to free.
    BSTR owned = SysAllocString(L"not the variant's");
    v.vt = VT_BSTR | VT_BYREF;
    v.pbstrVal = &owned;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_STREQ(owned, L"not the variant's") << "a reference owns nothing";
    SysFreeString(owned);

    // Four ways to be invalid: an unknown number, VT_VARIANT without the reference bit, a
    // reference to nothing, and a valid type with a stray bit. The type is expected to survive, so
    // a refused clear does not turn into VT_EMPTY.
    for (VARTYPE bad : {VARTYPE(99), VARTYPE(VT_VARIANT), VARTYPE(VT_EMPTY | VT_BYREF), VARTYPE(VT_I4 | 0x1000)}) {
        v.vt = bad;
        EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << bad;
        EXPECT_EQ(v.vt, bad);
    }
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(ComVariantTest, CopyDuplicatesWhatTheSourceOwns)
{
    FakeObject object;
    Var src, dest;
    src.vt = VT_BSTR;
    // The explicit length matters: SysAllocString would stop at the first NUL and store just the
    // letter a.
    src.bstrVal = SysAllocStringLen(L"a\0b", 3);
    dest.vt = VT_BSTR;
    dest.bstrVal = SysAllocString(L"old"); // freed by the copy
    ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
    ASSERT_EQ(dest.vt, VT_BSTR);
    EXPECT_NE(dest.bstrVal, src.bstrVal);
    EXPECT_EQ(BstrText(dest.bstrVal), std::wstring(L"a\0b", 3)) << "embedded NULs are kept";

    // Frees the three-character text before the pointer is overwritten by the assignments below,
    // which release nothing themselves.
    ASSERT_EQ(VariantClear(&src), S_OK);
    src.vt = VT_BSTR;
    src.bstrVal = nullptr;
    ASSERT_EQ(VariantCopy(&dest, &src), S_OK); // frees dest's earlier copy
    EXPECT_EQ(dest.vt, VT_BSTR);
    EXPECT_EQ(dest.bstrVal, nullptr) << "a null BSTR copies as null";

    src.vt = VT_UNKNOWN;
    src.punkVal = &object;
    // The count goes to 2 for src, and to 3 once dest has its copy. The self-copy must keep it at
    // 3, and the two clears bring it back to 1.
    object.AddRef();
    ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
    EXPECT_EQ(object.refs, 3u);
    ASSERT_EQ(VariantCopy(&dest, &dest), S_OK) << "copying onto itself changes nothing";
    EXPECT_EQ(object.refs, 3u);
    ASSERT_EQ(VariantClear(&dest), S_OK);
    ASSERT_EQ(VariantClear(&src), S_OK);
    EXPECT_EQ(object.refs, 1u);

    LONG value = 9;
    src.vt = VT_I4 | VT_BYREF;
    src.plVal = &value;
    ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
    EXPECT_EQ(dest.vt, VT_I4 | VT_BYREF);
    EXPECT_EQ(dest.plVal, &value) << "references copy as references";
    // Where VariantCopy kept the pointer to value, the indirect copy reads through it, so dest
    // ends up with the number 9 and no tie to the local variable.
    ASSERT_EQ(VariantCopyInd(&dest, &src), S_OK);
    EXPECT_EQ(dest.vt, VT_I4);
    EXPECT_EQ(dest.lVal, 9);
}

TEST(ComVariantTest, CopyRefusesBadSourcesAndKeepsDest)
{
    Var dest;
    dest.vt = VT_BSTR;
    dest.bstrVal = SysAllocString(L"kept");
    // Not a Var, since it is given a type that cannot be cleared. It owns nothing at any point, so
    // no clear is needed.
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 77;
    EXPECT_EQ(VariantCopy(&dest, &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(BstrText(dest.bstrVal), L"kept");
    EXPECT_EQ(VariantCopy(nullptr, &dest), E_INVALIDARG);

    // Builds a chain of two references: bad points to nested, which points to value. Following the
    // first still leaves a reference, and the copy is refused instead of going on to the 1.
    VARIANT nested;
    VariantInit(&nested);
    LONG value = 1;
    nested.vt = VT_I4 | VT_BYREF;
    nested.plVal = &value;
    bad.vt = VT_VARIANT | VT_BYREF;
    bad.pvarVal = &nested;
    EXPECT_EQ(VariantCopyInd(&dest, &bad), E_INVALIDARG) << "a referenced variant may not be a reference";
    EXPECT_EQ(BstrText(dest.bstrVal), L"kept");
}

TEST(ComVariantTest, CopyIndOfBstrReferenceOwnsItsCopy)
{
    BSTR owned = SysAllocString(L"text");
    // Holds just the address of owned, so it can go out of scope without a clear.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BSTR | VT_BYREF;
    ref.pbstrVal = &owned;
    {
        Var dest;
        ASSERT_EQ(VariantCopyInd(&dest, &ref), S_OK);
        EXPECT_EQ(dest.vt, VT_BSTR);
        EXPECT_NE(dest.bstrVal, owned);
        EXPECT_EQ(BstrText(dest.bstrVal), L"text");
    }
    SysFreeString(owned); // a double free shows if the copy shared it
}

} // namespace
