// Beat markers: their texts, colours and positions, one batch per write, and the click on a marker.
#include "DocumentHost.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace doctest {
namespace {

TEST(BeatMarkerTest, TextColourAndPositionFollowTheBeat)
{
    BeatMetrics first;
    first.id = 0;
    first.beatClass = BeatMetrics::FirstInBlock;
    first.rr = 0.8;
    // Ids count from 0 and the texts from 1. The first beat of a block shows no RR even though rr
    // is set to 0.8 here, because its class decides the wording.
    EXPECT_EQ(ECGDoc::BeatMarkerText(first), L"ECG: Beat 1; First in block.");
    BeatMetrics good;
    good.id = 41;
    good.beatClass = BeatMetrics::Good;
    good.rr = 0.857142857;
    // The number has six significant digits and no trailing zeros: 0.857142857 becomes 0.857143,
    // and 1.0 below becomes plain 1.
    EXPECT_EQ(ECGDoc::BeatMarkerText(good), L"ECG: Beat 42; RR = 0.857143 s");
    good.rr = 1.0;
    EXPECT_EQ(ECGDoc::BeatMarkerText(good), L"ECG: Beat 42; RR = 1 s");

    // The digits are a classic-locale stream's, exponents and all.
    for (const double rr : {0.000123456789, 1e-5, 123456789.0, 0.1, 2.5, 1e21, 0.0}) {
        good.rr = rr;
        // This is the largest id whose number, id + 1, still fits in 32 signed bits.
        good.id = 2147483646;
        std::wostringstream expected;
        // The classic locale keeps a global locale's decimal comma or digit grouping out of the
        // expected text. Under it 1e-5 prints as 1e-05 and 123456789.0 as 1.23457e+08.
        expected.imbue(std::locale::classic());
        expected << L"ECG: Beat 2147483647; RR = " << rr << L" s";
        EXPECT_EQ(ECGDoc::BeatMarkerText(good), expected.str()) << rr;
    }

    const struct {
        int32_t beatClass;
        COLORREF colour;
    } colours[] = {{1, 0x00BF00}, {2, 0x0000D5}, {3, 0xD50000}, {4, 0xD500D5}, {0, 0xD500D5}, {5, 0x808080}};
    // A COLORREF holds blue, green, red from high to low byte, so 0x0000D5 is red and 0xD50000 is
    // blue. Class 0 shares its colour with class 4, and 5 gets grey.
    for (const auto& c : colours)
        EXPECT_EQ(ECGDoc::BeatMarkerColour(c.beatClass), c.colour) << c.beatClass;

    // Positions go to the nearest whole sample with a half going up: 99.5 gives 100 and 99.49
    // gives 99.
    EXPECT_EQ(ECGDoc::BeatMarkerPosition(99.5), 100);
    EXPECT_EQ(ECGDoc::BeatMarkerPosition(99.49), 99);
    EXPECT_EQ(ECGDoc::BeatMarkerPosition(0.0), 0);
}

class MarkerTest : public DocumentTest {};

TEST_F(MarkerTest, ARunWritesOneMarkerPerBeatInOneBatch)
{
    ECGDoc& doc = Open(GeneratedRecording({6.0, 6.0}));
    // The counter is reset here so that a count above zero after the run can be put down to the
    // run itself.
    platform::ResetCursorState();
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(arrow);
    doc.RunAnalysis(true);
    // The wait cursor shows while the markers are written and the arrow comes back after.
    EXPECT_EQ(data->comments->cursorAtBegin, 32514);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_GT(platform::SetCursorPosCount(), 0u);
    const LONG kind = static_cast<LONG>(ECGDoc::GetBeatMarkerKind());
    // The run clears first (removing the markers), then writes all of them in one batch.
    const std::vector<std::wstring> calls{L"remove " + std::to_wstring(kind), L"begin", L"add", L"end"};
    EXPECT_EQ(data->comments->log, calls);
    // The sizes must match before the loop, which uses one index for both lists; it therefore also
    // checks that markers are added in beat order.
    ASSERT_EQ(data->comments->comments.size(), doc.Beats().Count());
    for (size_t i = 0; i < doc.Beats().Count(); ++i) {
        const BeatMetrics& beat = doc.Beats()[i];
        const AddedComment& c = data->comments->comments[i];
        EXPECT_EQ(c.channel, 0);
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.block, beat.block);
        EXPECT_EQ(c.position, ECGDoc::BeatMarkerPosition(beat.position));
        EXPECT_EQ(c.colour, ECGDoc::BeatMarkerColour(beat.beatClass));
        EXPECT_EQ(c.text, ECGDoc::BeatMarkerText(beat));
    }
}

TEST_F(MarkerTest, TheMarkerSwitchRemovesAndRewritesThemAndIsRecorded)
{
    ECGDoc& doc = Open();
    doc.RunAnalysis(true);
    const size_t count = data->comments->comments.size();
    // Without this the emptiness check after the switch could pass for a run that wrote no markers
    // at all.
    ASSERT_GT(count, 0u);
    doc.CmShowBeatMarkers();
    EXPECT_FALSE(doc.showBeatMarkers);
    EXPECT_TRUE(data->comments->comments.empty());
    EXPECT_TRUE(doc.dirty);
    EXPECT_TRUE(doc.attachedToHost);
    // Off: a run writes none.
    doc.RunAnalysis(true);
    EXPECT_TRUE(data->comments->comments.empty());
    // Switching back on needs no new run: the markers are written from the beats of the run made
    // while they were off.
    doc.CmShowBeatMarkers();
    EXPECT_EQ(data->comments->comments.size(), doc.Beats().Count());
}

TEST_F(MarkerTest, AHostWithoutCommentsStillGetsItsAnalysis)
{
    ECGDoc& doc = Open();
    // The document can no longer get at the comment store, but the test still can, so its empty
    // log shows that no call was made.
    data->offerComments = false;
    doc.RunAnalysis(true);
    EXPECT_FALSE(doc.Beats().IsEmpty());
    EXPECT_TRUE(data->comments->log.empty());
    // Two switches, off and on again, take both the removing and the writing path without a store.
    doc.CmShowBeatMarkers();
    doc.CmShowBeatMarkers();
    EXPECT_TRUE(data->comments->log.empty());
}

class FakeComment final : public FakeHostObject<IEventComment> {
public:
    FakeComment(LONG kind, std::wstring text)
        : FakeHostObject(IID_IEventComment), kind_(kind), text_(std::move(text))
    {
    }
    // Each call allocates a new string, which by COM convention the caller frees with
    // SysFreeString.
    STDMETHODIMP GetText(BSTR* text) override
    {
        *text = SysAllocString(text_.c_str());
        return S_OK;
    }
    STDMETHODIMP GetKind(LONG* kind) override
    {
        *kind = kind_;
        return S_OK;
    }

private:
    LONG kind_;
    std::wstring text_;
};

TEST_F(MarkerTest, AClickOnABeatMarkerSelectsTheAverageOfItsBeat)
{
    ECGDoc& doc = Open(GeneratedRecording({14.0}));
    doc.RunAnalysis(true);
    ASSERT_GT(doc.Analyser().AverageCount(), 2u);
    const AveragedBeat& third = doc.Analyser().GetAverage(2);
    const LONG kind = static_cast<LONG>(ECGDoc::GetBeatMarkerKind());
    FakeView averaging(AveragingViewKind);
    doc.AttachView(&averaging);

    // The beat index is turned into the number shown in the text by adding 1: a firstBeat of 8
    // would be written as Beat 9. The third case has a valid text but the wrong kind, and the last
    // two have the right kind but no readable beat number.
    const struct {
        LONG kind;
        std::wstring text;
        int32_t expected;
    } cases[] = {
        {kind, L"ECG: Beat " + std::to_wstring(third.firstBeat + 1) + L"; RR = 0.8 s", 2},
        {kind, L"ECG: Beat 1; First in block.", 0}, // the block's first beat is in no average
        {kind + 1, L"ECG: Beat " + std::to_wstring(third.firstBeat + 1), -1},
        {kind, L"Note", -1},
        {kind, L"ECG: Beat x", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from -1 makes an ignored click visible, as the value then simply stays.
        doc.currentAverage = -1;
        const int updates = averaging.updates;
        auto* comment = new FakeComment(c.kind, c.text);
        // The comment travels as an integer in the sixth value. It is cast to IEventComment first,
        // so that the address is the one of that interface.
        Notify(DataEvent(31), {0, 0, 0, 0, 0, reinterpret_cast<LONG_PTR>(static_cast<IEventComment*>(comment))});
        comment->Release();
        const std::optional<int32_t> found = doc.Analyser().FindAverageContainingBeat(0);
        // For beat 1 the expected value is asked of the analyser and replaces the table's: -1 if
        // no average contains beat 0. The semicolon in the prefix keeps Beat 10 and later from
        // matching.
        const int32_t expected = c.text.starts_with(L"ECG: Beat 1;") ? (found ? *found : -1) : c.expected;
        EXPECT_EQ(doc.currentAverage, expected);
        // The averaging view is updated when an average was selected and left alone when the click
        // was ignored.
        EXPECT_EQ(averaging.updates > updates, expected != -1);
    }
    doc.DetachView(&averaging);
}

} // namespace
} // namespace doctest
