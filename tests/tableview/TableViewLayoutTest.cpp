// The saved layout: its exact bytes, older versions, and damaged blocks that must reset to the defaults.
#include "TableFakes.h"

#include "core/HResultMessage.h"
#include "core/XKVT.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tablefakes;

namespace {

// The four-column layout with one widened column, as a version-2 block.
const Bytes kFourColumns = {0x02, 0, 0, 0, 0x04, 0, 0, 0, 0x00, 0, 0, 0, 0x01, 0, 0, 0,
                            0x02, 0, 0, 0, 0x03, 0, 0, 0, 0x6E, 0, 0, 0, 0x6E, 0, 0, 0,
                            0x82, 0, 0, 0, 0x6E, 0, 0, 0, 0x39, 0x05, 0, 0};

// Each test starts with a new manager that has no window and no owner until it opens one, which
// decides what a failed load can fall back on.
class Layout : public ManagerFixture {
protected:
    // Four columns 0..3 with widths 110, 110, 130, 110.
    void OpenFourColumnsWithWideThird()
    {
        ASSERT_EQ(mgr->SetLayout(0, 0, 0, 0, 0, 0, 110, 0), E_FAIL); // no window yet; the default is kept
        Open(4);
        // The stored width is the given one plus 10, so 120 is saved as 130, or 0x82 in the
        // expected block.
        ASSERT_EQ(mgr->SetColumnWidth(0, 2, 120), S_OK);
    }
};

TEST_F(Layout, WritesTheVersionTwoBlockByteForByte)
{
    OpenFourColumnsWithWideThird();
    EXPECT_EQ(Save(), kFourColumns);
    // Version, count and terminator take 12 bytes, and each column adds 8: four in the order list
    // and four in the width list. Four columns make 44 bytes.
    EXPECT_EQ(Save().size(), 12u + 8u * 4u);
}

TEST_F(Layout, WithoutColumnsWritesAnEmptyBlockThatLoadsBack)
{
    EXPECT_EQ(Save(), Block({2, 0, 1337}));
    EXPECT_EQ(Load(Block({2, 0, 1337})), S_OK);
    EXPECT_TRUE(mgr->ColumnOrder().empty());
    EXPECT_TRUE(mgr->ColumnWidths().empty());
}

TEST_F(Layout, LoadingItsOwnBlockRestoresOrderAndWidths)
{
    OpenFourColumnsWithWideThird();
    // Takes the column at place 1 out and puts it at place 3, turning 0, 1, 2, 3 into 0, 2, 3, 1.
    ASSERT_EQ(mgr->MoveColumn(0, 1, 3), S_OK);
    const Bytes saved = Save();
    // Clears the moved order first, so that the check below can only pass if the load restored it.
    mgr->ResetColumns();
    ASSERT_EQ(Load(saved), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{0, 2, 3, 1}));
    // Widths are indexed by column number, not by place: column 2 keeps its 130 at index 2
    // although it is now shown second.
    EXPECT_EQ(mgr->ColumnWidths(), (std::vector<int32_t>{110, 110, 130, 110}));
    // A reopened window over the same table keeps the loaded layout.
    ASSERT_EQ(mgr->CreateView(0, SomeParent(), nullptr, nullptr, owner.Data(), owner.Rows(), nullptr, nullptr), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{0, 2, 3, 1}));
}

TEST_F(Layout, OlderVersionsHaveNoWidthsAndGetTheDefault)
{
    for (int64_t version : {int64_t{0}, int64_t{1}}) {
        SCOPED_TRACE(version);
        // In these versions the terminator follows the order list directly. With no owner yet, the
        // block alone decides the number of columns.
        ASSERT_EQ(Load(Block({version, 3, 2, 0, 1, 1337})), S_OK);
        EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{2, 0, 1}));
        EXPECT_EQ(mgr->ColumnWidths(), Iota(3, TVF_TableViewMgr::InitialDefaultWidth));
    }
    // The columns can be resized once shown.
    Open(3);
    EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(mgr->SetColumnWidth(0, 0, 40), S_OK);
    // The width call takes a place, not a column number: place 0 shows column 2, so 40 plus 10
    // lands at index 2.
    EXPECT_EQ(mgr->ColumnWidths()[2], 50);
}

TEST_F(Layout, WrongTerminatorFailsButKeepsTheSoundLists)
{
    // Only the terminator is off by one. Both lists come before it and are sound, so they stay in
    // force although the call reports failure.
    EXPECT_EQ(Load(Block({2, 2, 1, 0, 60, 70, 1336})), E_FAIL);
    EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(mgr->ColumnWidths(), (std::vector<int32_t>{60, 70}));
}

TEST_F(Layout, NewerVersionThrowsAndChangesNothing)
{
    Open(3);
    ASSERT_EQ(mgr->MoveColumn(0, 2, 0), S_OK);
    const std::vector<int32_t> order = mgr->ColumnOrder();
    // The last two versions would be negative as signed numbers and slip below a "greater than 2"
    // check; they must count as newer.
    for (int64_t version : {int64_t{3}, int64_t{0x80000000LL}, int64_t{0xFFFFFFFFLL}}) {
        try {
            Load(Block({version, 0, 1337}));
            ADD_FAILURE() << "no exception for version " << version;
        } catch (const XKVT& e) {
            EXPECT_EQ(e.Code(), KVT_E_UNKNOWNVERSION);
        }
        // The exception must leave the moved order as it was, unlike a damaged block, which resets
        // it.
        EXPECT_EQ(mgr->ColumnOrder(), order);
    }
}

TEST_F(Layout, WorksThroughStreamsThatCannotTellTheBytesLeft)
{
    // Read-only, forward only: the count is bounded by what can be read.
    class ForwardOnly : public std::streambuf {
    public:
        explicit ForwardOnly(Bytes data) : data_(std::move(data)) {}
        size_t consumed = 0;

    protected:
        // Gives out no more than is left, so a short count is how the reader learns of the end.
        std::streamsize xsgetn(char* out, std::streamsize n) override
        {
            const size_t count = std::min(static_cast<size_t>(n), data_.size() - consumed);
            std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(consumed), count, out);
            consumed += count;
            return static_cast<std::streamsize>(count);
        }
        // Single-character reads find nothing, so bytes can be had only through the block read
        // above. Seeking is not overridden either, and the base class answers it with failure.
        int_type underflow() override { return traits_type::eof(); }

    private:
        Bytes data_;
    };
    {
        ForwardOnly buffer(Block({2, 2, 1, 0, 60, 70, 1337}));
        KVT::BinIStream in(&buffer);
        EXPECT_EQ(mgr->LoadLayout(0, &in), S_OK);
        EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{1, 0}));
    }
    {
        ForwardOnly buffer(Block({2, 0x7FFFFFFF, 0, 1, 2}));
        KVT::BinIStream in(&buffer);
        EXPECT_EQ(mgr->LoadLayout(0, &in), E_FAIL);
        // Five fields of four bytes: the huge count is met by reading until the data ends, after
        // all 20 bytes.
        EXPECT_EQ(buffer.consumed, 20u);
        // The order 1, 0 from the first stream is gone too, as there is no owner to supply a
        // default.
        EXPECT_TRUE(mgr->ColumnOrder().empty());
    }
}

struct DamagedCase {
    // Left empty for the cut blocks, which are named by their length instead.
    const char* name;
    Bytes block;
};

class DamagedLayout : public ManagerFixture, public ::testing::WithParamInterface<DamagedCase> {};

// Every damaged block gives E_FAIL and the owner's own order with default widths, never a partial layout.
TEST_P(DamagedLayout, ResetsToTheOwnersDefaults)
{
    Open(3);
    // Makes the order 1, 2, 0, so that a load that failed without resetting would be noticed.
    ASSERT_EQ(mgr->MoveColumn(0, 0, 2), S_OK);
    EXPECT_EQ(Load(GetParam().block), E_FAIL);
    EXPECT_EQ(mgr->ColumnOrder(), Iota(3));
    EXPECT_EQ(mgr->ColumnWidths(), Iota(3, TVF_TableViewMgr::InitialDefaultWidth));
}

std::vector<DamagedCase> DamagedCases()
{
    // Some counts are chosen with care: 0x40000000 columns of four bytes come to 2^32, which wraps
    // to zero in 32 bits. In CountBeyondTheWidths, a count of 4 makes 1337 the fourth width and
    // leaves no terminator.
    std::vector<DamagedCase> cases = {
        {"HugeCount", Block({2, 0x7FFFFFFF, 0, 1, 2, 100, 100, 100, 1337})},
        {"NegativeCount", Block({2, -1, 0, 1337})},
        {"CountBeyondTheWidths", Block({2, 4, 0, 1, 2, 3, 100, 100, 100, 1337})},
        {"HugeCountOldVersion", Block({1, 0x40000000, 0, 1337})},
        {"RepeatedColumn", Block({2, 3, 0, 1, 1, 100, 100, 100, 1337})},
        {"ColumnBeyondTheCount", Block({2, 3, 0, 1, 3, 100, 100, 100, 1337})},
        {"NegativeColumn", Block({1, 2, -1, 0, 1337})},
        {"NegativeWidth", Block({2, 3, 0, 1, 2, 100, -5, 100, 1337})},
        {"HugeWidth", Block({2, 3, 0, 1, 2, 100, INT32_MAX, 100, 1337})},
        {"Empty", {}},
    };
    // Cut at every field boundary and inside a field of a sound block.
    const Bytes sound = Block({2, 3, 2, 0, 1, 100, 120, 130, 1337});
    for (size_t cut = 1; cut < sound.size(); cut += 2)
        cases.push_back({"", Bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(cut))});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedLayout, ::testing::ValuesIn(DamagedCases()),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                             const std::string name = info.param.name;
                             // The test framework needs names that are unique and not empty; no
                             // two cut blocks share a length, so a 5-byte one becomes CutAt5.
                             return name.empty() ? "CutAt" + std::to_string(info.param.block.size()) : name;
                         });

TEST_F(Layout, DamagedBlockWithoutAnOwnerLeavesEmptyLists)
{
    // Fills the lists first, so that finding them empty afterwards proves the failed load cleared
    // them.
    ASSERT_EQ(Load(Block({1, 2, 1, 0, 1337})), S_OK);
    EXPECT_EQ(Load(Block({2, 2, 1})), E_FAIL);
    EXPECT_TRUE(mgr->ColumnOrder().empty());
    EXPECT_TRUE(mgr->ColumnWidths().empty());
}

TEST_F(Layout, StreamFailuresAreReported)
{
    EXPECT_EQ(mgr->LoadLayout(0, nullptr), E_POINTER);
    EXPECT_EQ(mgr->SaveLayout(0, nullptr), E_POINTER);
    // A stream without a buffer is a different case from a null stream: it gives E_FAIL rather
    // than E_POINTER.
    KVT::BinOStream noBuffer(nullptr);
    EXPECT_EQ(mgr->SaveLayout(0, &noBuffer), E_FAIL);
    KVT::BinIStream noInput(nullptr);
    EXPECT_EQ(mgr->LoadLayout(0, &noInput), E_FAIL);
}

// Every input kept for the layout fuzzer (seeds and the inputs of past crashes) loads or is refused with
// sound lists.
TEST_F(Layout, FuzzCorpusInputsLeaveSoundLists)
{
    const std::filesystem::path folder = std::filesystem::path(CARDIVUE_SOURCE_DIR) / "fuzz/corpus/layout";
    // Stops the test here if the folder is missing, since the directory iterator would otherwise
    // throw.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    // The same manager takes all the inputs, so each one is loaded over whatever the one before it
    // left.
    Open(3);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        // The braces keep this from being read as a function declaration. The file is opened as
        // binary so that no byte is translated.
        const Bytes block{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        try {
            Load(block);
        } catch (const XKVT& e) {
            // An unknown version is the only exception allowed; an exception of another type ends
            // the test as a failure.
            EXPECT_EQ(e.Code(), KVT_E_UNKNOWNVERSION);
        }
        TableViewLayout layout;
        // Checked after every outcome, whether the input was loaded, refused or ended in an
        // exception.
        layout.order = mgr->ColumnOrder();
        layout.widths = mgr->ColumnWidths();
        EXPECT_TRUE(layout.IsSound());
    }
}

} // namespace
