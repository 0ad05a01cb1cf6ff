// KVT::EnumCursor over a fake host enumerator: batches of 16, totals, failures and a misbehaving enumerator.
#include "core/EnumCursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Runs a cursor over an enumerator that lives on the test's stack and compares what the cursor
// reports with what the enumerator was asked for and gave out. Counted flags a surplus release at
// once, while a missing one shows when ExpectAllReleased compares the counts with 0. That
// comparison needs the cursor's destructor to have run, which is why the cursor lives in an inner
// block and the enumerator outside it.
struct IItem : IUnknown {
    STDMETHOD_(int, Index)() PURE;
};

struct IEnumItems : IUnknown {
    STDMETHOD(Next)(ULONG count, IItem** items, ULONG* fetched) PURE;
};

// Reports releases below 0 and references taken after the count returned to 0.
template <class I>
class Counted : public I {
public:
    // Starts at 0, not 1, because the test owns the object and Release deletes nothing; the count
    // holds just the references handed out.
    LONG refs = 0;
    // Stays set once the count is back at 0, so an object can go through one run of references per
    // test.
    bool ended = false;

    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        if (ended)
            ADD_FAILURE() << "referenced after its last release";
        return static_cast<ULONG>(++refs);
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The check does not stop the decrement: a surplus release leaves -1, which
        // ExpectAllReleased reports as well.
        if (refs <= 0)
            ADD_FAILURE() << "released too often";
        if (--refs == 0)
            ended = true;
        return static_cast<ULONG>(refs);
    }
};

class Item : public Counted<IItem> {
public:
    explicit Item(int index) : index_(index) {}
    int Index() override { return index_; }

private:
    int index_;
};

// Hands out its items in order, each with a reference; S_OK when it gave all that was asked, else S_FALSE.
// It can be made to fail, or to report more items fetched than it wrote.
class FakeEnum : public Counted<IEnumItems> {
public:
    explicit FakeEnum(int count)
    {
        for (int i = 0; i < count; ++i)
            items.push_back(std::make_unique<Item>(i));
    }

    STDMETHODIMP Next(ULONG count, IItem** out, ULONG* fetched) override
    {
        asked.push_back(count);
        // A failure leaves position and the slots alone; once failure is back to S_OK, the next
        // call goes on with the same item.
        if (failure != S_OK) {
            *fetched = 0;
            return failure;
        }
        ULONG n = 0;
        // With 20 items and requests of 16, the first call gives 16 and S_OK, the second gives 4
        // and S_FALSE.
        for (; n < count && position < items.size(); ++n, ++position) {
            out[n] = items[position].get();
            out[n]->AddRef();
        }
        *fetched = n + overReport;
        // Judged by the items written, not by the reported count, so overReport does not change
        // the result.
        return n == count ? S_OK : S_FALSE;
    }

    std::vector<std::unique_ptr<Item>> items;
    size_t position = 0;
    HRESULT failure = S_OK;
    ULONG overReport = 0;
    std::vector<ULONG> asked;
};

using Cursor = KVT::EnumCursor<IEnumItems>;
static_assert(std::is_same_v<decltype(std::declval<Cursor&>().Current()), IItem*>);

// Hands a new reference on the enumerator to the cursor, as a host call would.
void Attach(Cursor& cursor, FakeEnum& e)
{
    // The cursor will release this reference; without it the count would fall to -1.
    e.AddRef();
    *cursor.StorePointer() = &e;
}

void ExpectAllReleased(const FakeEnum& e)
{
    EXPECT_EQ(e.refs, 0) << "enumerator";
    for (const auto& item : e.items)
        EXPECT_EQ(item->refs, 0) << "item " << item->Index();
}

struct BatchCase {
    int items;
    bool started;
    ULONG firstBatch;
    HRESULT firstResult;
    ULONG secondBatch; // the Fetch after Start
    HRESULT secondResult;
};

void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.items << " items";
}

class EnumCursorBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(EnumCursorBatchTest, StartAndFetchTakeBatchesOfSixteen)
{
    const BatchCase& c = GetParam();
    FakeEnum e(c.items);
    {
        Cursor cursor;
        Attach(cursor, e);
        EXPECT_EQ(cursor.Start(), c.started);
        EXPECT_EQ(cursor.Fetched(), c.firstBatch);
        EXPECT_EQ(cursor.Result(), c.firstResult);
        EXPECT_EQ(cursor.Total(), c.firstBatch);
        if (c.firstBatch != 0) {
            EXPECT_EQ(cursor.Current()->Index(), 0);
        }
        // Fetch tells whether items arrived, not whether Next gave S_OK: the 4 items of the 20
        // case come with S_FALSE and still count as true.
        EXPECT_EQ(cursor.Fetch(), c.secondBatch != 0);
        EXPECT_EQ(cursor.Fetched(), c.secondBatch);
        EXPECT_EQ(cursor.Result(), c.secondResult);
        EXPECT_EQ(cursor.Total(), c.firstBatch + c.secondBatch);
        // The first batch was released by the Fetch.
        for (ULONG i = 0; i < c.firstBatch; ++i)
            EXPECT_EQ(e.items[i]->refs, 0);
        // The second request goes out even after S_FALSE, as the empty case shows.
        EXPECT_EQ(e.asked, (std::vector<ULONG>{16, 16}));
    }
    ExpectAllReleased(e);
}

// Sixteen items fill the first batch with S_OK, so the end shows only in the empty second one.
INSTANTIATE_TEST_SUITE_P(Counts, EnumCursorBatchTest,
                         ::testing::Values(BatchCase{0, false, 0, S_FALSE, 0, S_FALSE},
                                           BatchCase{16, true, 16, S_OK, 0, S_FALSE},
                                           BatchCase{20, true, 16, S_OK, 4, S_FALSE}),
                         [](const auto& info) { return std::to_string(info.param.items) + "Items"; });

class EnumCursorWalkTest : public ::testing::TestWithParam<int> {};

TEST_P(EnumCursorWalkTest, AdvanceVisitsEveryItemOnceInOrder)
{
    const int count = GetParam();
    FakeEnum e(count);
    {
        Cursor cursor;
        Attach(cursor, e);
        std::vector<int> visited;
        // Start already stands on the first item, and Advance fetches the next batch when the
        // current one is used up.
        for (bool more = cursor.Start(); more; more = cursor.Advance())
            visited.push_back(cursor.Current()->Index());
        std::vector<int> expected(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            expected[static_cast<size_t>(i)] = i;
        EXPECT_EQ(visited, expected);
        EXPECT_EQ(cursor.Total(), static_cast<ULONG>(count));
        EXPECT_FALSE(cursor.IsValid());
        EXPECT_EQ(cursor.Current(), nullptr);
        EXPECT_FALSE(cursor.Advance());
    }
    ExpectAllReleased(e);
}

// The counts lie on and beside the batch limits; 40 takes batches of 16, 16 and 8.
INSTANTIATE_TEST_SUITE_P(Counts, EnumCursorWalkTest, ::testing::Values(0, 1, 15, 16, 17, 20, 32, 40));

struct RequestCase {
    LONG n;
    ULONG asked;
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << "n = " << c.n;
}

class EnumCursorRequestTest : public ::testing::TestWithParam<RequestCase> {};

// The request is an unsigned minimum with 16: -1 asks for 16 and no request is ever negative.
TEST_P(EnumCursorRequestTest, FetchAsksForAtMostSixteen)
{
    // More items than any request can take, so the fetched count equals the request in each row.
    FakeEnum e(40);
    {
        Cursor cursor;
        Attach(cursor, e);
        cursor.Fetch(GetParam().n);
        EXPECT_EQ(e.asked, std::vector<ULONG>{GetParam().asked});
        EXPECT_EQ(cursor.Fetched(), GetParam().asked);
    }
    ExpectAllReleased(e);
}

// As unsigned values -2 is 4294967294 and the smallest LONG is 2147483648, both cut to 16.
INSTANTIATE_TEST_SUITE_P(Requests, EnumCursorRequestTest,
                         ::testing::Values(RequestCase{-1, 16}, RequestCase{0, 0}, RequestCase{5, 5},
                                           RequestCase{16, 16}, RequestCase{17, 16}, RequestCase{-2, 16},
                                           RequestCase{std::numeric_limits<LONG>::min(), 16}));

TEST(EnumCursor, AFailingNextLeavesAnEmptyBatchAndKeepsItsResult)
{
    FakeEnum e(20);
    {
        Cursor cursor;
        Attach(cursor, e);
        ASSERT_TRUE(cursor.Start());
        e.failure = E_FAIL;
        EXPECT_FALSE(cursor.Fetch());
        EXPECT_EQ(cursor.Result(), E_FAIL);
        EXPECT_EQ(cursor.Fetched(), 0u);
        EXPECT_EQ(cursor.Total(), 16u);
        EXPECT_FALSE(cursor.IsValid());
        EXPECT_EQ(cursor.Current(), nullptr);
        EXPECT_FALSE(cursor.Advance());

        e.failure = S_OK;
        // The failed call took nothing, so this batch holds items 16 to 19 and the total goes from
        // 16 to 20.
        ASSERT_TRUE(cursor.Fetch());
        EXPECT_EQ(cursor.Current()->Index(), 16);
        EXPECT_EQ(cursor.Total(), 20u);
    }
    ExpectAllReleased(e);
}

// An enumerator that reports more than it wrote: the cursor holds no more than the sixteen slots it passed,
// never an empty slot, and releases each item once.
TEST(EnumCursor, AnOverReportedFetchIsCutToTheBatch)
{
    FakeEnum e(40);
    // The third batch writes 8 items but reports 108.
    e.overReport = 100;
    {
        Cursor cursor;
        Attach(cursor, e);
        ASSERT_TRUE(cursor.Start());
        EXPECT_EQ(cursor.Fetched(), 16u);
        EXPECT_EQ(cursor.Total(), 16u);
        // Starts at 1 for the item Start stands on; the limit of 100 ends the loop should the
        // cursor run past the items.
        ULONG walked = 1;
        while (cursor.Advance() && walked < 100)
            ++walked;
        EXPECT_EQ(walked, 40u);
        EXPECT_EQ(cursor.Total(), 40u);
    }
    ExpectAllReleased(e);
}

TEST(EnumCursor, AnItemTakenWithAReferenceOutlivesTheNextFetch)
{
    FakeEnum e(20);
    IItem* kept = nullptr;
    {
        Cursor cursor;
        Attach(cursor, e);
        ASSERT_TRUE(cursor.Start());
        kept = cursor.Current();
        // Taken before the Fetch, which releases the first batch and would otherwise bring this
        // count to 0.
        kept->AddRef();
        ASSERT_TRUE(cursor.Fetch());
        EXPECT_EQ(e.items[0]->refs, 1);
        EXPECT_EQ(e.items[1]->refs, 0);
    }
    EXPECT_EQ(kept->Index(), 0);
    kept->Release();
    ExpectAllReleased(e);
}

TEST(EnumCursor, WithoutAnEnumeratorNothingIsFetched)
{
    Cursor cursor;
    EXPECT_EQ(cursor.Enumerator(), nullptr);
    EXPECT_FALSE(cursor.Start());
    EXPECT_FALSE(cursor.Fetch());
    // Result is S_OK although nothing was fetched, so callers must go by the return value.
    EXPECT_EQ(cursor.Result(), S_OK);
    EXPECT_EQ(cursor.Total(), 0u);
    EXPECT_FALSE(cursor.IsValid());
}

TEST(EnumCursor, StorePointerReleasesThePreviousEnumeratorAndStartRestartsTheTotal)
{
    FakeEnum first(20), second(3);
    {
        Cursor cursor;
        Attach(cursor, first);
        ASSERT_TRUE(cursor.Start());
        Attach(cursor, second);
        EXPECT_EQ(first.refs, 0);
        EXPECT_EQ(cursor.Enumerator(), &second);
        ASSERT_TRUE(cursor.Start());
        EXPECT_EQ(cursor.Fetched(), 3u);
        // Counted from the new Start: 3, not 16 + 3.
        EXPECT_EQ(cursor.Total(), 3u);
        EXPECT_EQ(cursor.Result(), S_FALSE);
    }
    ExpectAllReleased(first);
    ExpectAllReleased(second);
}

} // namespace
