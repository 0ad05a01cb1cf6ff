/*
 * Implements a wide string whose handle is a single pointer to the text of a reference-counted
 * block, together with that block's COM interface. Copies share the block, and editing goes
 * through MakeUnique or a fresh block, so other holders do not see the change. m_nLength counts
 * the closing NUL, so an empty text has 1, and capacities count it too. A narrow copy in the
 * thread's code page is cached in the block and marked stale when the text changes. BSTRs,
 * string-table entries and foreign IKVTString objects are copied into new blocks, while a
 * StringRep can be shared by reference.
 */
#include "core/String.h"

#include "core/BrandingTable.h"
#include "platform/owl/Application.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Resources.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <new>
#include <memory>
#include <ostream>
#include <string>

namespace KVT {

namespace {

constexpr ULONG EmptyCapacity = 17;
constexpr size_t MaxCapacity = std::numeric_limits<LONG>::max() / sizeof(wchar_t);

// Capacity for `needed` units under the minimum-capacity rule.
ULONG CapacityFor(size_t needed)
{
    if (needed > MaxCapacity)
        throw BadAllocText("KVT::String size too big");
    return static_cast<ULONG>(std::max<size_t>(needed, StringRep::MinCapacity));
}

// Units before the first NUL within the first n.
size_t UnitsBeforeNul(const wchar_t* text, size_t n) noexcept
{
    return static_cast<size_t>(std::find(text, text + n, L'\0') - text);
}

// Negative positions and counts are taken as unsigned (-1: past the end, all).
size_t Unsigned(int value) noexcept { return static_cast<size_t>(static_cast<unsigned int>(value)); }

StringRep* RepOf(IKVTString* text) noexcept { return static_cast<StringRep*>(text); }

// A count of 1 means the caller's handle is the sole holder, so the text may be edited in place.
// The acquire load orders those edits after another thread's release of its reference.
bool IsSharedRep(const StringRep* rep) noexcept { return __atomic_load_n(&rep->m_nRefs, __ATOMIC_ACQUIRE) > 1; }

void ReleaseRep(StringRep* rep) noexcept
{
    if (InterlockedDecrement(&rep->m_nRefs) == 0)
        rep->Destroy();
}

// ANSI text of the thread's code page as wide text; false when the conversion fails.
bool AnsiToWide(const char* text, int bytes, std::wstring& out)
{
    out.clear();
    if (bytes == 0)
        return true;
    const int n = MultiByteToWideChar(CP_THREAD_ACP, 0, text, bytes, nullptr, 0);
    if (n <= 0)
        return false;
    out.resize(static_cast<size_t>(n));
    return MultiByteToWideChar(CP_THREAD_ACP, 0, text, bytes, out.data(), n) == n;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// StringRep

StringRep* StringRep::Create(ULONG capacity)
{
    // At least one unit, so the NUL below fits. Header and text share one block, which is why
    // Destroy pairs an explicit destructor call with operator delete.
    capacity = std::max<ULONG>(capacity, 1);
    void* block = ::operator new(sizeof(StringRep) + size_t{capacity} * sizeof(wchar_t));
    auto* rep = new (block) StringRep(capacity);
    rep->Text()[0] = L'\0';
    return rep;
}

StringRep* StringRep::Empty() noexcept
{
    // In static storage and never destroyed: strings in static storage may release it after every exit-time
    // clean-up, and nothing of it is left on the heap when the module is unloaded.
    alignas(StringRep) static unsigned char storage[sizeof(StringRep) + EmptyCapacity * sizeof(wchar_t)];
    // Each default-constructed string adds a counted reference to this rep. The count must not
    // reach 0, because Destroy would pass static storage to operator delete.
    static StringRep* const empty = [] {
        auto* rep = new (storage) StringRep(EmptyCapacity);
        std::fill_n(rep->Text(), EmptyCapacity, L'\0');
        return rep;
    }();
    return empty;
}

StringRep::~StringRep() { FreeNarrow(); }

void StringRep::FreeNarrow() noexcept
{
    delete[] m_pNarrow;
    m_pNarrow = nullptr;
    m_bNarrowValid = FALSE;
}

STDMETHODIMP StringRep::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IKVTString || iid == IID_IAutoKVTString) {
        *out = static_cast<IKVTString*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) StringRep::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefs)); }

STDMETHODIMP_(ULONG) StringRep::Release()
{
    const LONG count = InterlockedDecrement(&m_nRefs);
    if (count == 0)
        Destroy();
    return static_cast<ULONG>(count);
}

STDMETHODIMP StringRep::AssignBSTR(BSTR text)
{
    if (IsSharedRep(this))
        return E_FAIL;
    if (text == nullptr) {
        Text()[0] = L'\0';
        m_nLength = 1;
        // Marks the narrow copy stale without freeing it; GetNarrow, FreeNarrow or the destructor
        // does that later.
        m_bNarrowValid = FALSE;
        return S_OK;
    }
    const UINT length = SysStringLen(text);
    // The NUL needs a unit as well: a capacity of 17 takes at most 16 units.
    if (length >= m_nCapacity)
        return E_FAIL;
    std::copy_n(text, length, Text());
    Text()[length] = L'\0';
    m_nLength = length + 1;
    m_bNarrowValid = FALSE;
    return S_OK;
}

STDMETHODIMP StringRep::GetBSTR(BSTR* out)
{
    if (out == nullptr)
        return E_FAIL;
    // The argument is both input and output: it must hold null or a BSTR on entry, as the old
    // value is freed. An empty text comes back as a null BSTR with S_OK.
    SysFreeString(*out);
    *out = nullptr;
    if (m_nLength < 2)
        return S_OK;
    *out = SysAllocStringLen(Text(), m_nLength - 1);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP StringRep::IsEmpty(VARIANT_BOOL* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = m_nLength < 2 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP StringRep::GetLength(LONG* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = Length();
    return S_OK;
}

STDMETHODIMP StringRep::IsEqual(IKVTString* other, VARIANT_BOOL* out)
{
    if (out == nullptr || other == nullptr)
        return E_POINTER;
    const std::wstring_view mine(Text(), m_nLength - 1);
    bool equal;
    if (other == static_cast<IKVTString*>(this)) {
        equal = true;
    } else if (other->GetTypeId() == TypeId) {
        const StringRep* rep = RepOf(other);
        equal = mine == std::wstring_view(rep->Text(), rep->m_nLength - 1);
    } else {
        BSTR text = nullptr;
        const HRESULT hr = other->GetBSTR(&text);
        if (FAILED(hr))
            return hr;
        equal = mine == std::wstring_view(text != nullptr ? text : L"", SysStringLen(text));
        SysFreeString(text);
    }
    *out = equal ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP StringRep::IsShared(VARIANT_BOOL* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = IsSharedRep(this) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP_(LONG) StringRep::GetTypeId() { return TypeId; }

STDMETHODIMP StringRep::CopyTo(LONG byteSize, void* buffer)
{
    if (buffer == nullptr)
        return E_POINTER;
    if (byteSize < 0 || static_cast<size_t>(byteSize) < size_t{m_nLength} * sizeof(wchar_t))
        return E_FAIL;
    std::memcpy(buffer, Text(), size_t{m_nLength} * sizeof(wchar_t));
    return S_OK;
}

STDMETHODIMP StringRep::GetLengthAndCharSize(LONG* length, LONG* charSize)
{
    if (length == nullptr || charSize == nullptr)
        return E_POINTER;
    *length = Length();
    *charSize = sizeof(wchar_t);
    return S_OK;
}

STDMETHODIMP StringRep::GetCapacity(LONG* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = static_cast<LONG>(m_nCapacity) - 1;
    return S_OK;
}

// The sum is done in 64 bits so that the largest LONG does not wrap; a negative n ends up as the
// minimum capacity. The caller receives the new rep's reference.
STDMETHODIMP StringRep::CreateEmpty(LONG n, IKVTString** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = Create(CapacityFor(static_cast<size_t>(std::max<int64_t>(int64_t{n} + 1, 0))));
    return S_OK;
}

STDMETHODIMP StringRep::GetVariant(VARIANT* out)
{
    if (out == nullptr)
        return E_POINTER;
    // Overwrites the variant without clearing it, so whatever it held before must already have
    // been released by the caller.
    out->vt = VT_BSTR;
    out->bstrVal = nullptr;
    if (m_nLength < 2)
        return S_OK;
    out->bstrVal = SysAllocStringLen(Text(), m_nLength - 1);
    return out->bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP_(LONG) StringRep::Length() { return static_cast<LONG>(m_nLength) - 1; }

STDMETHODIMP_(void) StringRep::Destroy()
{
    this->~StringRep();
    ::operator delete(static_cast<void*>(this));
}

// Returns a pointer into a cache owned by the rep; the caller must not free it, and a later edit
// or conversion may.
STDMETHODIMP_(const char*) StringRep::GetNarrow()
{
    if (m_bNarrowValid && m_pNarrow != nullptr)
        return m_pNarrow;
    delete[] m_pNarrow;
    // Cleared before the allocation below, which may throw and would otherwise leave a dangling
    // pointer for the destructor to delete.
    m_pNarrow = nullptr;
    const int units = static_cast<int>(m_nLength); // with the NUL
    int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, Text(), units, nullptr, 0, nullptr, nullptr);
    auto narrow = std::make_unique<char[]>(static_cast<size_t>(std::max(bytes, 1)));
    // If either conversion call fails, bytes becomes 1 and the result is an empty string, not
    // null.
    if (bytes <= 0 ||
        WideCharToMultiByte(CP_THREAD_ACP, 0, Text(), units, narrow.get(), bytes, nullptr, nullptr) != bytes)
        bytes = 1;
    narrow[static_cast<size_t>(bytes) - 1] = '\0';
    m_pNarrow = narrow.release();
    m_bNarrowValid = TRUE;
    return m_pNarrow;
}

STDMETHODIMP_(const wchar_t*) StringRep::GetWide() { return Text(); }

// ---------------------------------------------------------------------------------------------------------
// String: construction and assignment

String::String() noexcept : m_pchData(StringRep::Empty()->Text())
{
    InterlockedIncrement(&GetRep()->m_nRefs);
}

// Delegating to String() makes this a complete object first, so the destructor releases the empty
// rep if a later step throws.
String::String(const wchar_t* text) : String()
{
    if (text != nullptr && text[0] != L'\0')
        *this = FromUnits(text, std::wcslen(text));
}

String::String(const char* text) : String()
{
    std::wstring wide;
    if (text != nullptr && AnsiToWide(text, static_cast<int>(std::strlen(text)), wide) && !wide.empty())
        *this = FromUnits(wide.data(), wide.size());
}

String::String(const wchar_t* text, int n) : String()
{
    if (n < 0)
        throw BadAllocText("KVT::String size too big");
    // The text stops at the first NUL within n: the five units a, b, NUL, c, d give length 2.
    if (text != nullptr && n > 0)
        *this = FromUnits(text, UnitsBeforeNul(text, static_cast<size_t>(n)));
}

String::String(HINSTANCE instance, UINT id, bool substitute) : String()
{
    if (id == 0)
        return;
    LoadStringResource(id, instance);
    if (substitute)
        BrandingTable::Module().Apply(*this);
}

String::String(const String& other) noexcept : m_pchData(other.m_pchData)
{
    InterlockedIncrement(&GetRep()->m_nRefs);
}

String::String(String&& other) noexcept : String() { std::swap(m_pchData, other.m_pchData); }

String::~String() { ReleaseRep(GetRep()); }

String& String::operator=(const String& other) noexcept
{
    StringRep* rep = other.GetRep();
    // Counted before SetRep releases the old rep, so assigning a string to itself cannot take the
    // count to 0.
    InterlockedIncrement(&rep->m_nRefs);
    SetRep(rep);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    // The source is not emptied: it holds this string's former text until it is destroyed or
    // reassigned.
    std::swap(m_pchData, other.m_pchData);
    return *this;
}

String& String::operator=(const wchar_t* text)
{
    String copy(text);
    std::swap(m_pchData, copy.m_pchData);
    return *this;
}

// Copies count units as given, embedded NULs included, and adds the closing NUL. The String built
// from rep takes over its first reference.
String String::FromUnits(const wchar_t* text, size_t count)
{
    if (count == 0)
        return String();
    StringRep* rep = StringRep::Create(CapacityFor(count + 1));
    std::copy_n(text, count, rep->Text());
    rep->Text()[count] = L'\0';
    rep->m_nLength = static_cast<ULONG>(count + 1);
    return String(rep);
}

// Takes over the caller's reference and adds none, so a rep that stays in use elsewhere must be
// counted first.
void String::SetRep(StringRep* rep) noexcept
{
    StringRep* old = GetRep();
    m_pchData = rep->Text();
    ReleaseRep(old);
}

IKVTString* String::NewReference() const noexcept
{
    InterlockedIncrement(&GetRep()->m_nRefs);
    return GetRep();
}

// ---------------------------------------------------------------------------------------------------------
// String: capacity and copy-on-write

void String::MakeUnique()
{
    StringRep* rep = GetRep();
    if (!IsSharedRep(rep)) {
        // The caller is about to edit, so the cached narrow text becomes stale even when no copy
        // is needed.
        rep->m_bNarrowValid = FALSE;
        return;
    }
    StringRep* copy = StringRep::Create(std::max(rep->m_nCapacity, StringRep::MinCapacity));
    std::copy_n(rep->Text(), rep->m_nLength, copy->Text());
    copy->m_nLength = rep->m_nLength;
    // m_pchData moves to another block here, so callers must fetch GetRep() after MakeUnique, not
    // before.
    SetRep(copy);
}

void String::Reserve(int n)
{
    StringRep* rep = GetRep();
    // n counts the NUL. The result is an exact capacity, so a larger unshared block is shrunk,
    // though never below the present text.
    const ULONG capacity = std::max(CapacityFor(n < 0 ? 0 : static_cast<size_t>(n)), rep->m_nLength);
    if (!IsSharedRep(rep) && rep->m_nCapacity == capacity)
        return;
    StringRep* copy = StringRep::Create(capacity);
    std::copy_n(rep->Text(), rep->m_nLength, copy->Text());
    copy->m_nLength = rep->m_nLength;
    SetRep(copy);
}

void String::Clear()
{
    StringRep* rep = GetRep();
    if (IsSharedRep(rep)) {
        ResetWithCapacity(static_cast<int>(rep->m_nCapacity));
        return;
    }
    rep->FreeNarrow();
    rep->Text()[0] = L'\0';
    rep->m_nLength = 1;
}

void String::ResetWithCapacity(int capacity)
{
    SetRep(StringRep::Create(CapacityFor(capacity < 0 ? 0 : static_cast<size_t>(capacity))));
}

// ---------------------------------------------------------------------------------------------------------
// String: editing

void String::AppendUnits(const wchar_t* text, size_t count)
{
    // text must not point into this string's block, which MakeUnique or Reserve may free; the
    // callers see to that.
    MakeUnique();
    StringRep* rep = GetRep();
    const size_t length = size_t{rep->m_nLength} + count; // with the NUL
    if (rep->m_nCapacity < length) {
        if (length > MaxCapacity)
            throw BadAllocText("KVT::String size too big");
        // Half as much again is requested so that repeated appends reallocate less often: 3 units
        // plus NUL and 20 more make 24, so 36 are asked for.
        Reserve(static_cast<int>(std::min(length * 3 / 2, MaxCapacity)));
        rep = GetRep();
    }
    wchar_t* end = rep->Text() + rep->m_nLength - 1;
    std::copy_n(text, count, end);
    end[count] = L'\0';
    rep->m_nLength = static_cast<ULONG>(length);
}

void String::Append(const String& text)
{
    const String keep(text); // text may be this string
    // If keep shares this string's rep, MakeUnique sees a count above 1 and copies, so the source
    // units neither move nor change while they are read.
    AppendUnits(keep.c_str(), static_cast<size_t>(keep.Length()));
}

void String::Append(wchar_t c) { AppendUnits(&c, 1); }

void String::Append(const wchar_t* text)
{
    if (text == nullptr)
        return;
    const StringRep* rep = GetRep();
    if (text >= rep->Text() && text < rep->Text() + rep->m_nCapacity) {
        // Part of this string's own block, which growing may free.
        Append(String(text));
        return;
    }
    AppendUnits(text, std::wcslen(text));
}

// pos + count must not exceed the length. For "abcdef" with pos 1 and count 2, the four units from
// index 3, NUL included, move to index 1, giving "adef" and taking m_nLength from 7 to 5.
void String::EraseRange(size_t pos, size_t count)
{
    if (count == 0)
        return;
    MakeUnique();
    StringRep* rep = GetRep();
    wchar_t* text = rep->Text();
    // Moves the tail and its NUL down.
    std::copy(text + pos + count, text + rep->m_nLength, text + pos);
    rep->m_nLength -= static_cast<ULONG>(count);
}

void String::Replace(int count, int pos, const String& replacement)
{
    const size_t length = static_cast<size_t>(Length());
    const size_t at = Unsigned(pos);
    // A position at or past the end, or a negative one, turns the call into an append, and count
    // is ignored.
    if (at >= length) {
        Append(replacement);
        return;
    }
    const String insert(replacement); // replacement may be this string
    EraseRange(at, std::min(Unsigned(count), length - at));
    const size_t inserted = static_cast<size_t>(insert.Length());
    if (inserted == 0)
        return;
    // Needed although EraseRange does the same, because that returns early for a count of 0 and
    // may have left the rep shared.
    MakeUnique();
    const size_t needed = size_t{GetRep()->m_nLength} + inserted;
    if (GetRep()->m_nCapacity < needed) {
        if (needed > MaxCapacity)
            throw BadAllocText("KVT::String size too big");
        Reserve(static_cast<int>(needed));
    }
    StringRep* rep = GetRep();
    wchar_t* text = rep->Text();
    // Copied from the back because the ranges can overlap: inserting "XY" at 1 into "adef" moves
    // "def" and its NUL from 1 to 3, giving "aXYdef".
    std::copy_backward(text + at, text + rep->m_nLength, text + rep->m_nLength + inserted);
    std::copy_n(insert.c_str(), inserted, text + at);
    rep->m_nLength = static_cast<ULONG>(needed);
}

void String::Erase(int count, int pos) { Replace(count, pos, String()); }

String String::Substring(int count, int pos) const
{
    const size_t length = static_cast<size_t>(Length());
    const size_t at = Unsigned(pos);
    if (at >= length)
        return String();
    // A count of -1 becomes 4294967295 and is cut to what remains, so it means the rest of the
    // text.
    return FromUnits(m_pchData + at, std::min(Unsigned(count), length - at));
}

int String::FindFirstOf(int pos, const wchar_t* set) const
{
    if (set == nullptr)
        return -1;
    const std::wstring_view text(m_pchData, static_cast<size_t>(Length()));
    const size_t found = text.find_first_of(set, Unsigned(pos));
    return found == std::wstring_view::npos ? -1 : static_cast<int>(found);
}

int String::FindLastOf(int pos, const wchar_t* set) const
{
    if (set == nullptr)
        return -1;
    const std::wstring_view text(m_pchData, static_cast<size_t>(Length()));
    // pos is the last index considered, whereas FindFirstOf starts at it. In "a/b/c", searching
    // for "/" gives 1 from pos 2 and 3 from pos -1, which covers the whole text; a pos of -1 in
    // FindFirstOf finds nothing.
    const size_t found = text.find_last_of(set, Unsigned(pos));
    return found == std::wstring_view::npos ? -1 : static_cast<int>(found);
}

void String::MakeLower()
{
    MakeUnique();
    StringRep* rep = GetRep();
    std::transform(rep->Text(), rep->Text() + rep->m_nLength - 1, rep->Text(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
}

// Discards the present text and hands out room for n units plus the NUL. Until ReleaseBuffer runs,
// m_nLength stays 1 whatever is written, so methods that go by the length see an empty string.
wchar_t* String::GetBuffer(int n)
{
    const size_t units = Unsigned(std::max(n, 0)) + 1;
    StringRep* rep = GetRep();
    if (!IsSharedRep(rep) && rep->m_nCapacity >= units) {
        rep->FreeNarrow();
    } else {
        rep = StringRep::Create(CapacityFor(units));
        SetRep(rep);
    }
    rep->Text()[0] = L'\0';
    // Ends the text even when the writer fills all n units without adding a NUL.
    rep->Text()[units - 1] = L'\0';
    rep->m_nLength = 1;
    return rep->Text();
}

void String::ReleaseBuffer()
{
    StringRep* rep = GetRep();
    // The length is found by scanning the block for a NUL: after GetBuffer(10) and writing "abc"
    // with its NUL, length is 3 and m_nLength becomes 4.
    size_t length = UnitsBeforeNul(rep->Text(), rep->m_nCapacity);
    if (length == rep->m_nCapacity) {
        // No NUL within the block: the last unit becomes the terminator.
        length = rep->m_nCapacity - 1;
        rep->Text()[length] = L'\0';
    }
    rep->m_nLength = static_cast<ULONG>(length + 1);
    rep->m_bNarrowValid = FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// String: interfaces

void String::Assign(IKVTString* text)
{
    if (text == nullptr) {
        *this = String();
    } else if (text->GetTypeId() == StringRep::TypeId) {
        // Added first, as SetRep takes over a reference and text may be this string's own rep.
        text->AddRef();
        SetRep(RepOf(text));
    } else {
        CopyFrom(text);
    }
}

void String::CopyFrom(IKVTString* text)
{
    LONG length = 0;
    LONG charSize = 0;
    if (text == nullptr || FAILED(text->GetLengthAndCharSize(&length, &charSize)) || length <= 0) {
        *this = String();
        return;
    }
    const size_t units = static_cast<size_t>(length) + 1;
    if (charSize == static_cast<LONG>(sizeof(wchar_t))) {
        StringRep* rep = StringRep::Create(CapacityFor(units));
        // copy owns rep from here on, so an early return or an exception releases it.
        String copy(rep);
        if (FAILED(text->CopyTo(static_cast<LONG>(units * sizeof(wchar_t)), rep->Text()))) {
            *this = String();
            return;
        }
        rep->Text()[length] = L'\0';
        rep->m_nLength = static_cast<ULONG>(units);
        *this = std::move(copy);
        return;
    }
    // ANSI text of the thread's code page.
    std::string narrow(units, '\0');
    std::wstring wide;
    // The conversion stops at the first NUL among the length bytes; the extra byte gives CopyTo
    // room for its terminator.
    if (FAILED(text->CopyTo(static_cast<LONG>(units), narrow.data())) ||
        !AnsiToWide(narrow.data(), static_cast<int>(std::find(narrow.begin(), narrow.begin() + length, '\0') - narrow.begin()), wide)) {
        *this = String();
        return;
    }
    *this = FromUnits(wide.data(), wide.size());
}

void String::Adopt(IKVTString* text)
{
    if (text == nullptr) {
        *this = String();
        return;
    }
    CopyFrom(text);
    text->Release();
}

void String::AdoptBSTR()
{
    // Here m_pchData holds a plain BSTR and not the text of a StringRep, so GetRep() must not be
    // used until the pointer has been replaced.
    BSTR bstr = m_pchData;
    if (bstr == nullptr) {
        m_pchData = StringRep::Empty()->Text();
        InterlockedIncrement(&GetRep()->m_nRefs);
        return;
    }
    const size_t length = SysStringLen(bstr);
    // count includes the NUL, and a BSTR that already ends in one does not get a second: length 3
    // for "abc" and length 4 for "abc" plus NUL both give 4. The test for 0 keeps the index from
    // going below the start.
    const size_t count = (length == 0 || bstr[length - 1] != L'\0') ? length + 1 : length;
    StringRep* rep;
    try {
        rep = StringRep::Create(CapacityFor(count));
    } catch (...) {
        // Leave a valid handle behind before the failure propagates.
        m_pchData = StringRep::Empty()->Text();
        InterlockedIncrement(&GetRep()->m_nRefs);
        SysFreeString(bstr);
        throw;
    }
    std::copy_n(bstr, std::min(length, count), rep->Text());
    rep->Text()[count - 1] = L'\0';
    rep->m_nLength = static_cast<ULONG>(count);
    m_pchData = rep->Text();
    SysFreeString(bstr);
}

// ---------------------------------------------------------------------------------------------------------
// String-table texts

const BYTE* FindStringEntry(const BYTE* block, DWORD size, UINT index) noexcept
{
    if (block == nullptr || index > 15)
        return nullptr;
    // Entries lie one after another, each a two-byte little-endian count followed by that many
    // two-byte units, so the earlier ones must be walked. "Hi" at index 0 takes 2 + 2 * 2 = 6
    // bytes, which puts entry 1 at offset 6. The returned pointer addresses the count, not the
    // first unit.
    size_t offset = 0;
    for (UINT i = 0;; ++i) {
        if (offset + 2 > size)
            return nullptr;
        const size_t count = size_t{block[offset]} | (size_t{block[offset + 1]} << 8);
        if (offset + 2 + 2 * count > size)
            return nullptr;
        if (i == index)
            return block + offset;
        offset += 2 + 2 * count;
    }
}

namespace {

// The UTF-16 units of entry `index` in string-table block `name`; false when the block is missing or the
// entry is absent or empty.
bool ReadStringEntry(HINSTANCE instance, HRSRC resource, UINT index, const BYTE*& units, size_t& count)
{
    if (resource == nullptr)
        return false;
    const auto* block = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
    const BYTE* entry = FindStringEntry(block, SizeofResource(instance, resource), index);
    if (entry == nullptr)
        return false;
    count = size_t{entry[0]} | (size_t{entry[1]} << 8);
    // Points into the module's resource data and not into a copy, so it is valid only while the
    // module stays loaded.
    units = entry + 2;
    return count != 0;
}

} // namespace

bool String::LoadStringResource(UINT id, HINSTANCE instance)
{
    // Id 1000 lies in block 1000 / 16 + 1 = 63 at index 1000 % 16 = 8.
    const LPCWSTR block = MAKEINTRESOURCEW(static_cast<WORD>(id / 16 + 1));
    const UINT index = id % 16;
    const BYTE* units = nullptr;
    size_t count = 0;
    bool found = false;
    if (const owl::TApplication* app = owl::GetApplicationObject())
        found = ReadStringEntry(instance, FindResourceExW(instance, RT_STRING, block, app->GetLangId()), index,
                                units, count);
    // Reached without an application object, and also when its language lacks the block or has an
    // empty entry there; this lookup names no language.
    if (!found)
        found = ReadStringEntry(instance, FindResourceW(instance, block, RT_STRING), index, units, count);
    if (!found) {
        *this = String();
        return false;
    }
    const std::wstring text = platform::Utf16LEToWide(units, count);
    StringRep* rep = StringRep::Create(CapacityFor(count + 1));
    String loaded(rep);
    std::copy(text.begin(), text.end(), rep->Text());
    rep->Text()[text.size()] = L'\0';
    rep->m_nLength = static_cast<ULONG>(text.size() + 1);
    *this = std::move(loaded);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Comparison, adaptors and helpers

bool operator==(const String& a, const String& b) noexcept
{
    // Sharing one rep settles it without reading the text; otherwise length and units must match,
    // embedded NULs included.
    if (a.GetRep() == b.GetRep())
        return true;
    return std::wstring_view(a.c_str(), static_cast<size_t>(a.Length())) ==
           std::wstring_view(b.c_str(), static_cast<size_t>(b.Length()));
}

// Hands the received interface over to the target when the call is done. Null clears the target, a
// StringRep is taken over as it is, and another implementation is copied and then released.
StringOutParam::~StringOutParam()
{
    if (received_ == nullptr)
        target_ = String();
    else if (received_->GetTypeId() == StringRep::TypeId)
        target_.SetRep(RepOf(received_)); // the out-parameter's reference becomes the string's
    else
        target_.Adopt(received_);
}

BSTROutParam::BSTROutParam(String& target) noexcept : target_(target)
{
    // Gives up the old text and leaves a null pointer to be filled with a BSTR; the target is
    // unusable as a String until AdoptBSTR has run.
    ReleaseRep(target_.GetRep());
    target_.m_pchData = nullptr;
}

String ApostropheString() { return String(L"'"); }

// Converts through the thread's code page, where the standard overload widens char by char. Null
// or unconvertible text writes nothing.
std::wostream& operator<<(std::wostream& out, const char* text)
{
    std::wstring wide;
    if (text != nullptr && AnsiToWide(text, static_cast<int>(std::strlen(text)), wide))
        out << std::wstring_view(wide);
    return out;
}

std::wostream& operator<<(std::wostream& out, const String& text)
{
    return out << std::wstring_view(text.c_str(), static_cast<size_t>(text.Length()));
}

} // namespace KVT
