// The Waterfall Plot: its colour map, normalisation and rotations worked by hand, the strips it draws
// (read from the GL call log), its picture and its input.
#include "ViewFixture.h"

#include "host/recording/SamplingSession.h"
#include "host/recording/WfdbRecord.h"
#include "platform/hostsdk/OnlineData.h"
#include "tests/common/RecordingData.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gl/Gl.h"
#include "platform/gl/Wgl.h"
#include "platform/win32/Input.h"
#include "platform/win32/Paint.h"
#include "platform/win32/VirtualKeys.h"
#include "views/OpenGLView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

using waterfall::Rotation;

TEST(WaterfallColourMap, RunsFromDarkBlueToDarkRed)
{
    const struct {
        float t, red, green, blue;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.5f},  {0.25f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 0.5f},
        {0.75f, 1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const waterfall::Colour colour = waterfall::ColourMap(c.t);
        EXPECT_FLOAT_EQ(colour.red, c.red);
        EXPECT_FLOAT_EQ(colour.green, c.green);
        EXPECT_FLOAT_EQ(colour.blue, c.blue);
    }
}

TEST(WaterfallNormalisation, ScalesToTheExtremesAndGivesFlatDataTheMiddle)
{
    const waterfall::Normalisation n = waterfall::NormalisationOf(true, -1.0f, 3.0f);
    EXPECT_FLOAT_EQ(n.T(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(n.T(0.0f), 0.25f);
    EXPECT_FLOAT_EQ(n.T(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(n.T(7.0f), 1.0f) << "clamped";
    const waterfall::Normalisation flat = waterfall::NormalisationOf(true, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(flat.T(2.0f), 0.5f);
    const waterfall::Normalisation unseen = waterfall::NormalisationOf(false, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(unseen.T(0.5f), 0.5f) << "offset 0, scale 1";
}

void ExpectRotation(const Rotation& r, float angle, float x, float y, float z)
{
    EXPECT_NEAR(r.angle, angle, 0.01f);
    EXPECT_NEAR(r.x, x, 0.001f);
    EXPECT_NEAR(r.y, y, 0.001f);
    EXPECT_NEAR(r.z, z, 0.001f);
}

TEST(WaterfallRotation, ComposesIncrementAfterRotation)
{
    const Rotation initial;
    // 30 degrees about x, then 18 about y: cos 24.44 = cos 15 cos 9, worked as quaternions by hand.
    ExpectRotation(waterfall::Compose(initial, {18.0f, 0.0f, 1.0f, 0.0f}), 34.88f, 0.853f, 0.504f, -0.135f);
    ExpectRotation(waterfall::Compose(initial, {-3.6f, 1.0f, 0.0f, 0.0f}), 26.4f, 1.0f, 0.0f, 0.0f);
    // Turning back to nothing is 0 degrees about x, never NaN.
    ExpectRotation(waterfall::Compose(initial, {-30.0f, 1.0f, 0.0f, 0.0f}), 0.0f, 1.0f, 0.0f, 0.0f);
    ExpectRotation(waterfall::Compose({180.0f, 1.0f, 0.0f, 0.0f}, {180.0f, 1.0f, 0.0f, 0.0f}), 0.0f, 1.0f, 0.0f, 0.0f);
}

TEST(WaterfallRotation, ParallelOrZeroVectorsGiveNoIncrement)
{
    Rotation increment{7.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(waterfall::Increment({1.0f, 2.0f, 3.0f}, {2.0f, 4.0f, 6.0f}, increment));
    EXPECT_FALSE(waterfall::Increment({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, increment));
    ASSERT_TRUE(waterfall::Increment({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, increment));
    ExpectRotation(increment, 90.0f, 0.0f, 0.0f, 1.0f);
}

class WaterfallViewTest : public viewtest::ViewTest<OpenGLView> {
protected:
    void SetUp() override
    {
        // The renderer's worker threads end in its own exit handler, racing the leak check's thread scan;
        // these small pictures render on the calling thread instead.
        setenv("LP_NUM_THREADS", "0", 1);
        viewtest::ViewTest<OpenGLView>::SetUp();
    }
    void TearDown() override
    {
        platform::RecordGlCalls(false);
        OpenGLView::failContextCreation = false;
        viewtest::ViewTest<OpenGLView>::TearDown();
        EXPECT_EQ(platform::LiveGlContextCount(), 0u);
    }
    // The calls of one repaint of the view.
    std::vector<platform::GlCall> Frame(OpenGLView& v)
    {
        platform::RecordGlCalls(true);
        v.Invalidate(false);
        v.UpdateWindow();
        platform::RecordGlCalls(false);
        return platform::RecordedGlCalls();
    }
};

size_t Count(const std::vector<platform::GlCall>& calls, const char* name)
{
    size_t n = 0;
    for (const platform::GlCall& call : calls)
        n += call.name == name ? 1 : 0;
    return n;
}

TEST_F(WaterfallViewTest, OneStripJoinsEachPairOfRows)
{
    ECGDoc& doc = Analysed({30.0});
    OpenGLView& v = Show(&doc);
    const BeatAnalyser& analyser = doc.Analyser();
    const size_t n = analyser.AverageCount();
    ASSERT_GT(n, 3u);
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(analyser.GetAverage(i).state, AveragedBeat::Analysed);
    const std::vector<platform::GlCall> calls = Frame(v);
    EXPECT_EQ(Count(calls, "glBegin"), n - 1);
    const size_t samples = analyser.GetAverage(0).waveform.size();
    EXPECT_EQ(Count(calls, "glVertex3f"), (n - 1) * 2 * samples);

    // The first strip: x from -1 in steps of 2/s, z of rows 0 and 1.
    size_t vertex = 0;
    const float m = 2.0f / static_cast<float>(n);
    for (const platform::GlCall& call : calls) {
        if (call.name != "glVertex3f")
            continue;
        const size_t i = vertex / 2;
        EXPECT_NEAR(call.args[0], static_cast<float>(i) * 2.0f / static_cast<float>(samples) - 1.0f, 1e-6);
        EXPECT_NEAR(call.args[2], vertex % 2 == 0 ? -1.0f : m - 1.0f, 1e-6);
        EXPECT_GE(call.args[1], -0.5);
        EXPECT_LE(call.args[1], 0.5);
        if (++vertex == 2 * samples)
            break;
    }
    EXPECT_FALSE(::IsWindowVisible(v.label->GetHandle()));
}

// The vertices of strip number strip (0-based) in the calls of a frame.
std::vector<platform::GlCall> StripVertices(const std::vector<platform::GlCall>& calls, size_t strip)
{
    std::vector<platform::GlCall> vertices;
    size_t begun = 0;
    bool inside = false;
    for (const platform::GlCall& call : calls) {
        if (call.name == "glBegin")
            inside = begun++ == strip;
        else if (call.name == "glEnd")
            inside = false;
        else if (inside && call.name == "glVertex3f")
            vertices.push_back(call);
    }
    return vertices;
}

TEST_F(WaterfallViewTest, UnanalysedRowsStartNoStripAndRowsOfAnotherBlockAreNotJoined)
{
    // The open average of the first block stays open when the second block starts.
    ECGDoc& doc = Analysed({8.0, 8.0});
    OpenGLView& v = Show(&doc);
    const BeatAnalyser& analyser = doc.Analyser();
    const size_t n = static_cast<size_t>(v.FrameCount());
    const std::vector<platform::GlCall> calls = Frame(v);
    size_t strip = 0;
    bool sawUnanalysed = false, sawFlat = false;
    for (size_t u = 0; u + 1 < n; ++u) {
        const AveragedBeat& a = analyser.GetAverage(u);
        const AveragedBeat& b = analyser.GetAverage(u + 1);
        if (a.state != AveragedBeat::Analysed) {
            sawUnanalysed = true;
            continue;
        }
        const bool joined = b.state == AveragedBeat::Analysed && b.block == a.block;
        const std::vector<platform::GlCall> vertices = StripVertices(calls, strip++);
        ASSERT_EQ(vertices.size(), 2 * a.waveform.size()) << u;
        bool flat = true;
        for (size_t i = 0; i + 1 < vertices.size(); i += 2)
            flat = flat && vertices[i].args[1] == vertices[i + 1].args[1];
        EXPECT_EQ(flat, !joined) << u;
        sawFlat = sawFlat || flat;
    }
    EXPECT_EQ(Count(calls, "glBegin"), strip);
    EXPECT_TRUE(sawUnanalysed || sawFlat) << "the block boundary shows in the rows";
}

// One hand-made average: its block, the value of every sample, and how its group closed.
struct Row {
    enum Kind { Analysed, Empty, Open };
    int32_t block = 0;
    float value = 0.0f;
    Kind kind = Analysed;
};

// The analysed document's averages replaced by one per row, each from a single beat whose window holds
// `samples` copies of the row's value: a good beat closes a group of one, a rejected beat one without a
// good beat, and an open row waits for a second beat that never comes.
void ReplaceAverages(ECGDoc& doc, const std::vector<Row>& rows, size_t samples)
{
    BeatAnalyser& analyser = doc.Analyser();
    analyser.ClearAverages();
    for (size_t i = 0; i < rows.size(); ++i) {
        BeatMetrics beat;
        beat.id = static_cast<int32_t>(i);
        beat.block = rows[i].block;
        beat.position = 100.0 + static_cast<double>(i);
        beat.rr = 0.8;
        beat.beatClass = rows[i].kind == Row::Empty ? BeatMetrics::RejectedActivityNoise : BeatMetrics::Good;
        const std::vector<float> window(samples, rows[i].value);
        analyser.AddBeat(beat, rows[i].kind == Row::Open ? 2 : 1, AveragingMode::ByBeats, window, 10.0);
    }
}

// Each strip as the z and the height of its first and its second row (all samples of a row are equal).
struct StripCase {
    float zA, zB, yA, yB;
};
struct RowsCase {
    const char* name;
    std::vector<Row> rows;
    std::vector<StripCase> strips;
};

class WaterfallRowsTest : public WaterfallViewTest, public testing::WithParamInterface<RowsCase> {};

TEST_P(WaterfallRowsTest, GiveTheirStrips)
{
    const RowsCase& c = GetParam();
    ECGDoc& doc = Analysed({4.0, 4.0});
    const size_t samples = 16;
    ReplaceAverages(doc, c.rows, samples);
    OpenGLView& v = Show(&doc);
    const std::vector<platform::GlCall> calls = Frame(v);
    ASSERT_EQ(Count(calls, "glBegin"), c.strips.size());
    for (size_t s = 0; s < c.strips.size(); ++s) {
        SCOPED_TRACE(s);
        const StripCase& e = c.strips[s];
        const std::vector<platform::GlCall> vertices = StripVertices(calls, s);
        ASSERT_EQ(vertices.size(), 2 * samples);
        for (size_t i = 0; i < samples; ++i) {
            const std::vector<double>& a = vertices[2 * i].args;
            const std::vector<double>& b = vertices[2 * i + 1].args;
            const double x = static_cast<double>(i) * 2.0 / static_cast<double>(samples) - 1.0;
            EXPECT_NEAR(a[0], x, 1e-6);
            EXPECT_NEAR(b[0], x, 1e-6);
            EXPECT_NEAR(a[1], e.yA, 1e-6);
            EXPECT_NEAR(b[1], e.yB, 1e-6);
            EXPECT_NEAR(a[2], e.zA, 1e-6);
            EXPECT_NEAR(b[2], e.zB, 1e-6);
        }
    }
    EXPECT_FALSE(::IsWindowVisible(v.label->GetHandle()));
}

// Values 1 and 3 are the extremes of the closed rows: heights -0.5 and 0.5; flat data sits at t = 0.5,
// height 0. Rows stand 2 / n apart in z from -1.
const float third = 1.0f / 3.0f;
INSTANTIATE_TEST_SUITE_P(
    HandMade, WaterfallRowsTest,
    testing::Values(
        RowsCase{"RowsOfOneBlockAreJoined", {{0, 1.0f}, {0, 3.0f}}, {{-1.0f, 0.0f, -0.5f, 0.5f}}},
        RowsCase{"ARowOfAnotherBlockIsJoinedFlatAtTheFirstOnesHeight",
                 {{0, 1.0f}, {1, 3.0f}},
                 {{-1.0f, 0.0f, -0.5f, -0.5f}}},
        RowsCase{"AnUnanalysedRowStartsNoStripAndTheOneBeforeItIsFlat",
                 {{0, 1.0f}, {0, 0.0f, Row::Empty}, {0, 3.0f}},
                 {{-1.0f, -third, -0.5f, -0.5f}}},
        RowsCase{"AnOpenLastRowIsNotDrawn", {{0, 1.0f}, {0, 3.0f}, {0, 9.0f, Row::Open}}, {{-1.0f, 0.0f, -0.5f, 0.5f}}},
        RowsCase{"OneRowSpansTheWholeDepthAtTheMiddleHeight", {{0, 2.0f}}, {{-1.0f, 1.0f, 0.0f, 0.0f}}},
        RowsCase{"OneRowAndAnOpenOneThatIsNeitherDrawnNorScaled",
                 {{0, 1.0f}, {0, 3.0f, Row::Open}},
                 {{-1.0f, 1.0f, 0.0f, 0.0f}}},
        RowsCase{"FlatRowsSitInTheMiddle",
                 {{0, 2.0f}, {0, 2.0f}, {0, 2.0f}},
                 {{-1.0f, -third, 0.0f, 0.0f}, {-third, third, 0.0f, 0.0f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaterfallViewTest, BeyondTwoThousandAveragesEveryKthStartsAStrip)
{
    // n = 4001: k = 2.0005f and rows 2 / n apart. u adds k in single precision up to 3998.978, the 2000th
    // value below n - k = 3998.9995 (exact multiples would stop at the 1999th, 1998 x k = 3996.999); row A is
    // floor(u), row B floor(u + k), at most the last average.
    const size_t n = 4001;
    std::vector<Row> rows(n);
    for (size_t i = 0; i < n; ++i)
        rows[i].value = static_cast<float>(i); // t = i / 4000: each row's height names it
    ECGDoc& doc = Analysed({4.0});
    const size_t samples = 4;
    ReplaceAverages(doc, rows, samples);
    OpenGLView& v = Show(&doc);
    ASSERT_EQ(v.FrameCount(), 4001);
    const std::vector<platform::GlCall> calls = Frame(v);
    ASSERT_EQ(Count(calls, "glBegin"), 2000u);
    ASSERT_EQ(Count(calls, "glVertex3f"), 2000u * 2 * samples);

    // The rows each strip joins, read back from its heights: later strips start at later rows and each
    // joins the row 2 or 3 further on.
    const auto rowOf = [](double height) { return static_cast<long>(std::lround((height + 0.5) * 4000.0)); };
    std::vector<std::vector<platform::GlCall>> strips;
    for (const platform::GlCall& call : calls) {
        if (call.name == "glBegin")
            strips.emplace_back();
        else if (call.name == "glVertex3f")
            strips.back().push_back(call);
    }
    long previous = -1;
    for (size_t s = 0; s < 2000; ++s) {
        const std::vector<platform::GlCall>& vertices = strips[s];
        ASSERT_EQ(vertices.size(), 2 * samples);
        const long a = rowOf(vertices[0].args[1]);
        const long b = rowOf(vertices[1].args[1]);
        ASSERT_GT(a, previous) << s;
        ASSERT_TRUE(b - a == 2 || b - a == 3) << s << ": " << a << " to " << b;
        previous = a;
        if (s == 0) {
            EXPECT_EQ(a, 0);
            EXPECT_EQ(b, 2);
            EXPECT_NEAR(vertices[0].args[2], -1.0, 1e-6);
            EXPECT_NEAR(vertices[1].args[2], 2.0005 * 2.0 / 4001.0 - 1.0, 1e-5);
        }
        if (s == 1999) {
            EXPECT_EQ(a, 3998);
            EXPECT_EQ(b, 4000);
            EXPECT_NEAR(vertices[1].args[2], 4000.9785 * 2.0 / 4001.0 - 1.0, 1e-5);
        }
    }
}

TEST_F(WaterfallViewTest, ThreeFlatRowsShowOneFlatQuad)
{
    // Rows at z = -1, -1/3 (and 1/3, the last strip's far side), height 0, in (0.5, 1, 0.5). Worked by hand
    // for the default view: rotated 30 degrees about x a point (x, 0, z) goes to y = -z / 2 and
    // z = 0.866 z - 3.3 after the camera; gluPerspective(45) scales by 1 / tan 22.5 = 2.41421 over the
    // depth, and the 800 x 600 viewport maps -1 .. 1 onto the pixels. Row z = -1 (depth 4.166) lies at
    // y 213.1, x 168.2 .. 630.1; row z = 1/3 (depth 3.011) at y 340.1, x 79.3 .. 718.3 (x runs to
    // 1 - 2/274).
    ECGDoc& doc = Analysed({4.0});
    ReplaceAverages(doc, {{0, 0.25f}, {0, 0.25f}, {0, 0.25f}}, 274);
    OpenGLView& v = Show(&doc);
    v.UpdateWindow();
    const HWND window = v.GetHandle();
    const auto quad = [](COLORREF c) {
        return std::abs(GetRValue(c) - 128) <= 2 && GetGValue(c) >= 253 && std::abs(GetBValue(c) - 128) <= 2;
    };
    // The quad's left and right edges at row y: straight lines through the corners.
    const auto leftAt = [](double y) { return 168.2 + (79.3 - 168.2) * (y - 213.1) / (340.1 - 213.1); };
    const auto rightAt = [](double y) { return 630.1 + (718.3 - 630.1) * (y - 213.1) / (340.1 - 213.1); };
    const struct {
        int x, y;
    } corners[] = {{168, 213}, {630, 213}, {79, 340}, {718, 340}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(testing::Message() << corner.x << ", " << corner.y);
        // Three pixels inside, towards the middle, and three outside, away from it.
        const int dx = corner.x < 400 ? 3 : -3;
        const int dy = corner.y < 300 ? 3 : -3;
        EXPECT_TRUE(quad(platform::PixelAt(window, corner.x + dx, corner.y + dy)));
        EXPECT_EQ(platform::PixelAt(window, corner.x - dx, corner.y - dy), RGB(255, 255, 255));
    }
    EXPECT_TRUE(quad(platform::PixelAt(window, 400, 300)));

    // Every pixel: the quad's colour well inside it, white well outside it, but for the Reset button.
    size_t inside = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (x >= 740 && y >= 577)
                continue;
            const bool within = y > 213.1 + 2 && y < 340.1 - 2 && x > leftAt(y) + 2 && x < rightAt(y) - 2;
            const bool beyond = y < 213.1 - 2 || y > 340.1 + 2 || x < leftAt(y) - 2 || x > rightAt(y) + 2;
            const COLORREF c = platform::PixelAt(window, x, y);
            if (within) {
                ASSERT_TRUE(quad(c)) << x << ", " << y << ": " << std::hex << c;
                ++inside;
            } else if (beyond) {
                ASSERT_EQ(c, RGB(255, 255, 255)) << x << ", " << y;
            }
        }
    EXPECT_GT(inside, 60000u);
}

// Whether the view shows the flat quad of three flat rows in its default view at 800 x 600: its middle
// and the hand-worked corners (three pixels inside green, three outside white).
testing::AssertionResult ShowsTheFlatQuad(HWND window)
{
    const auto quad = [](COLORREF c) {
        return std::abs(GetRValue(c) - 128) <= 2 && GetGValue(c) >= 253 && std::abs(GetBValue(c) - 128) <= 2;
    };
    const struct {
        int x, y;
    } inside[] = {{400, 300}, {400, 288}, {171, 216}, {627, 216}, {82, 337}, {715, 337}},
      outside[] = {{165, 210}, {633, 210}, {76, 343}, {721, 343}};
    for (const auto& p : inside)
        if (const COLORREF c = platform::PixelAt(window, p.x, p.y); !quad(c))
            return testing::AssertionFailure() << p.x << ", " << p.y << " is " << std::hex << c;
    for (const auto& p : outside)
        if (const COLORREF c = platform::PixelAt(window, p.x, p.y); c != RGB(255, 255, 255))
            return testing::AssertionFailure() << p.x << ", " << p.y << " is " << std::hex << c;
    return testing::AssertionSuccess();
}

TEST_F(WaterfallViewTest, FramesReachWhatTheViewGainsAfterItsFirstPaint)
{
    // The label hidden once data arrives, and the view grown from 400 x 300: the next frames cover both.
    ECGDoc& doc = Analysed({4.0});
    doc.Analyser().ClearAverages();
    OpenGLView& v = Show(&doc, 400, 300);
    v.UpdateWindow();
    ASSERT_TRUE(::IsWindowVisible(v.label->GetHandle()));
    ReplaceAverages(doc, {{0, 0.25f}, {0, 0.25f}, {0, 0.25f}}, 274);
    frame.SetWindowPos(nullptr, 0, 0, 840, 660, SWP_NOMOVE | SWP_NOZORDER);
    v.SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
    v.Invalidate(true);
    v.UpdateWindow();
    EXPECT_FALSE(::IsWindowVisible(v.label->GetHandle()));
    EXPECT_TRUE(ShowsTheFlatQuad(v.GetHandle()));
    EXPECT_EQ(platform::PixelAt(v.GetHandle(), 700, 500), RGB(255, 255, 255));
}

TEST_F(WaterfallViewTest, Record100GivesOneStripPerPairOfItsAverages)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Open(std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100.hea"))));
    Notify(0x80000000u, {3, 3});
    doc.RunAnalysis(true);
    const BeatAnalyser& analyser = doc.Analyser();
    OpenGLView& v = Show(&doc);
    // 567 analysed averages, as `cardivue analyse` gives, and the last group still open (fewer than four
    // beats at the recording's end): 567 rows. 274 samples each at 360 Hz (129 before R, 145 from it).
    ASSERT_EQ(analyser.AverageCount(), 568u);
    EXPECT_EQ(analyser.Averages().back().state, AveragedBeat::Open);
    EXPECT_EQ(v.FrameCount(), 567);
    const size_t s = 274;
    float smallest = INFINITY, largest = -INFINITY;
    for (size_t u = 0; u < 567; ++u) {
        const AveragedBeat& a = analyser.GetAverage(u);
        ASSERT_EQ(a.state, AveragedBeat::Analysed);
        ASSERT_EQ(a.waveform.size(), s);
        ASSERT_EQ(a.block, 0);
        for (float sample : a.waveform) {
            smallest = std::min(smallest, sample);
            largest = std::max(largest, sample);
        }
    }
    const std::vector<platform::GlCall> calls = Frame(v);
    ASSERT_EQ(Count(calls, "glBegin"), 566u);
    ASSERT_EQ(Count(calls, "glVertex3f"), 566u * 2 * s);

    // Strip u: vertex pairs (x, height of row u, z of row u), (x, height of row u + 1, z of row u + 1),
    // each after its colour.
    const auto t = [&](float sample) { return (static_cast<double>(sample) - smallest) / (largest - smallest); };
    size_t strip = 0, vertex = 0;
    std::vector<double> colour;
    for (const platform::GlCall& call : calls) {
        if (call.name == "glBegin") {
            vertex = 0;
        } else if (call.name == "glEnd") {
            ASSERT_EQ(vertex, 2 * s) << strip;
            ++strip;
        } else if (call.name == "glColor3f") {
            colour = call.args;
        } else if (call.name == "glVertex3f") {
            const size_t row = strip + vertex % 2;
            const size_t i = vertex / 2;
            const double expectedT = t(analyser.GetAverage(row).waveform[i]);
            const double x = static_cast<double>(i) * 2.0 / 274.0 - 1.0;
            ASSERT_NEAR(call.args[0], x, 1e-6) << strip << " " << vertex;
            ASSERT_NEAR(call.args[1], expectedT - 0.5, 1e-5) << strip << " " << vertex;
            ASSERT_NEAR(call.args[2], 2.0 * static_cast<double>(row) / 567.0 - 1.0, 1e-5) << strip << " " << vertex;
            const waterfall::Colour c = waterfall::ColourMap(static_cast<float>(expectedT));
            ASSERT_EQ(colour.size(), 3u);
            ASSERT_NEAR(colour[0], c.red, 1e-4) << strip << " " << vertex;
            ASSERT_NEAR(colour[1], c.green, 1e-4) << strip << " " << vertex;
            ASSERT_NEAR(colour[2], c.blue, 1e-4) << strip << " " << vertex;
            ++vertex;
        }
    }
    EXPECT_EQ(strip, 566u);
    // The last pair of the first strip stands at x = 1 - 2/274.
    const std::vector<platform::GlCall> first = StripVertices(calls, 0);
    EXPECT_NEAR(first.back().args[0], 1.0 - 2.0 / 274.0, 1e-6);
    EXPECT_NEAR(first.front().args[0], -1.0, 1e-6);
}

TEST_F(WaterfallViewTest, AnUnanalysedDocumentShowsTheCentredLabel)
{
    ECGDoc& doc = Open(doctest::GeneratedRecording({12.0}));
    OpenGLView& v = Show(&doc);
    EXPECT_EQ(Count(Frame(v), "glBegin"), 0u);
    EXPECT_TRUE(::IsWindowVisible(v.label->GetHandle()));
    RECT label{};
    ::GetWindowRect(v.label->GetHandle(), &label);
    ::MapWindowPoints(nullptr, v.GetHandle(), reinterpret_cast<POINT*>(&label), 2);
    EXPECT_NEAR((label.left + label.right) / 2, 400, 1);
    EXPECT_EQ(label.top, 300 - 24);
    EXPECT_EQ(label.bottom, 300);
    EXPECT_GE(label.right - label.left, 160);

    // The text's dark pixels: all of it on one line inside the label, centred on the view; the rest of the
    // view white but for the label's face and the Reset button.
    int left = 800, right = -1, top = 600, bottom = -1;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const COLORREF c = platform::PixelAt(v.GetHandle(), x, y);
            if (x >= 740 && y >= 577)
                continue;
            if (GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            } else if (x < label.left || x >= label.right || y < label.top || y >= label.bottom) {
                ASSERT_EQ(c, RGB(255, 255, 255)) << x << ", " << y;
            }
        }
    ASSERT_GE(right, left);
    EXPECT_GE(left, label.left);
    EXPECT_LT(right, label.right);
    EXPECT_GE(top, label.top);
    EXPECT_LT(bottom, label.bottom);
    EXPECT_NEAR((left + right) / 2.0, 400.0, 3.0);
    EXPECT_GT(right - left, 120) << "the whole text, not its first words";
}

// The view's client point as a screen point.
POINT Screen(const OpenGLView& v, int x, int y)
{
    POINT p{x, y};
    ::ClientToScreen(v.GetHandle(), &p);
    return p;
}

TEST_F(WaterfallViewTest, WheelKeysAndResetMoveTheCamera)
{
    ECGDoc& doc = Analysed({12.0});
    OpenGLView& v = Show(&doc);
    const struct {
        int delta;
        float zoom;
    } wheel[] = {{120, -3.4f}, {-120, -3.2f}, {119, -3.3f}, {-119, -3.3f}};
    for (const auto& c : wheel) {
        v.zoom = OpenGLView::InitialZoom;
        EXPECT_TRUE(v.EvMouseWheel(0, c.delta, owl::TPoint(0, 0)));
        EXPECT_NEAR(v.zoom, c.zoom, 1e-6) << c.delta;
    }

    // Keys through the injected keyboard: Shift makes the step 18 degrees, Ctrl moves the camera.
    const struct {
        std::vector<UINT> held;
        UINT key;
        float angle, x, y, z, zoom;
    } keys[] = {
        {{VK_SHIFT}, VK_RIGHT, 34.88f, 0.853f, 0.504f, -0.135f, -3.3f},
        {{}, VK_UP, 26.4f, 1.0f, 0.0f, 0.0f, -3.3f},
        {{VK_CONTROL}, VK_UP, 30.0f, 1.0f, 0.0f, 0.0f, -3.2f},
        {{VK_CONTROL, VK_SHIFT}, VK_UP, 30.0f, 1.0f, 0.0f, 0.0f, -3.2f},
    };
    for (const auto& c : keys) {
        SCOPED_TRACE(testing::Message() << c.key << " with " << c.held.size());
        v.CmReset();
        platform::PumpMessages();
        for (UINT held : c.held)
            platform::KeyDown(held);
        platform::PressKey(c.key);
        for (UINT held : c.held)
            platform::KeyUp(held);
        platform::PumpMessages();
        ExpectRotation(v.rotation, c.angle, c.x, c.y, c.z);
        EXPECT_NEAR(v.zoom, c.zoom, 1e-6);
    }

    // A drag from the centre 100 pixels right on an 800 x 600 view: radius 600, start (0, 0, 600),
    // current (100, 0, 591.6), 9.59 degrees about y after 30 about x.
    v.CmReset();
    platform::PumpMessages();
    platform::MouseDown(platform::MouseButton::Left, Screen(v, 400, 300));
    platform::MouseMoveTo(Screen(v, 500, 300));
    platform::PumpMessages();
    ExpectRotation(v.rotation, 31.46f, 0.951f, 0.298f, -0.080f);
    platform::MouseMoveTo(Screen(v, 400, 300));
    platform::PumpMessages();
    ExpectRotation(v.rotation, 30.0f, 1.0f, 0.0f, 0.0f);
    platform::MouseMoveTo(Screen(v, 500, 300));
    platform::MouseUp(platform::MouseButton::Left, Screen(v, 500, 300));
    platform::PumpMessages();
    EXPECT_FALSE(v.dragging);

    // A double click and the Reset button each restore the first view.
    platform::DoubleClick(Screen(v, 200, 200));
    platform::PumpMessages();
    ExpectRotation(v.rotation, 30.0f, 1.0f, 0.0f, 0.0f);
    v.zoom = -5.0f;
    platform::Click(Screen(v, 800 - 30, 600 - 10));
    platform::PumpMessages();
    EXPECT_FLOAT_EQ(v.zoom, -3.3f);
}

TEST_F(WaterfallViewTest, AFailedContextDrawsNothingAndTheNextPaintRetries)
{
    ECGDoc& doc = Analysed({12.0});
    OpenGLView::failContextCreation = true;
    OpenGLView& v = Show(&doc);
    EXPECT_EQ(Count(Frame(v), "glBegin"), 0u);
    EXPECT_FALSE(v.contextReady);
    OpenGLView::failContextCreation = false;
    EXPECT_GT(Count(Frame(v), "glBegin"), 0u);
    EXPECT_TRUE(v.contextReady);
}

// The calls of the view's print or copy picture of rect, recorded on a metafile DC of the screen.
std::vector<std::string> RenderedCalls(OpenGLView& v, const RECT& rect)
{
    const HDC recording = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    v.RenderToDC(recording, recording, rect);
    const HENHMETAFILE metafile = CloseEnhMetaFile(recording);
    std::vector<std::string> calls = platform::DescribeMetafile(metafile);
    DeleteEnhMetaFile(metafile);
    return calls;
}

TEST_F(WaterfallViewTest, PaintsPrintsAndCopiesKeepTheOneWindowDCUntilCleanUp)
{
    ECGDoc& doc = Analysed({12.0});
    OpenGLView& v = Show(&doc);
    v.UpdateWindow();
    const HDC held = v.windowDc;
    ASSERT_NE(held, nullptr) << "the window's DC is held from set-up";
    const size_t dcs = platform::LiveDCCount();
    for (int i = 0; i < 3; ++i) {
        const HDC page = CreateCompatibleDC(nullptr);
        v.RenderToDC(page, nullptr, RECT{0, 0, 1000, 800});
        DeleteDC(page);
        EXPECT_FALSE(v.contextReady);
        EXPECT_GT(Count(Frame(v), "glBegin"), 0u) << "the paint makes the context again on the same format";
        EXPECT_TRUE(v.contextReady);
        EXPECT_EQ(v.windowDc, held);
    }
    EXPECT_EQ(RenderedCalls(v, RECT{0, 0, 500, 400}).size(), 1u) << "a copy onto a recording DC";
    EXPECT_GT(Count(Frame(v), "glBegin"), 0u);
    EXPECT_EQ(platform::LiveDCCount(), dcs);
    // A rectangle too small for an image draws nothing.
    const HDC page = CreateCompatibleDC(nullptr);
    v.RenderToDC(page, nullptr, RECT{0, 0, 2, 2});
    DeleteDC(page);
    EXPECT_EQ(v.windowDc, held);
    // The window's clean-up gives the DC back.
    v.Destroy();
    EXPECT_EQ(v.windowDc, nullptr);
    EXPECT_EQ(platform::LiveDCCount(), dcs - 1);
    EXPECT_EQ(SetPixel(held, 1, 1, RGB(0, 0, 0)), CLR_INVALID) << "the DC is gone";
}

TEST_F(WaterfallViewTest, APrintIsOnePictureOfTwoFifthsTheSizeStretchedOverTheRectangle)
{
    ECGDoc& doc = Analysed({12.0});
    OpenGLView& v = Show(&doc);
    const struct {
        RECT rect;
        const char* call;
    } cases[] = {
        {{0, 0, 1000, 800}, "Blit [0,0,1000,800] from 400x320 rop CC0020"},
        {{10, 20, 1009, 818}, "Blit [10,20,1009,818] from 399x319 rop CC0020"}, // 399.6 and 319.2 truncated
        {{0, 0, 3, 3}, "Blit [0,0,3,3] from 1x1 rop CC0020"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const size_t dcs = platform::LiveDCCount();
        const std::vector<std::string> calls = RenderedCalls(v, c.rect);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].substr(0, std::string(c.call).size()), c.call) << calls[0];
        EXPECT_EQ(platform::LiveDCCount(), dcs);
        EXPECT_GT(Count(Frame(v), "glBegin"), 0u) << "the paint makes the context again";
    }
    // Under a pixel after two fifths: nothing, and no failure.
    EXPECT_TRUE(RenderedCalls(v, RECT{0, 0, 2, 800}).empty());
}

TEST_F(WaterfallViewTest, APrintWithoutAveragesIsTheLabelsText)
{
    ECGDoc& doc = Open(doctest::GeneratedRecording({12.0}));
    OpenGLView& v = Show(&doc);
    const std::vector<std::string> calls = RenderedCalls(v, RECT{0, 0, 1000, 800});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("Text ", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find("\"No Data Analyzed\""), std::string::npos) << calls[0];
    // Centred on the rectangle's middle, standing on it, 24 points high (32 pixels of the screen).
    int left = 0, top = 0, right = 0, bottom = 0, height = 0;
    const size_t face = calls[0].find("font \"");
    ASSERT_NE(face, std::string::npos) << calls[0];
    const size_t faceEnd = calls[0].find('"', face + 6);
    ASSERT_NE(faceEnd, std::string::npos) << calls[0];
    ASSERT_EQ(std::sscanf(calls[0].c_str() + faceEnd + 1, " %d", &height), 1) << calls[0];
    EXPECT_EQ(height, 32);
    const size_t box = calls[0].find("opaque [");
    ASSERT_NE(box, std::string::npos) << calls[0];
    ASSERT_EQ(std::sscanf(calls[0].c_str() + box, "opaque [%d,%d,%d,%d]", &left, &top, &right, &bottom), 4);
    EXPECT_NEAR((left + right) / 2.0, 500.0, 1.0) << calls[0];
    EXPECT_EQ(bottom, 400) << calls[0];
}

// --- While the host samples ---

// The view over a document that analyses while the host samples a recording into an empty one of its
// layout.
class WaterfallOnlineTest : public viewtest::SampledViewTest<WaterfallViewTest> {
protected:
    static bool Invalid(const OpenGLView& v) { return ::GetUpdateRect(v.GetHandle(), nullptr, FALSE) != FALSE; }
};

TEST_F(WaterfallOnlineTest, EveryUpdateDrawsTheClosedAveragesOnly)
{
    const auto source = doctest::GeneratedRecording({60.0});
    ECGDoc& doc = OpenSampling(*source);
    OpenGLView& v = Show(&doc);
    // Batches of a second: an average often closes with a beat of the new group already in.
    hostrec::SamplingOptions options;
    options.updateInterval = 1000;
    hostrec::SamplingSession session(*sampled, source, options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.BeginBlock());
    int updates = 0, withOpen = 0;
    while (session.DeliverBatch()) {
        if (!Invalid(v))
            continue; // no new average in this batch: the document left the view alone
        ++updates;
        const std::deque<AveragedBeat>& averages = doc.Analyser().Averages();
        const bool open = !averages.empty() && averages.back().state == AveragedBeat::Open;
        const size_t closed = averages.size() - (open ? 1 : 0);
        withOpen += open ? 1 : 0;
        for (size_t i = 0; i < closed; ++i)
            ASSERT_EQ(averages[i].state, AveragedBeat::Analysed) << i;
        const std::vector<platform::GlCall> calls = Frame(v);
        ASSERT_EQ(v.FrameCount(), static_cast<int32_t>(closed)) << updates;
        ASSERT_EQ(Count(calls, "glBegin"), closed > 1 ? closed - 1 : closed) << updates;
        ASSERT_EQ(::IsWindowVisible(v.label->GetHandle()) != FALSE, closed == 0) << updates;
        if (closed > 1) {
            // The far row of the last strip is the last closed average: z = 1 - 2 / n.
            const std::vector<platform::GlCall> last = StripVertices(calls, closed - 2);
            EXPECT_NEAR(last.back().args[2], 1.0 - 2.0 / static_cast<double>(closed), 1e-5) << updates;
        }
    }
    session.Stop();
    EXPECT_GT(updates, 10);
    EXPECT_GT(withOpen, 0) << "an open average was left out at some update";
}

TEST_F(WaterfallOnlineTest, ADisplayPausedStatusHoldsTheViewUntilTheNextBlock)
{
    const auto source = doctest::GeneratedRecording({20.0, 20.0});
    ECGDoc& doc = OpenSampling(*source);
    OpenGLView& v = Show(&doc);
    hostrec::SamplingSession session(*sampled, source);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.BeginBlock());
    session.SendStatus(OnlineData::StatusDisplayPaused);
    v.UpdateWindow();
    const size_t before = doc.Analyser().AverageCount();
    while (session.DeliverBatch())
        ASSERT_FALSE(Invalid(v)) << doc.Analyser().AverageCount() << " averages";
    EXPECT_GT(doc.Analyser().AverageCount(), before + 2) << "the averages went on";
    session.EndBlock();
    ASSERT_TRUE(session.BeginBlock());
    bool updated = false;
    while (session.DeliverBatch())
        updated = updated || Invalid(v);
    EXPECT_TRUE(updated) << "the next block updates the view again";
    session.Stop();
}

} // namespace
