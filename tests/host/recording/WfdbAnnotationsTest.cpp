/*
 * Exercises the WFDB annotation reader and the two functions that interpret annotations: the beat
 * classification and the search for ranges to exclude. Two tests compare real recordings with
 * known counts and positions; others build tiny files word by word in a temporary directory that
 * lives for one test. Failing reads pass through a helper that turns the exception into its text,
 * so whole messages are compared. The range cases build annotations in memory, which keeps them
 * independent of the file decoder.
 */
#include "host/recording/WfdbAnnotations.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace hostrec;

namespace {


class WfdbAnnotationFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern
        // holds the real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "cvatr-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes 16-bit little-endian words (and raw bytes given as strings) as an annotation file.
    fs::path Write(const std::vector<unsigned>& words, const std::string& name = "a.atr") const
    {
        std::string bytes;
        // Low byte first: 0x0405 is stored as 05 04. A word must fit in 16 bits, because the cast
        // of w >> 8 drops higher bits.
        for (unsigned w : words) {
            bytes.push_back(static_cast<char>(w & 0xFF));
            bytes.push_back(static_cast<char>(w >> 8));
        }
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }

    fs::path dir_;
};

// An annotation word keeps the code in its upper six bits and the value in its lower ten: Word(1,
// 5) is 0x0405. A value above 1023 would spill into the code.
constexpr unsigned Word(unsigned code, unsigned value) { return code << 10 | value; }

// Catches RecordingError alone, so another exception still fails the test. A read that succeeds
// returns a text that no expected message equals.
std::string ErrorOf(const fs::path& file)
{
    try {
        ReadWfdbAnnotations(file);
    } catch (const RecordingError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(WfdbAnnotationsData, Record100HasTheReferenceBeats)
{
    CARDIVUE_NEED_RECORDINGS("100.atr");
    auto annotations = ReadWfdbAnnotations(testdata::File("100.atr"));
    EXPECT_EQ(annotations.size(), 2274u);
    EXPECT_EQ(std::count_if(annotations.begin(), annotations.end(), [](const auto& a) { return IsBeatCode(a.code); }),
              2273);
    // The file starts 12 70 03 fc 28 4e 00 00 3b 04 25 05: rhythm (28) after 0x12 = 18 samples with AUX of
    // 3 bytes "(N\0", then normal beats (1) after 0x3b = 59 and 0x125 = 293 samples.
    ASSERT_GE(annotations.size(), 3u);
    // Intervals count from the previous annotation, so the positions add up: 18, 18 + 59 = 77, 77
    // + 293 = 370. The rhythm annotation here is the one entry that the beat count above leaves
    // out.
    EXPECT_EQ(annotations[0].sample, 18);
    EXPECT_EQ(annotations[0].code, wfdbcode::Rhythm);
    EXPECT_EQ(annotations[0].aux, "(N");
    EXPECT_EQ(annotations[1].sample, 77);
    EXPECT_EQ(annotations[1].code, wfdbcode::Normal);
    EXPECT_EQ(annotations[1].aux, "");
    EXPECT_EQ(annotations[2].sample, 370);
    EXPECT_TRUE(std::is_sorted(annotations.begin(), annotations.end(),
                               [](const auto& a, const auto& b) { return a.sample < b.sample; }));
    EXPECT_LT(annotations.back().sample, 650000);
    EXPECT_TRUE(ExcludedRanges(annotations, 650000).empty());
}

TEST(WfdbAnnotationsData, Record105ExcludesItsUnreadableStretches)
{
    CARDIVUE_NEED_RECORDINGS("105.atr");
    auto annotations = ReadWfdbAnnotations(testdata::File("105.atr"));
    auto unreadable = std::count_if(annotations.begin(), annotations.end(),
                                    [](const auto& a) { return a.code == wfdbcode::Noise && a.subtype == -1; });
    EXPECT_EQ(unreadable, 4);
    auto ranges = ExcludedRanges(annotations, 451388);
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[0].begin, 301079);
    for (const auto& r : ranges) {
        // Each stretch ends at the next noise annotation.
        auto next = std::find_if(annotations.begin(), annotations.end(), [&](const auto& a) {
            // Strictly after the start, or the annotation that opens the range would be found as
            // its own end.
            return a.code == wfdbcode::Noise && a.sample > r.begin;
        });
        ASSERT_NE(next, annotations.end());
        EXPECT_EQ(r.end, next->sample);
    }
}

TEST_F(WfdbAnnotationFiles, EscapesSetFieldsOfTheirAnnotation)
{
    auto file = Write({
        Word(wfdbcode::Skip, 0), 0x0001, 0x0002, // skip 0x00010002 = 65538 samples, high word first
        Word(1, 5),                              // normal beat at 65543
        Word(wfdbcode::Sub, 0x3FF),              // subtype -1
        Word(wfdbcode::Chn, 2),
        Word(wfdbcode::Num, 7),
        Word(wfdbcode::Aux, 5), 0x5628, 0x4C46, 0x0021, // "(VFL!" padded to 6 bytes
        Word(5, 1023),                           // PVC 1023 samples later: keeps chan and num, not subtype
        Word(wfdbcode::Skip, 0), 0xFFFF, 0xFFFE, // skip -2
        Word(0, 1),                              // code 0 one sample after that
        0,
        Word(1, 1),                              // after the end mark: ignored
    });
    auto a = ReadWfdbAnnotations(file);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].sample, 65543);
    EXPECT_EQ(a[0].code, 1);
    EXPECT_EQ(a[0].subtype, -1);
    EXPECT_EQ(a[0].chan, 2);
    EXPECT_EQ(a[0].num, 7);
    EXPECT_EQ(a[0].aux, "(VFL!");
    EXPECT_EQ(a[1].sample, 65543 + 1023);
    EXPECT_EQ(a[1].code, 5);
    EXPECT_EQ(a[1].subtype, 0);
    EXPECT_EQ(a[1].chan, 2);
    EXPECT_EQ(a[1].num, 7);
    EXPECT_EQ(a[1].aux, "");
    // The signed skip moves the position back: 66566 - 2 + 1 = 66565, so the result need not be in
    // sample order. Word(0, 1) is an annotation because its interval is not zero; a fully zero
    // word is the end mark.
    EXPECT_EQ(a[2].sample, 65543 + 1023 - 2 + 1);
    EXPECT_EQ(a[2].code, 0);
}

struct BadFileCase {
    const char* name;
    std::vector<unsigned> words;
    const char* message;
};

class WfdbAnnotationError : public WfdbAnnotationFiles, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(WfdbAnnotationError, NamesFileAndProblem)
{
    EXPECT_EQ(ErrorOf(Write(GetParam().words)), GetParam().message);
}

// The SKIP in CutSkip needs two words after it, and the second would start at byte 4, where the
// file ends. LongAux names byte 2, where the AUX word itself starts; it claims nine bytes and four
// follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, WfdbAnnotationError,
    ::testing::Values(BadFileCase{"NoEndMark", {Word(1, 10), Word(1, 10)}, "a.atr: no end mark (a zero word) after 2 annotations"},
                      BadFileCase{"Empty", {}, "a.atr: no end mark (a zero word) after 0 annotations"},
                      BadFileCase{"CutSkip", {Word(wfdbcode::Skip, 0), 0x0001}, "a.atr: byte 4: file ends inside a SKIP interval"},
                      BadFileCase{"LongAux", {Word(1, 1), Word(wfdbcode::Aux, 9), 0x4141, 0},
                                  "a.atr: byte 2: AUX text of 9 bytes runs past the end of the file"},
                      BadFileCase{"ModifierFirst", {Word(wfdbcode::Sub, 1), Word(1, 1), 0},
                                  "a.atr: byte 0: modifier code 61 before any annotation"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WfdbAnnotationFiles, OddLengthIsAnError)
{
    // Write emits whole words, so this file is written directly. The explicit length keeps the
    // final zero byte, which a C string would lose; bytes 0 and 1 form a word and byte 2 is left
    // over.
    std::ofstream(dir_ / "odd.atr", std::ios::binary) << std::string("\x05\x04\x00", 3);
    EXPECT_EQ(ErrorOf(dir_ / "odd.atr"), "odd.atr: byte 2: odd file length");
}

TEST(WfdbAnnotationsTest, MissingFileIsAnError)
{
    EXPECT_EQ(ErrorOf("/nonexistent/x.atr"), "x.atr: cannot open the file");
}

TEST(WfdbAnnotationsTest, BeatCodes)
{
    std::vector<int> beats;
    for (int code = 0; code <= 63; ++code)
        if (IsBeatCode(code))
            beats.push_back(code);
    EXPECT_EQ(beats, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 25, 30, 31, 34, 35, 38, 41}));
}

WfdbAnnotation Ann(std::int64_t sample, int code, int subtype = 0, std::string aux = {})
{
    WfdbAnnotation a;
    a.sample = sample;
    a.code = code;
    a.subtype = subtype;
    a.aux = std::move(aux);
    return a;
}

struct ExclusionCase {
    const char* name;
    std::vector<WfdbAnnotation> annotations;
    int signalCount;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
};

class WfdbExcludedRanges : public ::testing::TestWithParam<ExclusionCase> {};

TEST_P(WfdbExcludedRanges, Ranges)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> got;
    // The record length is fixed at 10000, which is where a range still open after the last
    // annotation ends.
    for (const auto& r : ExcludedRanges(GetParam().annotations, 10000, GetParam().signalCount))
        got.emplace_back(r.begin, r.end);
    EXPECT_EQ(got, GetParam().ranges);
}

using wfdbcode::Noise, wfdbcode::Rhythm, wfdbcode::VfOn, wfdbcode::VfOff;

// The beat at 150 does not end the flutter range. 0x31 at 40 keeps both signal bits, so the range
// opened at 30 runs on to 45, while 0x10 at 60 leaves one of two signals readable and opens
// nothing. In a record of one signal the same 0x10 gives 60 to 70. In the merge case flutter spans
// 100 to 200 and noise 150 to 250, which join as 100 to 250.
INSTANTIATE_TEST_SUITE_P(
    Cases, WfdbExcludedRanges,
    ::testing::Values(
        ExclusionCase{"FlutterUntilNextRhythm",
                      {Ann(10, Rhythm, 0, "(N"), Ann(100, Rhythm, 0, "(VFL"), Ann(150, 31), Ann(300, Rhythm, 0, "(N")},
                      2, {{100, 300}}},
        ExclusionCase{"FlutterOpenAtEnd", {Ann(100, Rhythm, 0, "(VFL")}, 2, {{100, 10000}}},
        ExclusionCase{"VfOnOff", {Ann(50, VfOn), Ann(80, VfOff), Ann(500, VfOn)}, 2, {{50, 80}, {500, 10000}}},
        // 0x30: signals 0 and 1 unreadable; 0x10: only signal 0; 0x20 then 0x10 leaves signal 1 readable.
        ExclusionCase{"UnreadableAllSignals",
                      {Ann(10, Noise, -1), Ann(20, Noise, 1), Ann(30, Noise, 0x30), Ann(40, Noise, 0x31),
                       Ann(45, Noise, 0), Ann(60, Noise, 0x10), Ann(70, Noise, 0)},
                      2, {{10, 20}, {30, 45}}},
        ExclusionCase{"OneSignalRecord", {Ann(60, Noise, 0x10), Ann(70, Noise, 0)}, 1, {{60, 70}}},
        ExclusionCase{"OverlapsMerge",
                      {Ann(100, Rhythm, 0, "(VFL"), Ann(150, Noise, -1), Ann(200, Rhythm, 0, "(N"), Ann(250, Noise, 0)},
                      2, {{100, 250}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
