// KVT::String: the system's string type.
//
// A String is one pointer to NUL-terminated wide text. The text sits in the same heap block as its
// reference-counted, copy-on-write representation (KVT::StringRep), whose header lies right before the
// first text unit. The representation is also a COM-style object (KVT::IKVTString), so strings cross
// interface boundaries as interface pointers; a representation of the same layout made by another module
// (type id 9) is shared without copying.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/win32/WinTypes.h"

#include <iosfwd>
#include <new>

namespace KVT {

struct IKVTString;

// The automation-compatible part of the string interface.
struct IAutoKVTString : public IUnknown {
    // Copies text into an unshared representation that has room for it; E_FAIL otherwise.
    STDMETHOD(AssignBSTR)(BSTR text) PURE;
    // Frees the BSTR already in *out, then stores a copy of the text (null for the empty text).
    STDMETHOD(GetBSTR)(BSTR* out) PURE;
    STDMETHOD(IsEmpty)(VARIANT_BOOL* out) PURE;
    STDMETHOD(GetLength)(LONG* out) PURE;
    STDMETHOD(IsEqual)(IKVTString* other, VARIANT_BOOL* out) PURE;
    STDMETHOD(IsShared)(VARIANT_BOOL* out) PURE;
};

// The full string interface. Implementations from other modules are used only through GetTypeId,
// GetLengthAndCharSize, CopyTo, GetBSTR, AddRef, Release and Destroy.
struct IKVTString : public IAutoKVTString {
    // 9 for representations with the StringRep layout.
    STDMETHOD_(LONG, GetTypeId)() PURE;
    // Copies the text and its NUL; E_FAIL when byteSize is below the bytes needed.
    STDMETHOD(CopyTo)(LONG byteSize, void* buffer) PURE;
    // Characters without the NUL, and bytes per character (sizeof(WCHAR) for wide text, 1 for ANSI text).
    STDMETHOD(GetLengthAndCharSize)(LONG* length, LONG* charSize) PURE;
    STDMETHOD(GetCapacity)(LONG* out) PURE;
    STDMETHOD(CreateEmpty)(LONG n, IKVTString** out) PURE;
    STDMETHOD(GetVariant)(VARIANT* out) PURE;
    STDMETHOD_(LONG, Length)() PURE;
    STDMETHOD_(void, Destroy)() PURE;
    STDMETHOD_(const char*, GetNarrow)() PURE;
    STDMETHOD_(const wchar_t*, GetWide)() PURE;
};

inline constexpr IID IID_IKVTString = "{3904AA0E-3E8D-11D1-997F-00C0DF492697}"_guid;
inline constexpr IID IID_IAutoKVTString = "{2D3B7EC5-BF24-11CF-97E6-00C0DF492697}"_guid;

// Interface-id lookup used by the COM helper templates.
template <>
struct InterfaceId<IKVTString> {
    static constexpr const IID& value = IID_IKVTString;
};
template <>
struct InterfaceId<IAutoKVTString> {
    static constexpr const IID& value = IID_IAutoKVTString;
};

// std::bad_alloc that tells what could not be allocated.
class BadAllocText : public std::bad_alloc {
public:
    explicit BadAllocText(const char* text) noexcept : text_(text) {}
    const char* what() const noexcept override { return text_; }

private:
    const char* text_;
};

// The representation: header fields in this order, then `m_nCapacity` text units. The handle of a String
// points at the first text unit, so each header field is at a fixed negative distance from it.
class StringRep final : public IKVTString {
public:
    static constexpr LONG TypeId = 9;
    // Every representation the module allocates holds at least this many units.
    static constexpr ULONG MinCapacity = 16;

    // A new representation of exactly `capacity` units (at least 1), count 1, empty text.
    static StringRep* Create(ULONG capacity);
    // The shared empty representation (capacity 17), in static storage. It holds a reference of its own and
    // is never freed, so strings destroyed at exit may still release it.
    static StringRep* Empty() noexcept;
    static StringRep* FromText(wchar_t* text) noexcept
    {
        return reinterpret_cast<StringRep*>(reinterpret_cast<char*>(text) - sizeof(StringRep));
    }

    wchar_t* Text() noexcept { return reinterpret_cast<wchar_t*>(this + 1); }
    const wchar_t* Text() const noexcept { return reinterpret_cast<const wchar_t*>(this + 1); }
    // Frees the narrow copy.
    void FreeNarrow() noexcept;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IAutoKVTString
    STDMETHODIMP AssignBSTR(BSTR text) override;
    STDMETHODIMP GetBSTR(BSTR* out) override;
    STDMETHODIMP IsEmpty(VARIANT_BOOL* out) override;
    STDMETHODIMP GetLength(LONG* out) override;
    STDMETHODIMP IsEqual(IKVTString* other, VARIANT_BOOL* out) override;
    STDMETHODIMP IsShared(VARIANT_BOOL* out) override;
    // IKVTString
    STDMETHODIMP_(LONG) GetTypeId() override;
    STDMETHODIMP CopyTo(LONG byteSize, void* buffer) override;
    STDMETHODIMP GetLengthAndCharSize(LONG* length, LONG* charSize) override;
    STDMETHODIMP GetCapacity(LONG* out) override;
    STDMETHODIMP CreateEmpty(LONG n, IKVTString** out) override;
    STDMETHODIMP GetVariant(VARIANT* out) override;
    STDMETHODIMP_(LONG) Length() override;
    STDMETHODIMP_(void) Destroy() override;
    STDMETHODIMP_(const char*) GetNarrow() override;
    STDMETHODIMP_(const wchar_t*) GetWide() override;

    // Header, in layout order.
    char* m_pNarrow = nullptr;   // ANSI copy of the text (CP_THREAD_ACP), made on demand
    BOOL m_bNarrowValid = FALSE; // non-zero while m_pNarrow matches the text
    LONG m_nRefs = 1;            // changed only with interlocked operations
    ULONG m_nCapacity;           // units in the block, the NUL included
    ULONG m_nLength;             // units in use, the NUL included (1 for the empty text)

private:
    explicit StringRep(ULONG capacity) noexcept : m_nCapacity(capacity), m_nLength(1) {}
    ~StringRep();
};
static_assert(sizeof(StringRep) % alignof(wchar_t) == 0, "the text must follow the header without a gap");

class StringOutParam;
class BSTROutParam;

// Handle to a shared, copy-on-write representation. Positions and counts are characters counted from 0;
// a count never includes the NUL. A negative position or count (callers pass -1) is taken as unsigned,
// that is "past the end" or "all".
class String {
public:
    String() noexcept;
    String(const wchar_t* text);
    // ANSI text in the thread's code page; empty for null, empty text or a failed conversion.
    String(const char* text);
    // At most n characters of text, stopping at a NUL. Throws BadAllocText for n < 0.
    String(const wchar_t* text, int n);
    // The string-table text `id` of `instance` (0: the host's table), branded when `substitute` is true.
    String(HINSTANCE instance, UINT id, bool substitute);
    String(const String& other) noexcept;
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;
    String& operator=(const wchar_t* text);

    const wchar_t* c_str() const noexcept { return m_pchData; }
    // Characters without the NUL.
    int Length() const noexcept { return static_cast<int>(GetRep()->m_nLength) - 1; }
    bool IsEmpty() const noexcept { return GetRep()->m_nLength < 2; }
    wchar_t operator[](int index) const noexcept { return m_pchData[index]; }
    // The text in the thread's ANSI code page, valid until the string is changed.
    const char* GetNarrow() const { return GetRep()->GetNarrow(); }
    StringRep* GetRep() const noexcept { return StringRep::FromText(m_pchData); }
    // The representation as an interface, without a reference.
    IKVTString* GetInterface() const noexcept { return GetRep(); }
    // The representation as an interface with a reference for the caller.
    IKVTString* NewReference() const noexcept;

    // Gives the string a representation of its own (writers call this first).
    void MakeUnique();
    // Reallocates to capacity max(n, 16, units in use) unless unshared with exactly that capacity.
    void Reserve(int n);
    // Empties the text, keeping the capacity.
    void Clear();
    // Replaces the representation by a new empty one of capacity max(capacity, 16).
    void ResetWithCapacity(int capacity);

    void Append(const String& text);
    void Append(wchar_t c);
    void Append(const wchar_t* text);
    String& operator+=(const String& text) { Append(text); return *this; }
    String& operator+=(const wchar_t* text) { Append(text); return *this; }
    String& operator+=(wchar_t c) { Append(c); return *this; }

    // Removes min(count, characters after pos) characters at pos and inserts replacement there; at or past
    // the end it appends.
    void Replace(int count, int pos, const String& replacement);
    void Erase(int count, int pos);
    String Substring(int count, int pos) const;
    // -1 when no character of `set` is found.
    int FindFirstOf(int pos, const wchar_t* set) const;
    int FindLastOf(int pos, const wchar_t* set) const;
    void MakeLower();

    // An unshared, empty buffer for at least n characters; write them, then call ReleaseBuffer.
    wchar_t* GetBuffer(int n);
    void ReleaseBuffer();

    // Shares a type-9 representation, copies any other; null gives the empty string.
    void Assign(IKVTString* text);
    void CopyFrom(IKVTString* text);
    // Copies the text, then releases `text`; null gives the empty string.
    void Adopt(IKVTString* text);
    // Turns the BSTR held in the handle slot (see BSTROutParam) into a representation and frees it.
    void AdoptBSTR();

    // Loads string-table text `id`; false (and the empty string) when there is none.
    bool LoadStringResource(UINT id, HINSTANCE instance);

private:
    friend class StringOutParam;
    friend class BSTROutParam;

    explicit String(StringRep* rep) noexcept : m_pchData(rep->Text()) {}
    static String FromUnits(const wchar_t* text, size_t count);
    void SetRep(StringRep* rep) noexcept;
    void AppendUnits(const wchar_t* text, size_t count);
    void EraseRange(size_t pos, size_t count);

    wchar_t* m_pchData;
};

bool operator==(const String& a, const String& b) noexcept;
inline bool operator!=(const String& a, const String& b) noexcept { return !(a == b); }

// Adaptor for an IKVTString** out-parameter: f(StringOutParam(s)). When the adaptor is destroyed the
// received object becomes s's text (a type-9 object is taken over with its reference), null empties s.
class StringOutParam {
public:
    explicit StringOutParam(String& target) noexcept : target_(target) {}
    ~StringOutParam();
    StringOutParam(const StringOutParam&) = delete;
    StringOutParam& operator=(const StringOutParam&) = delete;

    operator IKVTString**() noexcept { return &received_; }

private:
    String& target_;
    IKVTString* received_ = nullptr;
};

// Adaptor for a BSTR* out-parameter: f(BSTROutParam(s)). Empties the handle slot and hands out its address;
// when destroyed, the BSTR received there becomes s's text.
class BSTROutParam {
public:
    explicit BSTROutParam(String& target) noexcept;
    ~BSTROutParam() { target_.AdoptBSTR(); }
    BSTROutParam(const BSTROutParam&) = delete;
    BSTROutParam& operator=(const BSTROutParam&) = delete;

    operator BSTR*() noexcept { return &target_.m_pchData; }

private:
    String& target_;
};

// Finds entry `index` (0..15) of a string-table block: the address of its 16-bit count, or null when the
// block ends before the entry or its text.
const BYTE* FindStringEntry(const BYTE* block, DWORD size, UINT index) noexcept;

// A String holding one apostrophe.
String ApostropheString();

// Writes ANSI text converted from the thread's code page; nothing for null or a failed conversion.
std::wostream& operator<<(std::wostream& out, const char* text);
std::wostream& operator<<(std::wostream& out, const String& text);

} // namespace KVT
