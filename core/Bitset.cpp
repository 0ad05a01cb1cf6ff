/*
 * Keeps sets of bits in shared, reference-counted blocks of words and builds such sets from text.
 * A Bitset handle holds one reference, and WordRef swaps in a larger copy when a bit lies past the
 * stored words. ParseBitset either fills the whole set or runs a small Spirit grammar, whose
 * actions set bits while the text is being matched. Create and CopyOf return a count of 0, so
 * whoever calls them has to take the first reference.
 */
#include "core/Bitset.h"

#include "core/LocaleInfo.h"
#include "platform/crt/Numbers.h"

#include <boost/spirit/include/classic_core.hpp>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace KVT {

// ---------------------------------------------------------------------------------------------------------
// BitsetRep

BitsetRep* BitsetRep::Create(int32_t words, uint32_t fill)
{
    words = std::max(words, MinWords);
    void* block = ::operator new(sizeof(BitsetRep) + sizeof(uint32_t) * static_cast<size_t>(words));
    auto* rep = new (block) BitsetRep(words, fill);
    std::fill_n(rep->Words(), words, fill);
    return rep;
}

BitsetRep* BitsetRep::CopyOf(const BitsetRep& source, int32_t words)
{
    BitsetRep* rep = Create(std::max(words, source.m_nWords), source.m_fill);
    std::copy_n(source.Words(), source.m_nWords, rep->Words());
    return rep;
}

STDMETHODIMP_(LONG) BitsetRep::Reserved3() { return 1; }

STDMETHODIMP BitsetRep::DestroyIfUnreferenced()
{
    // The count is 0 exactly when taking a reference makes it 1; giving that back then deletes the object.
    const bool unreferenced = AddRef() == 1;
    Release();
    return unreferenced ? S_OK : E_FAIL;
}

STDMETHODIMP BitsetRep::GetWordCount(int32_t* out)
{
    *out = m_nWords;
    return S_OK;
}

STDMETHODIMP BitsetRep::GetWords(int32_t n, uint32_t* words, int32_t* fill)
{
    // With 2 stored words, n = 1 copies one word and returns S_FALSE, while n = 5 copies both and
    // returns S_OK.
    const int32_t copied = std::clamp(n, 0, m_nWords);
    std::copy_n(Words(), copied, words);
    *fill = static_cast<int32_t>(m_fill);
    return copied < m_nWords ? S_FALSE : S_OK;
}

STDMETHODIMP BitsetRep::Clone(IKVTBitset** out)
{
    BitsetRep* copy = CopyOf(*this, m_nWords);
    copy->AddRef();
    *out = copy;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Bitset

Bitset::Bitset() : m_pRep(BitsetRep::Create(BitsetRep::MinWords, 0))
{
    m_pRep->AddRef();
}

Bitset::Bitset(const Bitset& other) noexcept : m_pRep(other.m_pRep)
{
    m_pRep->AddRef();
}

Bitset& Bitset::operator=(const Bitset& other) noexcept
{
    // The new reference is taken before Replace gives up the old one, so assigning a set to itself
    // cannot delete the representation.
    other.m_pRep->AddRef();
    Replace(other.m_pRep);
    return *this;
}

Bitset::~Bitset()
{
    m_pRep->Release();
}

void Bitset::Replace(BitsetRep* rep) noexcept
{
    BitsetRep* previous = m_pRep;
    m_pRep = rep;
    previous->Release();
}

void Bitset::AssignCopy(const Bitset& source, Bitset& target)
{
    BitsetRep* copy = BitsetRep::CopyOf(*source.m_pRep, BitsetRep::MinWords);
    copy->AddRef();
    target.Replace(copy);
}

uint32_t* Bitset::WordRef(int32_t i)
{
    assert(i >= 0);
    // With 2 words and i = 4 the copy has 5 words. Growing may delete the old block, so pointers
    // taken earlier from GetRep or WordRef must not be used afterwards; other handles keep the old
    // block.
    if (i >= m_pRep->WordCount()) {
        BitsetRep* grown = BitsetRep::CopyOf(*m_pRep, i + 1);
        grown->AddRef();
        Replace(grown);
    }
    return m_pRep->Words() + i;
}

// ---------------------------------------------------------------------------------------------------------
// The text form

namespace {

namespace spirit = boost::spirit::classic;
using Scanner = spirit::scanner<const wchar_t*>;
using Rule = spirit::rule<Scanner>;

void SetBit(Bitset& set, uint32_t bit)
{
    BitsetRep* rep = set.GetRep();
    const auto word = static_cast<int32_t>(bit / 32);
    // Bit 70 lies in word 2 at position 6. In a set of 2 words with fill 0, WordRef grows it to 3
    // words before the bit is set.
    if (word >= rep->WordCount() && rep->Fill() != 0)
        return; // already set by the fill
    *set.WordRef(word) |= uint32_t{1} << (bit % 32);
}

// A number of the text form: decimal digits, at most MaxBitsetNumber. A longer or larger number does not match.
Rule NumberRule()
{
    return spirit::max_limit_d(MaxBitsetNumber)[spirit::uint_parser<uint32_t, 10, 1, -1>()];
}

} // namespace

// Action: sets the bit of a number's text, |n - 1|, and records it in the slot when there is one.
struct set_bitpos {
    Bitset& set;
    uint32_t* slot = nullptr;

    void operator()(const wchar_t* first, const wchar_t* /*last*/) const
    {
        // The number rule has matched: digits, at most MaxBitsetNumber.
        const LONG n = wcstol(first, nullptr, 10);
        const auto bit = static_cast<uint32_t>(n >= 1 ? n - 1 : 1 - n);
        if (slot != nullptr)
            *slot = bit;
        SetBit(set, bit);
    }
};

// Action: sets both ends of a range's text and every bit strictly between them.
struct set_range {
    Bitset& set;

    void operator()(const wchar_t* first, const wchar_t* last) const
    {
        // The range rule has already matched this text, so parsing it again with actions is sure
        // to deliver both ends. "3-5" gives lo 2 and hi 4, and the loop adds bit 3. For "5-3" the
        // loop does nothing, and just bits 4 and 2 are set.
        uint32_t lo = 0;
        uint32_t hi = 0;
        const Rule number = NumberRule();
        spirit::parse(first, last, number[set_bitpos{set, &lo}] >> L'-' >> number[set_bitpos{set, &hi}]);
        for (uint32_t bit = lo + 1; bit < hi; ++bit)
            SetBit(set, bit);
    }
};

void ParseBitsetList(const wchar_t* text, Bitset& set)
{
    const wchar_t* separator = LocaleInfo::Get().m_szList;
    const Rule number = NumberRule();
    // The two numbers carry no action here, so an attempt that fails halfway, as on "3-x", sets
    // nothing.
    const Rule range = (number >> L'-' >> number)[set_range{set}];
    // The range has to be tried first: number alone would match the "3" of "3-5" and the parse
    // would stop at the dash.
    const Rule item = range | number[set_bitpos{set}];
    const Rule list = item >> *(spirit::str_p(separator) >> item);
    spirit::parse(text, text + std::wcslen(text), list);
}

Bitset ParseBitset(const String& text, const String& keyword)
{
    String lowerKeyword(keyword);
    lowerKeyword.MakeLower();
    String lowerText(text);
    lowerText.MakeLower();

    Bitset result;
    if (std::wcsstr(lowerText.c_str(), lowerKeyword.c_str()) != nullptr) {
        BitsetRep* rep = result.GetRep();
        // The fill covers only bits beyond the stored words, so those words are set as well.
        // Writing in place is fine because result holds the only reference.
        rep->SetFill(~uint32_t{0});
        std::fill_n(rep->Words(), rep->WordCount(), ~uint32_t{0});
    } else {
        ParseBitsetList(lowerText.c_str(), result);
    }
    return result;
}

} // namespace KVT
