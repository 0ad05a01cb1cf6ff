// The row map: one section of all table rows, its gaps, and the row count asked at every answer.
#include "tableview/TVF_PixMap.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class Rows final : public SimpleUnknownImp1<ITableStoredRowInfo, 1> {
public:
    // The count includes the title row, so the map holds one record fewer: 11 rows give 10
    // records.
    int count = 11;
    // No grid has the id -1 here, so reading 16 later proves that the map asked, and asked with
    // the id from its constructor.
    int askedGrid = -1;
    STDMETHODIMP GetRowCount(int gridId, int* out) override
    {
        askedGrid = gridId;
        *out = count;
        return S_OK;
    }
};

class PixMapTest : public ::testing::Test {
protected:
    // The map goes first because it was built on rows and asks it for the row count.
    void TearDown() override
    {
        map->Release();
        rows->Release();
    }
    Rows* rows = new Rows;
    // Must stay declared after rows: members are initialised in declaration order, and this
    // initialiser reads rows.
    TVF_PixMap* map = [this] {
        auto* m = new TVF_PixMap(rows, 1, 1, 16);
        m->AddRef();
        return m;
    }();
};

TEST_F(PixMapTest, OneSectionOfTheTableRows)
{
    // 11 rows with the title row: 10 records.
    EXPECT_EQ(map->TotalExtent(), 10);
    EXPECT_EQ(rows->askedGrid, 16);
    // Start values that no correct answer contains, so an output left unwritten fails the checks.
    PixSectionPos pos{-5, -5};
    int64_t end = 0;
    EXPECT_EQ(map->PixelToSection(9, &pos, &end), S_OK);
    EXPECT_EQ(pos.offset, 9);
    EXPECT_EQ(pos.section, 0);
    EXPECT_EQ(end, 10);
    // The end is exclusive: with 10 records, 0 to 9 are inside, while 10 and -1 answer S_FALSE.
    EXPECT_EQ(map->PixelToSection(10, &pos, &end), S_FALSE);
    EXPECT_EQ(map->PixelToSection(-1, &pos, &end), S_FALSE);
    int sections = 0;
    map->GetSectionCount(&sections);
    EXPECT_EQ(sections, 1);
}

TEST_F(PixMapTest, GapsShiftTheRecords)
{
    ASSERT_EQ(map->SetGap(0, 3), S_OK);
    EXPECT_EQ(map->TotalExtent(), 13);
    PixSectionPos pos;
    int64_t end = 0;
    // Offsets count from the first record behind the gap: 0 - 3 = -3. The end is gap plus records,
    // 3 + 10 = 13.
    map->PixelToSection(0, &pos, &end);
    EXPECT_EQ(pos.offset, -3);
    EXPECT_EQ(end, 13);

    // A position in the gap maps to record 0 of the one section in every mode.
    for (int mode : {0, 1, 2}) {
        int64_t offset = 0;
        PixRecordPos record{-1, -1};
        EXPECT_EQ(map->PixelToRecord(mode, 1, &offset, &record), S_OK);
        EXPECT_EQ(offset, -2);
        EXPECT_EQ(record.record, 0);
        EXPECT_EQ(record.section, 0);
    }
    int64_t offset = 0;
    PixRecordPos record;
    // Behind the gap the record number is the position less the gap: 7 - 3 = 4.
    map->PixelToRecord(0, 7, &offset, &record);
    EXPECT_EQ(record.record, 4);

    int64_t start = 0;
    EXPECT_EQ(map->GetSectionRange(0, &start, &end), S_OK);
    // The start is relative to the first record, hence minus the gap, while the end is the total
    // extent.
    EXPECT_EQ(start, -3);
    EXPECT_EQ(end, 13);

    // Section 0 is the one section, so index 5 is refused and the extent keeps the earlier gap.
    EXPECT_EQ(map->SetGap(5, 1), E_INVALIDARG);
    EXPECT_EQ(map->TotalExtent(), 13);
}

TEST_F(PixMapTest, MissingSectionAndGrowingTable)
{
    int64_t start = 0;
    int64_t end = 0;
    EXPECT_EQ(map->GetSectionRange(1, &start, &end), S_FALSE);
    // S_FALSE still writes both outputs, with INT64_MIN marking that there is no range.
    EXPECT_EQ(start, INT64_MIN);
    EXPECT_EQ(end, INT64_MIN);

    // No rebuild between: the extent follows the row count.
    map->TotalExtent();
    rows->count = 21;
    EXPECT_EQ(map->TotalExtent(), 20);
    PixSectionPos pos;
    EXPECT_EQ(map->PixelToSection(19, &pos, &end), S_OK);
    EXPECT_EQ(end, 20);
}

TEST_F(PixMapTest, SectionWalkAndUnusedSlots)
{
    int64_t start = -1;
    EXPECT_EQ(map->GetSectionStart(0, &start), S_FALSE);
    EXPECT_EQ(start, 10); // end of the last section + the other gap (0)
    map->BeginSectionWalk(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    map->SetGap(0, 2);
    EXPECT_EQ(map->GetSectionStart(0, &start), S_OK);
    EXPECT_EQ(start, 2);
    map->EndSectionWalk(0);
    EXPECT_EQ(map->Slot4(), E_NOTIMPL);
    EXPECT_EQ(map->Slot5(), E_NOTIMPL);
    EXPECT_EQ(map->Slot33(), S_OK);

    map->SetScale(3, 4);
    int64_t n = 0;
    int64_t d = 0;
    map->GetScale(&n, &d);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(d, 4);

    void* found = nullptr;
    EXPECT_EQ(map->QueryInterface(IID_IRecordDataPixMap, &found), S_OK);
    // A successful query adds a reference, which must be returned or the map would outlive
    // TearDown.
    static_cast<IUnknown*>(found)->Release();
    // The map uses the row source but does not expose that interface itself.
    EXPECT_EQ(map->QueryInterface(IID_ITableStoredRowInfo, &found), E_NOINTERFACE);
}

} // namespace
