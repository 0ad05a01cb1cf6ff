// KVT::Bitset: a reference-counted set of bit positions of unbounded size, and its text form.
//
// The representation (KVT::BitsetRep) is one heap block: the COM-style object (IKVTBitset), then the stored
// 32-bit words. Bit i lives in word i / 32 at position i % 32; every bit beyond the stored words has the value
// of the fill (0 or all ones).
#pragma once

#include "core/SimpleUnknownImp.h"
#include "core/String.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

namespace KVT {

struct IKVTBitset : public IUnknown {
    // Answers 1 and does nothing.
    STDMETHOD_(LONG, Reserved3)() PURE;
    // E_FAIL while the object is referenced; else deletes it and answers S_OK.
    STDMETHOD(DestroyIfUnreferenced)() PURE;
    STDMETHOD(GetWordCount)(int32_t* out) PURE;
    // Copies min(n, word count) words (none for n < 0) and the fill; S_FALSE when words were left out.
    STDMETHOD(GetWords)(int32_t n, uint32_t* words, int32_t* fill) PURE;
    // A new representation with the same words and fill, holding one reference for the caller.
    STDMETHOD(Clone)(IKVTBitset** out) PURE;
    // The implementation's deleting destructor follows in the table.
};

inline constexpr IID IID_IKVTBitset = "{0ED42EEC-5E8E-4D50-83DA-BCD139B6BB40}"_guid;

} // namespace KVT

KVT_INTERFACE_ID(KVT::IKVTBitset, KVT::IID_IKVTBitset);

namespace KVT {

class BitsetRep final : public SimpleUnknownImp1<IKVTBitset, 0> {
public:
    static constexpr int32_t MinWords = 2;

    // A new representation of max(words, 2) words, each holding the fill; reference count 0.
    static BitsetRep* Create(int32_t words, uint32_t fill);
    // A copy of source with max(words, source's word count, 2) words, those beyond source's holding its fill;
    // reference count 0.
    static BitsetRep* CopyOf(const BitsetRep& source, int32_t words);

    int32_t WordCount() const noexcept { return m_nWords; }
    uint32_t Fill() const noexcept { return m_fill; }
    void SetFill(uint32_t fill) noexcept { m_fill = fill; }
    uint32_t* Words() noexcept { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* Words() const noexcept { return reinterpret_cast<const uint32_t*>(this + 1); }

    // IKVTBitset
    STDMETHODIMP_(LONG) Reserved3() override;
    STDMETHODIMP DestroyIfUnreferenced() override;
    STDMETHODIMP GetWordCount(int32_t* out) override;
    STDMETHODIMP GetWords(int32_t n, uint32_t* words, int32_t* fill) override;
    STDMETHODIMP Clone(IKVTBitset** out) override;

    // The block comes from ::operator new with room for the words.
    static void operator delete(void* block) noexcept { ::operator delete(block); }

private:
    BitsetRep(int32_t words, uint32_t fill) noexcept : m_nWords(words), m_fill(fill) {}
    ~BitsetRep() override = default;

    int32_t m_nWords;
    uint32_t m_fill;
};
static_assert(sizeof(BitsetRep) % alignof(uint32_t) == 0, "the words must follow the object without a gap");

// A handle holding one reference to a representation. Copies share the representation.
class Bitset {
public:
    // The empty set: 2 words, fill 0.
    Bitset();
    Bitset(const Bitset& other) noexcept;
    Bitset& operator=(const Bitset& other) noexcept;
    ~Bitset();

    // Gives target a new representation copying source's words and fill.
    static void AssignCopy(const Bitset& source, Bitset& target);

    // Word i (i >= 0). When i is at or beyond the word count, the representation is first replaced by a copy of
    // max(i + 1, word count) words, the new ones holding the fill. A shared representation that is large enough
    // is written in place: writers hold the only reference.
    uint32_t* WordRef(int32_t i);

    BitsetRep* GetRep() const noexcept { return m_pRep; }

private:
    void Replace(BitsetRep* rep) noexcept;

    BitsetRep* m_pRep;
};

// Numbers of the text form above this end the parse, as a character that does not fit.
inline constexpr uint32_t MaxBitsetNumber = 65536;

// The set that text describes: every bit when the keyword occurs in it (letter case ignored, an empty keyword
// occurs everywhere), else the items of ParseBitsetList.
Bitset ParseBitset(const String& text, const String& keyword);

// Sets the items of text in set: numbers and ranges ("3-5") counted from 1, separated by the user's list
// separator, with no blanks. Parsing stops at the first character that does not fit, or at a number above
// MaxBitsetNumber; the items before it stay set.
void ParseBitsetList(const wchar_t* text, Bitset& set);

} // namespace KVT
