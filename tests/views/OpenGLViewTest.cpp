// The Waterfall Plot: its colour map, normalisation and rotations worked by hand, the strips it draws
// (read from the GL call log), its picture and its input.
#include "ViewFixture.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gl/Gl.h"
#include "platform/gl/Wgl.h"
#include "platform/win32/Input.h"
#include "platform/win32/VirtualKeys.h"
#include "views/OpenGLView.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using waterfall::Rotation;

TEST(WaterfallColourMap, RunsFromDarkBlueToDarkRed)
{
    const struct {
        float t, red, green, blue;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.5f}, {0.25f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 0.5f},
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

TEST_F(WaterfallViewTest, AnUnanalysedDocumentShowsTheCentredLabel)
{
    ECGDoc& doc = Open(doctest::GeneratedRecording({12.0}));
    OpenGLView& v = Show(&doc);
    EXPECT_EQ(Count(Frame(v), "glBegin"), 0u);
    EXPECT_TRUE(::IsWindowVisible(v.label->GetHandle()));
    RECT label{};
    ::GetWindowRect(v.label->GetHandle(), &label);
    ::MapWindowPoints(nullptr, v.GetHandle(), reinterpret_cast<POINT*>(&label), 2);
    EXPECT_EQ(label.left, 400 - 80);
    EXPECT_EQ(label.top, 300 - 24);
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

TEST_F(WaterfallViewTest, PrintsAndCopiesReuseTheWindowsDC)
{
    ECGDoc& doc = Analysed({12.0});
    OpenGLView& v = Show(&doc);
    v.UpdateWindow();
    const HDC held = v.windowDc;
    ASSERT_NE(held, nullptr);
    const size_t dcs = platform::LiveDCCount();
    for (int i = 0; i < 3; ++i) {
        const HDC page = CreateCompatibleDC(nullptr);
        v.RenderToDC(page, nullptr, RECT{0, 0, 1000, 800});
        DeleteDC(page);
        EXPECT_FALSE(v.contextReady);
        EXPECT_GT(Count(Frame(v), "glBegin"), 0u) << "the paint makes the context again";
        EXPECT_EQ(v.windowDc, held);
    }
    EXPECT_EQ(platform::LiveDCCount(), dcs);
    // A rectangle too small for an image draws nothing.
    const HDC page = CreateCompatibleDC(nullptr);
    v.RenderToDC(page, nullptr, RECT{0, 0, 2, 2});
    DeleteDC(page);
}

} // namespace
