// The CSV reader's rows read on threads when the file's rows change length: room for a window's rows is
// guessed from the bytes per row so far, and a window of far shorter rows holds many more rows than that.
#include "host/recording/CsvRecording.h"

#include "RecordFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class CsvMixedRowLengthsTest : public RecordFiles {};

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// 20,000 rows of about 35 bytes, then 400,000 rows of 4 (2.3 MB): the file reader, which reads the rest of a
// long block on threads, gives both channels exactly as the reader of the text in memory.
TEST_F(CsvMixedRowLengthsTest, LongRowsThenShortRowsReadWhole)
{
    constexpr std::size_t longRows = 20'000;
    constexpr std::size_t shortRows = 400'000;
    std::string text = "ecg,bp\n";
    char row[64];
    for (std::size_t i = 0; i < longRows; ++i) {
        std::snprintf(row, sizeof row, "%zu.%012zu,-%zu.%012zu\n", i % 1000, i * 7919, i % 777, i * 104729);
        text += row;
    }
    for (std::size_t i = 0; i < shortRows; ++i) {
        text += static_cast<char>('0' + i % 10);
        text += ',';
        text += static_cast<char>('0' + i / 10 % 10);
        text += '\n';
    }
    const std::filesystem::path file = Write("mixed.csv", text);

    const hostrec::Recording read = hostrec::ReadCsvRecording(file, 0.004);
    const hostrec::Recording plain = hostrec::ParseCsvRecording(text, file, 0.004);
    ASSERT_EQ(read.blocks.size(), 1u);
    ASSERT_EQ(plain.blocks.size(), 1u);
    ASSERT_EQ(read.blocks[0].channels.size(), 2u);
    ASSERT_EQ(plain.blocks[0].channels.size(), 2u);
    ASSERT_EQ(plain.blocks[0].channels[0].samples.size(), longRows + shortRows);
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(SameBits(read.blocks[0].channels[c].samples, plain.blocks[0].channels[c].samples));
    }
    EXPECT_EQ(read.blocks[0].channels[1].samples.back(), 9.0f);
}

} // namespace
