// IUnknownArray, InterfaceArray and CArrayCtor: capacity, reference ownership and removal.
#include "core/IUnknownArray.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// An object that records the order of its releases in a shared log and reports releases below 0.
class Entry : public IUnknown {
public:
    Entry() = default;
    Entry(char name, std::string& releases) : name_(name), releases_(&releases) {}

    // Starts at 0 and counts only what the array takes, so the value equals the number of
    // references the array holds.
    LONG refs = 0;

    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    // Never deletes, since the entries are owned by a vector or by the stack. The check comes
    // before the decrement, so one release too many is reported where it happens.
    STDMETHODIMP_(ULONG) Release() override
    {
        if (refs <= 0)
            ADD_FAILURE() << name_ << " released too often";
        if (releases_ != nullptr)
            releases_->push_back(name_);
        return static_cast<ULONG>(--refs);
    }

private:
    char name_ = '?';
    std::string* releases_ = nullptr;
};

// Five entries a to e, added in order to an array that holds one reference on each.
class IUnknownArrayTest : public ::testing::Test {
protected:
    // The array stores the entries' addresses, so a reallocation of the vector would leave it with
    // dangling pointers; all space is therefore reserved before the first entry is built.
    void SetUp() override
    {
        entries.reserve(5); // the entries never move
        for (char name = 'a'; name <= 'e'; ++name)
            entries.emplace_back(name, released);
        for (Entry& e : entries)
            array.Add(&e);
    }
    void TearDown() override
    {
        // The array's destructor does not release its entries, so this call is required. The zero
        // counts afterwards check, for every test on this fixture, that references taken and
        // released balance.
        array.RemoveAll();
        for (const Entry& e : entries)
            EXPECT_EQ(e.refs, 0);
    }
    // The names of the entries in use, '0' for a null entry.
    std::string Contents() const
    {
        // The name is worked out from the entry's position in the vector: a pointer to the third
        // element has offset 2 and gives 'c'. This needs no access to the entry itself, so the log
        // and the counts stay unaffected.
        std::string names;
        for (int32_t i = 0; i < array.GetCount(); ++i) {
            const auto* p = static_cast<const Entry*>(array[i]);
            names.push_back(p == nullptr ? '0' : static_cast<char>('a' + (p - entries.data())));
        }
        return names;
    }

    // Declared before entries, which point to it, so it is destroyed after them.
    std::string released;
    std::vector<Entry> entries;
    IUnknownArray array;
};

TEST_F(IUnknownArrayTest, AddTakesAReferenceAndGrowsFromEight)
{
    EXPECT_EQ(Contents(), "abcde");
    EXPECT_EQ(entries[0].refs, 1);
    EXPECT_EQ(array.GetCapacity(), 8);
    // Five entries plus four make nine, one more than the first capacity of 8, so the array
    // doubles to 16. Adding the same pointer repeatedly is allowed, and each occurrence takes its
    // own reference: 1 + 4 = 5.
    for (int i = 0; i < 4; ++i)
        array.Add(&entries[4]);
    EXPECT_EQ(array.GetCapacity(), 16);
    EXPECT_EQ(Contents(), "abcdeeeee");
    EXPECT_EQ(entries[4].refs, 5);
    EXPECT_EQ(released, "");
}

TEST_F(IUnknownArrayTest, SetCapacityMovesTheEntriesWithoutCounting)
{
    // Moving pointers to a new block transfers the references they stand for. Counts of 1 and an
    // empty log at the end show that neither AddRef nor Release was called on the way.
    array.SetCapacity(40);
    EXPECT_EQ(array.GetCapacity(), 40);
    EXPECT_EQ(Contents(), "abcde");
    array.SetCapacity(5);
    EXPECT_EQ(array.GetCapacity(), 5);
    EXPECT_EQ(Contents(), "abcde");
    // A capacity below the count would drop entries that hold references: it is raised to the count.
    array.SetCapacity(2);
    EXPECT_EQ(array.GetCapacity(), 5);
    EXPECT_EQ(Contents(), "abcde");
    for (const Entry& e : entries)
        EXPECT_EQ(e.refs, 1);
    EXPECT_EQ(released, "");
}

// The range is half-open: first is included, end is not.
struct RangeCase {
    int32_t first, end;
    const char* released; // in order
    const char* contents; // afterwards
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << "[" << c.first << ", " << c.end << ")";
}

class IUnknownArrayRangeTest : public IUnknownArrayTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(IUnknownArrayRangeTest, ReleaseRangeReleasesFromTheEndAndNullsTheEntries)
{
    const RangeCase& c = GetParam();
    // Only empties the slots: the count stays at 5 and the entries behind the range keep their
    // indexes, unlike with RemoveAt.
    array.ReleaseRange(c.first, c.end);
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(Contents(), c.contents);
    EXPECT_EQ(array.GetCount(), 5);
    // A second pass skips the null entries.
    released.clear();
    array.ReleaseRange(c.first, c.end);
    EXPECT_EQ(released, "");
}

// [1, 4) covers b, c and d and releases them as d, c, b. A range whose end lies before its start,
// such as [4, 1), is empty, and [-3, 99) is cut down to [0, 5).
INSTANTIATE_TEST_SUITE_P(Ranges, IUnknownArrayRangeTest,
                         ::testing::Values(RangeCase{0, 5, "edcba", "00000"}, RangeCase{1, 4, "dcb", "a000e"},
                                           RangeCase{2, 2, "", "abcde"}, RangeCase{4, 1, "", "abcde"},
                                           // Clipped to the entries in use.
                                           RangeCase{-3, 99, "edcba", "00000"}));

struct RemoveCase {
    int32_t index;
    const char* released;
    const char* contents;
};

void PrintTo(const RemoveCase& c, std::ostream* os)
{
    *os << "index " << c.index;
}

class IUnknownArrayRemoveTest : public IUnknownArrayTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(IUnknownArrayRemoveTest, RemoveAtReleasesTheEntryAndClosesTheGap)
{
    const RemoveCase& c = GetParam();
    // Removing an entry releases the array's reference on it and shifts the later ones down by
    // one, without giving back memory.
    array.RemoveAt(c.index);
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(Contents(), c.contents);
    EXPECT_EQ(array.GetCapacity(), 8);
}

// Indexes 5 and 7 are below the capacity of 8 but not below the count of 5. The limit must be the
// count, because slots beyond it hold no entry.
INSTANTIATE_TEST_SUITE_P(Indexes, IUnknownArrayRemoveTest,
                         ::testing::Values(RemoveCase{0, "a", "bcde"}, RemoveCase{2, "c", "abde"},
                                           RemoveCase{4, "e", "abcd"}, // the last entry: nothing to move
                                           RemoveCase{5, "", "abcde"}, RemoveCase{7, "", "abcde"},
                                           RemoveCase{-1, "", "abcde"}));

TEST_F(IUnknownArrayTest, RemoveAllReleasesLastFirstAndKeepsTheCapacity)
{
    array.RemoveAll();
    EXPECT_EQ(released, "edcba");
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetCapacity(), 8);
    // Shows that the emptied array is usable again and that the next entry goes to index 0.
    array.Add(&entries[1]);
    EXPECT_EQ(Contents(), "b");
}

// The array does not release in its destructor, so whoever fills it must call RemoveAll or
// ReleaseRange before it goes away. Here the entry still has its reference after the scope has
// ended.
TEST(IUnknownArray, DestructionLeavesTheEntriesToTheirOwner)
{
    Entry entry;
    {
        IUnknownArray array;
        array.Add(&entry);
        // A null pointer is a valid entry: it takes a slot and counts, but there is nothing to
        // reference.
        array.Add(nullptr);
        EXPECT_EQ(array.GetCount(), 2);
        EXPECT_EQ(array[1], nullptr);
    }
    EXPECT_EQ(entry.refs, 1);
    entry.Release();
}

// Adds a method beyond IUnknown, so that the calls below compile only if the array hands back
// IItem pointers.
struct IItem : IUnknown {
    STDMETHOD_(int, Value)() PURE;
};

class Item : public IItem {
public:
    explicit Item(int value) : value_(value) {}
    LONG refs = 0;
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    // Only counts and never deletes, because the items in the test live on the stack.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
    int Value() override { return value_; }

private:
    int value_;
};

TEST(InterfaceArray, GivesBackTypedPointers)
{
    Item one(1), two(2);
    InterfaceArray<IItem> array;
    array.Add(&one);
    array.Add(&two);
    ASSERT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array[1], &two);
    EXPECT_EQ(array.GetAt(0)->Value(), 1);
    EXPECT_EQ(array.IndexOf(&two), 1);
    Item other(3);
    // IndexOf compares pointers, and -1 means that the pointer is not in the array.
    EXPECT_EQ(array.IndexOf(&other), -1);
    // Closing the gap moves two from index 1 to index 0, where the next line finds it.
    array.RemoveAt(0);
    EXPECT_EQ(array[0]->Value(), 2);
    EXPECT_EQ(one.refs, 0);
    array.RemoveAll();
    EXPECT_EQ(two.refs, 0);
}

TEST(CArrayCtor, SetCapacityKeepsTheCountAndTheValues)
{
    CArrayCtor<int64_t> values;
    // Shifting by 40 puts each value above the lower 32 bits, so an element copied at less than
    // its full 8 bytes would lose its value. Nine values also force the step from capacity 8 to
    // 16.
    for (int64_t v = 1; v <= 9; ++v)
        values.Add(v << 40);
    EXPECT_EQ(values.GetCount(), 9);
    EXPECT_EQ(values.GetCapacity(), 16);
    values.SetCapacity(10);
    EXPECT_EQ(values.GetCapacity(), 10);
    // A capacity below the count would lose elements, so the request for 3 ends at 9.
    values.SetCapacity(3);
    EXPECT_EQ(values.GetCapacity(), 9) << "raised to the count";
    ASSERT_EQ(values.GetCount(), 9);
    for (int32_t i = 0; i < values.GetCount(); ++i)
        EXPECT_EQ(values[i], int64_t(i + 1) << 40);

    // Removes the last and then the first value, which leaves seven: 2 to 8, each shifted by 40.
    // Index 9 is then out of range and changes nothing.
    values.RemoveAt(8);
    values.RemoveAt(0);
    values.RemoveAt(9);
    EXPECT_EQ(std::vector<int64_t>(values.begin(), values.end()),
              (std::vector<int64_t>{2ll << 40, 3ll << 40, 4ll << 40, 5ll << 40, 6ll << 40, 7ll << 40, 8ll << 40}));
}

} // namespace
