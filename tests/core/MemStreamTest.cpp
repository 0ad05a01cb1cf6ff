// KVT::MemStreamBufBase: acquiring and growing the block, positioning and the append mode.
#include "core/MemStreamBufBase.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A memory buffer over a vector that records what the base asks of it.
class VectorBuf : public KVT::MemStreamBufBase {
public:
    // The block has a fixed size from the start and is zero-filled. The initial text is copied to
    // its front, so it must not be longer than the capacity.
    VectorBuf(unsigned mode, int capacity, std::wstring initial = L"", bool canGrow = true)
        : MemStreamBufBase(mode), block_(static_cast<size_t>(capacity)), initial_(std::move(initial)),
          canGrow_(canGrow)
    {
        std::copy(initial_.begin(), initial_.end(), block_.begin());
    }

    int acquired = 0;
    std::vector<int> growRequests;

    std::wstring Written() const { return std::wstring(block_.data(), static_cast<size_t>(HighWater())); }
    // The qualified call reaches the base member instead of recursing into this one. The cast lets
    // Written() stay const.
    int HighWater() const { return const_cast<VectorBuf*>(this)->MemStreamBufBase::HighWater(); }

protected:
    // The third value is the number of units already in use. With "ab" it is 2, and the first
    // write then lands behind those two units.
    Block AcquireBuffer() override
    {
        ++acquired;
        return Block{block_.data(), static_cast<int>(block_.size()), static_cast<int>(initial_.size())};
    }
    // resize() keeps the old units but may move the storage, so the pointer handed back must be
    // taken after it. An empty Block tells the base that the growth failed.
    Block GrowBuffer(int n) override
    {
        growRequests.push_back(n);
        if (!canGrow_)
            return Block{};
        block_.resize(static_cast<size_t>(n));
        return Block{block_.data(), n, 0};
    }

private:
    std::vector<wchar_t> block_;
    std::wstring initial_;
    bool canGrow_;
};

constexpr unsigned ReadWrite = KVT::MemStreamBufBase::ModeRead | KVT::MemStreamBufBase::ModeWrite;

TEST(MemStreamBufBase, AcquiresOnTheFirstWriteAndWritesAfterTheExistingContents)
{
    VectorBuf buffer(ReadWrite, 8, L"ab");
    EXPECT_EQ(buffer.acquired, 0);
    std::wostream out(&buffer);
    out << L"cd";
    EXPECT_EQ(buffer.acquired, 1);
    EXPECT_EQ(buffer.Written(), L"abcd");
    // Two units were there before and two were written, so the position counts the existing
    // contents as well.
    EXPECT_EQ(out.tellp(), std::streampos(4));
}

TEST(MemStreamBufBase, AFullBlockAsksForTwiceItsCapacity)
{
    VectorBuf buffer(ReadWrite, 4);
    std::wostream out(&buffer);
    out << L"0123456789";
    // The fifth character finds all 4 units used and asks for 8, and the ninth finds 8 used and
    // asks for 16. Ten characters then fit without a third request.
    EXPECT_EQ(buffer.growRequests, (std::vector<int>{8, 16}));
    EXPECT_EQ(buffer.Written(), L"0123456789");
}

TEST(MemStreamBufBase, AFailedGrowthFailsTheWrite)
{
    VectorBuf buffer(ReadWrite, 4, L"", false);
    std::wostream out(&buffer);
    out << L"0123456789";
    EXPECT_TRUE(out.bad());
    // The units that fitted before the refused growth stay in the block, and the stream goes bad
    // at the fifth.
    EXPECT_EQ(buffer.Written(), L"0123");
}

TEST(MemStreamBufBase, WithoutTheWriteBitNothingIsWritten)
{
    VectorBuf buffer(KVT::MemStreamBufBase::ModeRead, 4);
    std::wostream out(&buffer);
    out << L"x";
    EXPECT_TRUE(out.bad());
}

struct SeekCase {
    const char* name;
    std::streamoff off;
    std::ios_base::seekdir dir;
    std::ios_base::openmode which;
    // It is compared as a stream position, so -1 matches the value a failed seek returns.
    std::streamoff result; // -1: fails
    int put;               // put and get positions afterwards
    int get;
};

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class MemStreamBufBaseSeek : public testing::TestWithParam<SeekCase> {};

// Block of 8 units, "abcdef" written, the get position at 1.
TEST_P(MemStreamBufBaseSeek, MovesWithinTheBlock)
{
    const SeekCase& c = GetParam();
    VectorBuf buffer(ReadWrite, 8);
    buffer.sputn(L"abcdef", 6);
    buffer.sbumpc();
    EXPECT_EQ(buffer.pubseekoff(c.off, c.dir, c.which), std::streampos(c.result));
    // An offset of 0 from the current position only asks for that position. Checking put and get
    // separately shows whether a seek moved the other one too.
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::out), std::streampos(c.put));
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in), std::streampos(c.get));
}

const std::ios_base::openmode In = std::ios_base::in;
const std::ios_base::openmode Out = std::ios_base::out;

// Before each seek the put position is 6 and the get position 1. Offset 8 is still allowed because
// it is the end of the block, and 9 is not. The end for seeking is that of the text: 6 - 1 = 5.
// With both directions, each moves from its own position, get to 1 + 1 = 2 and put to 6 + 1 = 7,
// and the put position is returned. For -2 the put position has already gone to 4 when the get
// position fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemStreamBufBaseSeek,
    testing::Values(SeekCase{"put_from_start", 2, std::ios_base::beg, Out, 2, 2, 1},
                    SeekCase{"put_back_from_current", -4, std::ios_base::cur, Out, 2, 2, 1},
                    SeekCase{"put_to_block_end", 8, std::ios_base::beg, Out, 8, 8, 1},
                    SeekCase{"put_beyond_block", 9, std::ios_base::beg, Out, -1, 6, 1},
                    SeekCase{"put_before_start", -7, std::ios_base::cur, Out, -1, 6, 1},
                    SeekCase{"get_from_current", 3, std::ios_base::cur, In, 4, 6, 4},
                    SeekCase{"get_before_start", -2, std::ios_base::cur, In, -1, 6, 1},
                    SeekCase{"both_move", 3, std::ios_base::beg, In | Out, 3, 3, 3},
                    SeekCase{"both_relative_each", 1, std::ios_base::cur, In | Out, 7, 7, 2},
                    SeekCase{"both_fail_when_get_fails", -2, std::ios_base::cur, In | Out, -1, 4, 1},
                    SeekCase{"from_end_of_text", -1, std::ios_base::end, Out, 5, 5, 1}),
    [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

TEST(MemStreamBufBase, AppendModeReportsThePutPositionWithoutMovingIt)
{
    VectorBuf buffer(KVT::MemStreamBufBase::ModeWrite | KVT::MemStreamBufBase::ModeAppend, 8);
    std::wostream out(&buffer);
    out << L"abc";
    // The seek succeeds without moving anything, so tellp() gives 3 and the next character goes
    // behind "abc" instead of over the 'a'.
    out.seekp(0);
    EXPECT_FALSE(out.fail());
    EXPECT_EQ(out.tellp(), std::streampos(3));
    out << L'd';
    EXPECT_EQ(buffer.Written(), L"abcd");
}

} // namespace
