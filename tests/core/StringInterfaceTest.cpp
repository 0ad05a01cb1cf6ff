// The IKVTString operations of KVT::StringRep, the conversions between String and other IKVTString
// implementations, and the out-parameter adaptors.
#include "core/String.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using KVT::IKVTString;
using KVT::String;
using KVT::StringRep;

namespace {

// Building from the pointer and Length(), not from the pointer alone, keeps a NUL inside the
// counted range in the result, so a wrong stored length fails the comparison.
std::wstring Text(const String& s) { return std::wstring(s.c_str(), static_cast<size_t>(s.Length())); }

// A string implementation of another module: ANSI (character size 1) or wide text, type id 3.
class ForeignString final : public IKVTString {
public:
    // The factories are the only way to create one, since the constructor is private. The caller
    // owns the first reference and must give it up through Release.
    static ForeignString* Ansi(std::string text)
    {
        auto* s = new ForeignString;
        s->narrow_ = std::move(text);
        return s;
    }
    static ForeignString* Wide(std::wstring text)
    {
        auto* s = new ForeignString;
        s->wide_ = std::move(text);
        // Without this flag the methods that read the text would use the empty narrow_.
        s->isWide_ = true;
        return s;
    }

    // Public so that tests can read the count directly. It is a plain integer, so the object suits
    // use by one thread only.
    LONG refs = 1;
    bool bstrIsNull = false; // GetBSTR answers null however long the text is

    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is copied first because Destroy deletes the object; the return value must not
        // read refs after that.
        const LONG count = --refs;
        if (count == 0)
            Destroy();
        return static_cast<ULONG>(count);
    }
    STDMETHODIMP AssignBSTR(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetBSTR(BSTR* out) override
    {
        // The old value is freed before it is replaced, so the caller must pass null or a BSTR it
        // owns. SysFreeString accepts null.
        SysFreeString(*out);
        // Narrow characters are converted by value without a code page, so this route suits ASCII
        // text. Empty text gives an empty, non-null BSTR unless bstrIsNull is set.
        const std::wstring text = isWide_ ? wide_ : std::wstring(narrow_.begin(), narrow_.end());
        *out = bstrIsNull ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return S_OK;
    }
    STDMETHODIMP IsEmpty(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetLength(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP IsEqual(IKVTString*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP IsShared(VARIANT_BOOL*) override { return E_NOTIMPL; }
    // StringRep answers 9. A different id makes the String code take its route for other
    // implementations.
    STDMETHODIMP_(LONG) GetTypeId() override { return 3; }
    STDMETHODIMP CopyTo(LONG byteSize, void* buffer) override
    {
        // The size is in bytes and includes the terminator: ANSI "ab" needs 3, wide "abc" needs 4
        // * sizeof(wchar_t). A smaller buffer is refused before anything is written.
        const size_t bytes = isWide_ ? (wide_.size() + 1) * sizeof(wchar_t) : narrow_.size() + 1;
        if (byteSize < static_cast<LONG>(bytes))
            return E_FAIL;
        std::memcpy(buffer, isWide_ ? static_cast<const void*>(wide_.c_str()) : narrow_.c_str(), bytes);
        return S_OK;
    }
    // The length leaves out the NUL, while CopyTo wants room for it. A caller therefore needs
    // (length + 1) * charSize bytes: "adopted" gives 7 and 1, so 8.
    STDMETHODIMP GetLengthAndCharSize(LONG* length, LONG* charSize) override
    {
        *length = static_cast<LONG>(isWide_ ? wide_.size() : narrow_.size());
        *charSize = isWide_ ? static_cast<LONG>(sizeof(wchar_t)) : 1;
        return S_OK;
    }
    STDMETHODIMP GetCapacity(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateEmpty(LONG, IKVTString**) override { return E_NOTIMPL; }
    STDMETHODIMP GetVariant(VARIANT*) override { return E_NOTIMPL; }
    // Answers 0 whatever the text is, and GetNarrow and GetWide answer null. A conversion that
    // relied on these three instead of GetLengthAndCharSize and CopyTo would not get the text.
    STDMETHODIMP_(LONG) Length() override { return 0; }
    // Reached from Release when the count drops to zero. It requires an object made with new,
    // which the private constructor and the factories ensure.
    STDMETHODIMP_(void) Destroy() override { delete this; }
    STDMETHODIMP_(const char*) GetNarrow() override { return nullptr; }
    STDMETHODIMP_(const wchar_t*) GetWide() override { return nullptr; }

private:
    ForeignString() = default;
    ~ForeignString() = default;

    std::string narrow_;
    std::wstring wide_;
    bool isWide_ = false;
};

// A new unshared type-9 representation holding text, with count 1.
IKVTString* NewRep(const wchar_t* text)
{
    IKVTString* rep = nullptr;
    // The representation is asked for through a temporary String, which lives until the end of
    // this statement; the new object does not depend on it. EXPECT is used because gtest's ASSERT
    // macros cannot stand in a function that returns a value.
    EXPECT_EQ(String().GetInterface()->CreateEmpty(static_cast<LONG>(std::wcslen(text)), &rep), S_OK);
    BSTR b = SysAllocString(text);
    EXPECT_EQ(rep->AssignBSTR(b), S_OK);
    // AssignBSTR copies the text, so the BSTR still belongs to this function.
    SysFreeString(b);
    return rep;
}

TEST(StringRepQueryInterface, AnswersItsThreeInterfacesOnTheSameObject)
{
    const String s(L"abc");
    IKVTString* itf = s.GetInterface();
    for (const IID* iid : {&IID_IUnknown, &KVT::IID_IKVTString, &KVT::IID_IAutoKVTString}) {
        void* out = nullptr;
        EXPECT_EQ(itf->QueryInterface(*iid, &out), S_OK);
        // Comparing untyped pointers shows that the three ids lead to one address, not merely to
        // related objects.
        EXPECT_EQ(out, static_cast<void*>(itf));
        // One reference is held by s and one was added by the query. The Release below restores 1,
        // without which the second pass would count 3.
        EXPECT_EQ(s.GetRep()->m_nRefs, 2);
        static_cast<IUnknown*>(out)->Release();
    }
    // Starts as a non-null value, so the null found later proves that a failing query clears the
    // pointer.
    void* out = &out;
    EXPECT_EQ(itf->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(itf->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(s.GetRep()->m_nRefs, 1);
}

TEST(StringRepReferences, AddRefAndReleaseReturnTheNewCountAndTheLastReleaseFrees)
{
    IKVTString* rep = NewRep(L"abc");
    EXPECT_EQ(rep->AddRef(), 2u);
    EXPECT_EQ(rep->Release(), 1u);
    EXPECT_EQ(rep->Release(), 0u); // freed: the leak checker and the address checker watch this
}

TEST(StringRepCreateEmpty, MakesAnUnsharedEmptyRepresentation)
{
    // Pairs of requested characters and reported capacity. The report leaves out the NUL that
    // m_nCapacity counts, so the minimum block of 16 units shows as 15 for the requests 0, 5 and
    // 15.
    for (const auto& [n, capacity] : std::vector<std::pair<LONG, LONG>>{{0, 15}, {5, 15}, {15, 15}, {40, 40}}) {
        IKVTString* rep = nullptr;
        ASSERT_EQ(String().GetInterface()->CreateEmpty(n, &rep), S_OK);
        LONG reported = 0;
        EXPECT_EQ(rep->GetCapacity(&reported), S_OK);
        EXPECT_EQ(reported, capacity) << n;
        EXPECT_EQ(rep->Length(), 0);
        // The downcast is valid because this object came from StringRep's own CreateEmpty; it
        // would not be for a ForeignString.
        EXPECT_EQ(static_cast<StringRep*>(rep)->m_nRefs, 1);
        rep->Release();
    }
    EXPECT_EQ(String().GetInterface()->CreateEmpty(1, nullptr), E_POINTER);
}

// One AssignBSTR call on a string holding "old". A row that fails expects "old" again, since a
// refused call must change nothing.
struct AssignCase {
    const char* name;
    bool shared;
    const wchar_t* bstr; // null: a null BSTR
    HRESULT hr;
    const wchar_t* expected;
};

// gtest finds this by argument-dependent lookup and prints the row's name instead of the raw bytes
// of the struct.
void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.name; }

class StringRepAssignBSTR : public testing::TestWithParam<AssignCase> {};

// The representation has capacity 16 and holds "old".
TEST_P(StringRepAssignBSTR, CopiesInPlaceOnlyIntoAnUnsharedRepresentationWithRoom)
{
    const AssignCase& c = GetParam();
    String s(L"old");
    // Makes the narrow copy valid beforehand, so that the flag check at the end shows AssignBSTR
    // marking it stale and not a copy that was never made.
    s.GetNarrow();
    // Declared outside the condition because the second reference must last through the call. In
    // unshared rows it stays empty and does not touch the count of s.
    String other;
    if (c.shared)
        other = s;
    BSTR b = c.bstr != nullptr ? SysAllocString(c.bstr) : nullptr;
    EXPECT_EQ(s.GetInterface()->AssignBSTR(b), c.hr);
    SysFreeString(b);
    EXPECT_EQ(Text(s), c.expected);
    // m_nLength includes the NUL: "new text" gives 9, and the row with the null BSTR gives 1.
    EXPECT_EQ(s.GetRep()->m_nLength, std::wcslen(c.expected) + 1);
    if (SUCCEEDED(c.hr)) {
        EXPECT_FALSE(s.GetRep()->m_bNarrowValid);
    }
}

// The limit lies between 15 and 16 characters: 15 plus the NUL fill the 16 units, while 16 would
// need 17 and are refused. Sharing refuses even a short text, since writing in place would change
// the other handle.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringRepAssignBSTR,
    testing::Values(AssignCase{"fits", false, L"new text", S_OK, L"new text"},
                    AssignCase{"fifteen characters fit", false, L"123456789012345", S_OK, L"123456789012345"},
                    AssignCase{"capacity characters do not", false, L"1234567890123456", E_FAIL, L"old"},
                    AssignCase{"shared", true, L"new", E_FAIL, L"old"},
                    AssignCase{"null empties", false, nullptr, S_OK, L""}),
    [](const testing::TestParamInfo<AssignCase>& info) {
        // gtest allows only letters, digits and underscores in a test name, so "null empties"
        // becomes "null_empties". The cast to unsigned char is needed because isalnum is undefined
        // for negative values other than EOF.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(StringRepGetBSTR, FreesTheOldBSTRAndCopiesTheText)
{
    const String s(L"text");
    BSTR out = SysAllocString(L"previous contents"); // freed by GetBSTR: the leak checker would see it
    EXPECT_EQ(s.GetInterface()->GetBSTR(&out), S_OK);
    ASSERT_NE(out, nullptr);
    // Reading by SysStringLen checks the length stored with the BSTR, which a comparison up to the
    // NUL would not.
    EXPECT_EQ(std::wstring(out, SysStringLen(out)), L"text");
    // The variable still owns the BSTR with "text", and this call has to free it. An empty string
    // answers a null BSTR, so nothing is left to free afterwards.
    EXPECT_EQ(String().GetInterface()->GetBSTR(&out), S_OK);
    EXPECT_EQ(out, nullptr);
    // A null out pointer gives E_FAIL here, unlike the E_POINTER of QueryInterface and
    // CreateEmpty.
    EXPECT_EQ(s.GetInterface()->GetBSTR(nullptr), E_FAIL);
}

TEST(StringRepGetVariant, StoresABSTRCopy)
{
    VARIANT v;
    // A type other than VT_BSTR, so the check below shows that the type was written. bstrVal is
    // still unset and must not be read by the call.
    v.vt = VT_I4;
    EXPECT_EQ(String(L"abc").GetInterface()->GetVariant(&v), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(v.bstrVal, SysStringLen(v.bstrVal)), L"abc");
    // The copy belongs to the caller. The variant keeps its type and the freed pointer, so the
    // next GetVariant must overwrite it without clearing it first, or the BSTR would be freed
    // twice.
    SysFreeString(v.bstrVal);
    EXPECT_EQ(String().GetInterface()->GetVariant(&v), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.bstrVal, nullptr);
}

TEST(StringRepQueries, ReportLengthSharingCapacityAndText)
{
    struct Case {
        const wchar_t* text;
        bool shared;
        LONG length;
        VARIANT_BOOL empty;
    };
    for (const Case& c : {Case{L"", false, 0, VARIANT_TRUE}, Case{L"abc", false, 3, VARIANT_FALSE},
                          Case{L"abc", true, 3, VARIANT_FALSE}}) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" shared " << c.shared);
        String s(c.text);
        // The empty row skips Reserve, which would give it a representation of its own, and so
        // keeps the shared empty one.
        if (*c.text != L'\0')
            s.Reserve(30);
        String copy;
        if (c.shared)
            copy = s;
        IKVTString* itf = s.GetInterface();
        LONG length = -1;
        LONG charSize = -1;
        LONG capacity = -1;
        // 1 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a result that was never written
        // fails the check.
        VARIANT_BOOL empty = 1;
        VARIANT_BOOL shared = 1;
        EXPECT_EQ(itf->GetLength(&length), S_OK);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(itf->Length(), c.length);
        EXPECT_EQ(itf->GetLengthAndCharSize(&length, &charSize), S_OK);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(charSize, static_cast<LONG>(sizeof(wchar_t)));
        EXPECT_EQ(itf->IsEmpty(&empty), S_OK);
        EXPECT_EQ(empty, c.empty);
        EXPECT_EQ(itf->IsShared(&shared), S_OK);
        // The shared empty representation always is.
        EXPECT_EQ(shared, c.shared || *c.text == L'\0' ? VARIANT_TRUE : VARIANT_FALSE);
        // The report is one less than m_nCapacity, as the NUL is left out: 17 units show as 16,
        // and the 30 reserved above as 29.
        EXPECT_EQ(itf->GetCapacity(&capacity), S_OK);
        EXPECT_EQ(capacity, *c.text == L'\0' ? 16 : 29);
        EXPECT_EQ(itf->GetWide(), s.c_str());
        EXPECT_EQ(itf->GetTypeId(), 9);
    }
}

TEST(StringRepCopyTo, CopiesTextAndNulWhenTheBufferHoldsThem)
{
    const String s(L"abc");
    // Filled with a marker so that the checks can see what was written: nothing by the refused
    // call, and nothing past the NUL by the accepted one.
    wchar_t buffer[5] = {L'x', L'x', L'x', L'x', L'x'};
    // The size counts bytes, not characters. One byte less than the three characters and their NUL
    // need is already refused.
    EXPECT_EQ(s.GetInterface()->CopyTo(static_cast<LONG>(4 * sizeof(wchar_t) - 1), buffer), E_FAIL);
    EXPECT_EQ(buffer[0], L'x');
    EXPECT_EQ(s.GetInterface()->CopyTo(static_cast<LONG>(4 * sizeof(wchar_t)), buffer), S_OK);
    // The explicit count of 5 keeps the comparison going past the embedded NUL to the untouched
    // last marker.
    EXPECT_EQ(std::wstring(buffer, 5), std::wstring(L"abc\0x", 5));
}

TEST(StringRepIsEqual, ComparesTypeNineTextsDirectlyAndOthersThroughABSTR)
{
    const String abc(L"abc");
    auto isEqual = [&](IKVTString* other) {
        // 7 is no VARIANT_BOOL answer, so it cannot pass for a result if IsEqual writes nothing.
        VARIANT_BOOL equal = 7;
        EXPECT_EQ(abc.GetInterface()->IsEqual(other, &equal), S_OK);
        return equal;
    };
    EXPECT_EQ(isEqual(abc.GetInterface()), VARIANT_TRUE);
    EXPECT_EQ(isEqual(String(L"abc").GetInterface()), VARIANT_TRUE);
    EXPECT_EQ(isEqual(String(L"abd").GetInterface()), VARIANT_FALSE);
    // The shorter text is a prefix of the longer one, so a comparison over the shorter length
    // alone would wrongly find them equal.
    EXPECT_EQ(isEqual(String(L"abcd").GetInterface()), VARIANT_FALSE);

    ForeignString* same = ForeignString::Wide(L"abc");
    ForeignString* different = ForeignString::Ansi("ab");
    EXPECT_EQ(isEqual(same), VARIANT_TRUE);
    EXPECT_EQ(isEqual(different), VARIANT_FALSE);
    same->Release();
    different->Release();

    // A null BSTR from another implementation is the empty text.
    ForeignString* null = ForeignString::Wide(L"ignored");
    null->bstrIsNull = true;
    VARIANT_BOOL equal = 7;
    EXPECT_EQ(String().GetInterface()->IsEqual(null, &equal), S_OK);
    EXPECT_EQ(equal, VARIANT_TRUE);
    EXPECT_EQ(abc.GetInterface()->IsEqual(null, &equal), S_OK);
    EXPECT_EQ(equal, VARIANT_FALSE);
    null->Release();
}

TEST(StringAssign, SharesATypeNineRepresentation)
{
    const String source(L"shared");
    String s(L"old");
    s.Assign(source.GetInterface());
    EXPECT_EQ(s.GetRep(), source.GetRep());
    // Assign takes a reference of its own and leaves the caller's alone, so source and s make two.
    // Assigning null then gives that reference back.
    EXPECT_EQ(source.GetRep()->m_nRefs, 2);
    s.Assign(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(source.GetRep()->m_nRefs, 1);
}

TEST(StringAssign, CopiesOtherImplementationsWithoutKeepingThem)
{
    struct Case {
        const char* name;
        // A factory instead of a finished object, so that a row's object is created inside the
        // loop and released at the end of the same pass.
        std::function<ForeignString*()> make;
        const wchar_t* expected;
    };
    // The first row needs a code page conversion, since the byte E9 must become one accented
    // letter. The last outgrows the minimum block of 16 units; its null stands for forty letters,
    // built at the comparison.
    const std::vector<Case> cases = {
        {"ANSI", [] { return ForeignString::Ansi("caf\xE9"); }, L"caf\u00E9"},
        {"wide", [] { return ForeignString::Wide(L"wide \u20AC"); }, L"wide \u20AC"},
        {"empty ANSI", [] { return ForeignString::Ansi(""); }, L""},
        {"long ANSI", [] { return ForeignString::Ansi(std::string(40, 'a')); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForeignString* foreign = c.make();
        String s;
        s.Assign(foreign);
        // Still only the test's own reference: the text was copied and the source object not kept.
        EXPECT_EQ(foreign->refs, 1);
        EXPECT_EQ(Text(s), c.expected != nullptr ? std::wstring(c.expected) : std::wstring(40, L'a'));
        EXPECT_EQ(s.GetRep()->m_nLength, static_cast<ULONG>(s.Length() + 1));
        EXPECT_GE(s.GetRep()->m_nCapacity, 16u);
        String copy;
        copy.CopyFrom(foreign);
        EXPECT_TRUE(copy == s);
        foreign->Release();
    }
}

TEST(StringAdopt, CopiesThenReleases)
{
    ForeignString* foreign = ForeignString::Ansi("adopted");
    // Adopt uses up one reference. This second one keeps the object alive, so that refs can still
    // be read afterwards.
    foreign->AddRef();
    String s;
    s.Adopt(foreign);
    EXPECT_EQ(Text(s), L"adopted");
    EXPECT_EQ(foreign->refs, 1);
    foreign->Release();

    IKVTString* rep = NewRep(L"own kind");
    s.Adopt(rep); // released to zero after the copy
    EXPECT_EQ(Text(s), L"own kind");

    s.Adopt(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StringOutParam, TakesOverATypeNineObjectWithTheReferenceItCameWith)
{
    String s(L"before");
    IKVTString* handedOut = nullptr;
    auto callee = [&](IKVTString** out) {
        // The callee must see null although s held "before", since it may overwrite the pointer
        // without releasing anything.
        EXPECT_EQ(*out, nullptr);
        handedOut = NewRep(L"result");
        *out = handedOut;
    };
    // The adaptor is a temporary that lives until the end of this statement, so s is read only
    // after it is gone.
    callee(KVT::StringOutParam(s));
    // The same pointer comes back, so the object was taken over and not copied. The count of 1
    // below shows that no reference was added or lost.
    EXPECT_EQ(s.GetInterface(), handedOut);
    EXPECT_EQ(s.GetRep()->m_nRefs, 1);
    EXPECT_EQ(Text(s), L"result");
}

TEST(StringOutParam, AdoptsAnotherImplementationAndNullEmpties)
{
    String s(L"before");
    ForeignString* foreign = ForeignString::Ansi("foreign");
    foreign->AddRef(); // kept by the test to watch the count
    // The lambda called on the spot plays the callee. It hands over the reference made at
    // creation, which must be released once the text has been copied.
    [&](IKVTString** out) { *out = foreign; }(KVT::StringOutParam(s));
    EXPECT_EQ(Text(s), L"foreign");
    EXPECT_EQ(foreign->refs, 1);
    foreign->Release();

    [](IKVTString** out) { *out = nullptr; }(KVT::StringOutParam(s));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(BSTROutParam, ReleasesTheTextAndAdoptsTheBSTRReceived)
{
    String s(L"before");
    // Holds the old representation, so that its count can show s letting go of it during the call.
    const String keep = s;
    [&](BSTR* out) {
        EXPECT_EQ(*out, nullptr);
        EXPECT_EQ(keep.GetRep()->m_nRefs, 1); // the string's reference is gone during the call
        *out = SysAllocString(L"from BSTR");
    }(KVT::BSTROutParam(s));
    EXPECT_EQ(Text(s), L"from BSTR");
    EXPECT_EQ(s.GetRep()->m_nCapacity, 16u);
    EXPECT_EQ(Text(keep), L"before");
}

struct AdoptBSTRCase {
    const char* name;
    const wchar_t* units; // null: no BSTR
    // Given separately so that a row can place a NUL inside the counted part of the BSTR.
    UINT count;
    const wchar_t* expected;
    // Expected m_nLength, which includes the NUL.
    ULONG length;
    ULONG capacity;
};

void PrintTo(const AdoptBSTRCase& c, std::ostream* os) { *os << c.name; }

class StringAdoptBSTR : public testing::TestWithParam<AdoptBSTRCase> {};

TEST_P(StringAdoptBSTR, CountsTheNulOnlyWhenTheBSTRLacksOne)
{
    const AdoptBSTRCase& c = GetParam();
    String s(L"old");
    [&](BSTR* out) { *out = c.units != nullptr ? SysAllocStringLen(c.units, c.count) : nullptr; }(
        KVT::BSTROutParam(s));
    EXPECT_EQ(Text(s), c.expected);
    EXPECT_EQ(s.GetRep()->m_nLength, c.length);
    EXPECT_EQ(s.GetRep()->m_nCapacity, c.capacity);
    EXPECT_EQ(s.c_str()[c.length - 1], L'\0');
}

// "abc" lacks a NUL within its 3 units, so it counts 4; "ab" with its NUL already counts 3 and
// gets no second one. An empty BSTR gets a representation of its own with 16 units, while a null
// one leads to the shared empty representation with 17. Twenty characters need 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringAdoptBSTR,
    testing::Values(AdoptBSTRCase{"plain", L"abc", 3, L"abc", 4, 16},
                    AdoptBSTRCase{"ending_in_NUL", L"ab\0", 3, L"ab", 3, 16},
                    AdoptBSTRCase{"empty", L"", 0, L"", 1, 16},
                    AdoptBSTRCase{"null", nullptr, 0, L"", 1, 17},
                    AdoptBSTRCase{"long", L"0123456789abcdefghij", 20, L"0123456789abcdefghij", 21, 21}),
    [](const testing::TestParamInfo<AdoptBSTRCase>& info) { return std::string(info.param.name); });

} // namespace
