// Graph windows over the framework's drag-scale controls, driven by injected mouse input: layout and
// sizes, axis drags, cursor drags, the popup menu and what the window shows.
#include "graph/Annotation.h"
#include "graph/GraphWindow.h"
#include "graph/QueenLines.h"
#include "graph/XYCPlotter.h"
#include "platform/Windows.h"
#include "platform/gdi/Snapshot.h"
#include "platform/win32/Input.h"
#include "platform/win32/Menu.h"
#include "tests/common/MessageLog.h"
#include "tests/graph/HfwHooks.h"
#include "tests/graph/PictureData.h"
#include "tests/graph/QueenLog.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace MGraph1;

// A top-level window at (20, 30) holding a 470 x 270 Graph2DWindow at its origin: axes shown, bounds
// (-100, 100), x data limits (0, 10), domain (0, 10), range (-1, 1). The plot is {65, 5, 465, 205}: 40 px
// per x unit, 100 per y unit.
struct Frame : owl::TWindow {
    // The graph's size is set on its attributes before any window exists, so Create on the frame
    // makes the child at full size.
    Frame() : TWindow(nullptr)
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = 20;
        Attr.Y = 30;
        Attr.W = 470;
        Attr.H = 270;
        graph = new Graph2DWindow(this);
        graph->GetWindowAttr().W = 470;
        graph->GetWindowAttr().H = 270;
    }
    Graph2DWindow* graph;
};

// Each test gets a new frame and a reset input state. g points into the frame and is valid only
// until the frame is reset.
class GraphWindowTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::ResetInputState();
        frame = std::make_unique<Frame>();
        ASSERT_TRUE(frame->Create());
        g = frame->graph;
        g->ShowXAxis(true);
        g->ShowYAxis(true);
        g->SetXBounds(-100, 100);
        g->SetYBounds(-100, 100);
        g->SetXDataLimits(0, 10);
        g->SetDomain(0, 10);
        g->SetRange(-1, 1);
        // Lets waiting messages run out before a test starts to count or compare.
        platform::PumpMessages();
    }
    void TearDown() override
    {
        frame.reset();
        platform::ResetInputState();
        WindowFixture::TearDown();
    }
    // A point of the graph window on the screen.
    static POINT At(int x, int y) { return {20 + x, 30 + y}; }
    std::pair<double, double> Domain() const
    {
        double min = 0, max = 0;
        g->GetDomain(min, max);
        return {min, max};
    }
    RECT ChildRect(HWND child) const
    {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, g->GetHandle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Tick offsets of the x control (pixels from the plot's left edge).
    std::vector<LONG> XTicks() const
    {
        // Asks for the count first, makes a buffer of that size and then uses only the entries
        // reported as written. The queried renderer is a reference of its own and is released
        // here. Needs an x axis that has a control.
        std::vector<LONG> offsets;
        IAxisScaleRenderer* renderer = nullptr;
        g->XScale()->QueryInterface(IID_IAxisScaleRenderer, reinterpret_cast<void**>(&renderer));
        LONG count = 0;
        renderer->GetTickCount(&count);
        std::vector<AxisTickPosition> ticks(static_cast<size_t>(count));
        LONG written = 0;
        renderer->GetTickPositions(count, ticks.data(), &written);
        renderer->Release();
        for (LONG i = 0; i < written; ++i)
            offsets.push_back(ticks[static_cast<size_t>(i)].offset);
        return offsets;
    }
    COLORREF Pixel(int x, int y) const { return platform::PixelAt(g->GetHandle(), x, y); }

    std::unique_ptr<Frame> frame;
    Graph2DWindow* g = nullptr;
};

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(GraphWindowTest, TheDrawerAndTheAxisControlsFillTheWindowInsideTheInsets)
{
    // The window less 5 px on each side. The axes take 60 px below and 60 px at the left, which
    // leaves a plot of 400 x 200 px.
    EXPECT_TRUE(Same(g->rect, {5, 5, 465, 265}));
    ASSERT_NE(g->XAxis()->GetHandle(), nullptr);
    EXPECT_TRUE(Same(ChildRect(g->XAxis()->GetHandle()), {65, 205, 465, 265}));
    EXPECT_TRUE(Same(ChildRect(g->YAxis()->GetHandle()), {5, 5, 65, 205}));
    EXPECT_EQ(g->XScale(), static_cast<IAxisScale*>(g->XAxis()->GetScale()));
    // A size with a zero side is ignored; one the insets would make negative keeps the rectangle.
    SendMessageW(g->GetHandle(), WM_SIZE, 0, MAKELPARAM(0, 100));
    // 9 - 5 - 5 would make the width -1.
    SendMessageW(g->GetHandle(), WM_SIZE, 0, MAKELPARAM(9, 100));
    EXPECT_TRUE(Same(g->rect, {5, 5, 465, 265}));
    // The control drives the domain: SetDomain goes to it, and comes back with its scaling report.
    graphtest::ClearScaleLog();
    g->SetDomain(2, 5);
    EXPECT_EQ(Domain(), std::make_pair(2.0, 5.0));
    const std::string log = graphtest::ScaleLog();
    // The control is given the upper limit first. rfind with position 0 tests only the start of
    // the log, so more lines may follow.
    EXPECT_EQ(log.rfind("100 SetVisibleRange 5 2\n100 notify OnScalingChanged", 0), 0u) << log;
}

TEST_F(GraphWindowTest, ShowsTheSamePictureAsAPrintOfItsDrawer)
{
    auto* series = new YCPlotter;
    series->SetData(new graphtest::Series, 0, true);
    g->AddPlotter(series, true);
    auto* points = new XYCPlotter;
    points->SetData(new graphtest::OnePoint, 0, true);
    g->AddPlotter(points, true);
    g->Invalidate();
    const testfiles::RemovedAtEnd removed(testing::TempDir() + "graph_window.png");
    ASSERT_TRUE(platform::SaveWindowPng(g->GetHandle(), testing::TempDir() + "graph_window.png"));
    // The same facts are checked on the drawer's bitmap, so the window and a print cannot differ
    // in them.
    graphtest::ExpectPictureFacts([&](int x, int y) { return Pixel(x, y); });
}

TEST_F(GraphWindowTest, DraggingTheXAxisScrollsAndZoomsTheDomain)
{
    // Scroll: press in the middle of the x band, 40 px right.
    platform::MouseDown(platform::MouseButton::Left, At(265, 235));
    platform::MouseMoveTo(At(305, 235));
    EXPECT_EQ(g->XUpdateLockCount(), 1) << "held during the drag";
    // Tried while the x lock is held: the domain change has no effect on the result below, while
    // the range change goes through.
    g->SetDomain(3, 4);
    g->SetRange(-2, 2);
    double min = 0, max = 0;
    g->GetRange(min, max);
    EXPECT_EQ(min, -2) << "the range is not locked";
    platform::MouseUp(platform::MouseButton::Left, At(305, 235));
    EXPECT_EQ(g->XUpdateLockCount(), 0);
    // 40 px at 40 px per unit move the content one unit right, so the domain drops from (0, 10) to
    // (-1, 9).
    EXPECT_EQ(Domain(), std::make_pair(-1.0, 9.0));
    EXPECT_EQ(XTicks(), (std::vector<LONG>{0, 40, 80, 120, 160, 200, 240, 280, 320, 360})) << "-1 ... 8";
    // Zoom: from (0, 10), grab 9 at the right and pull it to 4.5 px... to column 245: (0, 20).
    g->SetDomain(0, 10);
    // Column 425 is (425 - 65) / 40 = 9. Pulled to column 245 it lies 180 px from the left edge,
    // which is 20 px per unit, so 400 px show 20 units. The left end stays at 0.
    platform::MouseDown(platform::MouseButton::Left, At(425, 235));
    platform::MouseMoveTo(At(245, 235));
    platform::MouseUp(platform::MouseButton::Left, At(245, 235));
    EXPECT_EQ(Domain(), std::make_pair(0.0, 20.0));
    EXPECT_EQ(XTicks(), (std::vector<LONG>{0, 40, 80, 120, 160, 200, 240, 280, 320, 360})) << "0 ... 18";
    // A double click restores the data limits.
    platform::DoubleClick(At(265, 235));
    // These are the limits from SetXDataLimits, not the wider bounds of -100 and 100.
    EXPECT_EQ(Domain(), std::make_pair(0.0, 10.0));
    // The picture: the x ticks at 65 + 40k, rows 205 to 208; the inset border white.
    const testfiles::RemovedAtEnd removed(testing::TempDir() + "graph_window_zoom.png");
    platform::SaveWindowPng(g->GetHandle(), testing::TempDir() + "graph_window_zoom.png");
    for (int k = 0; k <= 9; ++k)
        EXPECT_EQ(Pixel(65 + 40 * k, 206), RGB(0, 0, 0)) << k;
    for (const POINT p : {POINT{2, 2}, POINT{467, 100}, POINT{200, 267}, POINT{2, 260}})
        EXPECT_EQ(Pixel(p.x, p.y), RGB(255, 255, 255)) << p.x << ',' << p.y;
}

TEST_F(GraphWindowTest, DestroyedInTheMiddleOfAnAxisDragTheWindowHoldsNoLock)
{
    platform::MouseDown(platform::MouseButton::Left, At(265, 235));
    platform::MouseMoveTo(At(305, 235));
    ASSERT_EQ(g->XUpdateLockCount(), 1);
    IAxisScale* control = static_cast<IAxisScale*>(g->XAxis()->GetScale());
    // The extra reference keeps the control alive past its window and the frame, until the Release
    // at the end.
    control->AddRef();
    DestroyWindow(frame->GetHandle());
    platform::PumpMessages();
    // The window is gone but the C++ objects are not, as frame still owns them; so the lock counts
    // can be read.
    EXPECT_EQ(g->XUpdateLockCount(), 0);
    EXPECT_EQ(g->YUpdateLockCount(), 0);
    // Cleared after the window's end, so the search shows that the observer goes when the objects
    // are deleted.
    graphtest::ClearScaleLog();
    frame.reset();
    EXPECT_NE(graphtest::ScaleLog().find("100 RemoveObserver"), std::string::npos);
    control->Release();
}

class CursorDragTest : public GraphWindowTest {
protected:
    void SetUp() override
    {
        GraphWindowTest::SetUp();
        g->queenCursorFeedback = true;
        // Works as a squared distance in pixels: 2 px off gives 4, within reach; 5 px off gives
        // 25, which is not below the limit.
        g->Queens().largestHitDistance = 25;
        g->AddQueenReceiver(&log);
        line = AddLine();
    }
    void TearDown() override
    {
        g->RemoveQueenReceiver(&log);
        GraphWindowTest::TearDown();
    }
    QueenLineV* AddLine()
    {
        // COLORREF keeps red in the low byte, so 0x0000FF is the red the pixel checks look for.
        // 0xDCDCDC is 220 in each channel, the track colour.
        auto* q = new QueenLineV(0x0000FF, 1, 0xDCDCDC);
        g->AddQueen(q, true);
        // x0 is the committed position and x the one that follows the drag; they start equal, as
        // when no drag is on.
        q->x0 = q->x = 5; // column 265
        q->AddReceiver(&log);
        return q;
    }
    WORD Cursor() const { return platform::SystemCursorId(GetCursor()); }

    graphtest::Listener log;
    QueenLineV* line = nullptr;
};

TEST_F(CursorDragTest, TheCursorShowsWhereALineCanBeGrabbed)
{
    platform::MouseMoveTo(At(267, 100));
    EXPECT_EQ(Cursor(), 32644);
    platform::MouseMoveTo(At(270, 100));
    EXPECT_EQ(Cursor(), 32512);
}

TEST_F(CursorDragTest, DraggingALineMovesItByThePointerAndCommitsAtTheRelease)
{
    platform::MouseDown(platform::MouseButton::Left, At(267, 100));
    EXPECT_EQ(GetCapture(), g->GetHandle());
    // The line was gripped 2 px to its right and keeps that distance: pointer column 307 puts it
    // at 305, which is x = (305 - 65) / 40 = 6.
    platform::MouseMoveTo(At(307, 100));
    // Mid-drag: the ghost at the committed column in the track colour, the line at the pointer.
    const testfiles::RemovedAtEnd removed(testing::TempDir() + "graph_window_drag.png");
    platform::SaveWindowPng(g->GetHandle(), testing::TempDir() + "graph_window_drag.png");
    EXPECT_EQ(Pixel(265, 100), RGB(220, 220, 220));
    EXPECT_EQ(Pixel(305, 100), RGB(255, 0, 0));
    platform::MouseUp(platform::MouseButton::Left, At(307, 100));
    EXPECT_EQ(GetCapture(), nullptr);
    // The 5s are x before the drag and the 6s after it; end comes at the release, and done closes
    // the drag.
    EXPECT_EQ(log.log, "begin;changed 1 (5,500)(5,500) (6,500)(6,500);end 1 (6,500)(6,500)(6,500)(6,500);done;");
    EXPECT_EQ(line->x0, 6) << "the grab offset keeps the line at 6, not 6.05";
    platform::PumpMessages();
    for (int row = 5; row <= 204; ++row)
        ASSERT_EQ(Pixel(305, row), RGB(255, 0, 0)) << row;
    EXPECT_NE(Pixel(305, 205), RGB(255, 0, 0));
}

TEST_F(CursorDragTest, ALineDraggedPastThePlotStopsAtItsLastColumn)
{
    platform::MouseDown(platform::MouseButton::Left, At(265, 100));
    platform::MouseMoveTo(At(600, 100));
    platform::MouseUp(platform::MouseButton::Left, At(600, 100));
    // The right edge 465 is outside, so 464 is the last column: (464 - 65) / 40 = 9.975. The
    // domain's end at 10 is not reached by dragging.
    EXPECT_DOUBLE_EQ(line->x0, 9.975) << "column 464";
}

TEST_F(CursorDragTest, ACaptureTakenByAnotherWindowPutsTheLineBack)
{
    platform::MouseDown(platform::MouseButton::Left, At(267, 100));
    platform::MouseMoveTo(At(307, 100));
    log.log.clear();
    const HWND other = Popup({600, 0, 700, 100});
    // Windows tells the old capture owner within this call, so the line can be checked without
    // pumping messages.
    SetCapture(other);
    EXPECT_EQ(line->x, 5);
    // A drag broken off ends with done alone; the line's return to 5 is not logged as a change.
    EXPECT_EQ(log.log, "done;") << "no track end";
    // Frees the mouse so that the release below can reach the graph window again.
    ReleaseCapture();
    platform::MouseUp(platform::MouseButton::Left, At(307, 100));
    EXPECT_EQ(line->x0, 5) << "the next release commits nothing";
    platform::PumpMessages();
    EXPECT_EQ(Pixel(265, 100), RGB(255, 0, 0));
}

// Sets its item's flags before the popup and logs its picks.
struct MenuTarget : MessSys::MessageReceiver {
    bool Receive(const MessSys::Message* m) override
    {
        if (auto* ask = dynamic_cast<const PreDisplayMenuMessage*>(m))
            *ask->state = set;
        else if (dynamic_cast<const OnMenuItemMessage*>(m))
            log += "picked " + std::to_string(m->sourceId) + ";";
        return false;
    }
    MenuItemState set;
    std::string log;
};

TEST_F(GraphWindowTest, ARightClickShowsTheMenuAtThePointer)
{
    MenuTarget a, b, c, d;
    b.set.visible = false;
    c.set.checked = true;
    d.set.enabled = false;
    g->menu.AddItem(11, L"A", &a);
    g->menu.AddSeparator();
    g->menu.AddItem(12, L"B", &b);
    g->menu.AddItem(13, L"C", &c);
    g->menu.AddItem(14, L"D", &d);
    std::vector<platform::PopupMenuRequest> shown;
    UINT answer = 103;
    platform::ScopedPopupMenuResponder responder([&](const platform::PopupMenuRequest& r) {
        shown.push_back(r);
        return answer;
    });
    platform::Click(At(100, 50), platform::MouseButton::Right);
    EXPECT_TRUE(shown.empty()) << "the menu is not enabled";
    g->menuEnabled = true;
    platform::ResetInputState(); // no double click
    platform::Click(At(100, 50), platform::MouseButton::Right);
    ASSERT_EQ(shown.size(), 1u);
    // Screen coordinates: the frame's origin (20, 30) plus the click at (100, 50).
    EXPECT_EQ(shown[0].point.x, 120);
    EXPECT_EQ(shown[0].point.y, 80);
    ASSERT_EQ(shown[0].items.size(), 4u);
    EXPECT_EQ(shown[0].items[2].id, 103u);
    EXPECT_TRUE(shown[0].items[2].checked);
    EXPECT_TRUE(shown[0].items[3].grayed);
    EXPECT_EQ(a.log + c.log + d.log, "picked 13;");
    answer = 0;
    platform::ResetInputState();
    platform::Click(At(100, 50), platform::MouseButton::Right);
    EXPECT_EQ(c.log, "picked 13;") << "closed: nothing told";
}

struct LeaveCount : MessSys::MessageReceiver {
    bool Receive(const MessSys::Message* m) override
    {
        leaves += dynamic_cast<const MouseLeaveMsg*>(m) != nullptr;
        return false;
    }
    int leaves = 0;
};

TEST_F(GraphWindowTest, LeavingTheWindowIsToldOncePerVisit)
{
    LeaveCount receiver;
    g->AddMouseReceiver(&receiver);
    // The first move in sets mouseTracking and leaving clears it, so a second visit must set it
    // again. The second move inside must not lead to a second report.
    for (int visit = 1; visit <= 2; ++visit) {
        platform::MouseMoveTo(At(100, 100));
        EXPECT_TRUE(g->mouseTracking);
        platform::MouseMoveTo(At(110, 100));
        platform::MouseMoveTo(At(600, 100)); // off the window
        EXPECT_FALSE(g->mouseTracking);
        EXPECT_EQ(receiver.leaves, visit);
    }
    // The receiver is local to the test and must be off the window's list before it ends.
    g->RemoveMouseReceiver(&receiver);
}

// Changes at every move; draws itself directly or asks for a repaint, as set.
struct Hover : Annotation {
    explicit Hover(bool direct) : direct(direct) {}
    // Returning true claims a change, which is what makes the window draw the overlay on a plain
    // mouse move.
    bool OnMouseTrack(int, int, const RECT&, const RECT&) override { return true; }
    bool CanDrawDirect() override { return direct; }
    void BeginRedraw() override { ++repaints; }
    void OnDraw(HDC, HDC, const RECT&, const RECT&) override { ++draws; }
    bool direct;
    int repaints = 0, draws = 0;
};

TEST_F(GraphWindowTest, OverlaysThatCanDrawDirectlyAreDrawnWithoutARepaint)
{
    for (const bool direct : {true, false}) {
        auto* hover = new Hover(direct);
        g->AddOverlay(hover, true);
        platform::PumpMessages();
        // Taken after the pump, so a paint caused by adding the overlay is not counted.
        const int repaints = hover->repaints, draws = hover->draws;
        // A different column in each pass, so the pointer really moves in the second one too.
        platform::MouseMoveTo(At(direct ? 150 : 160, 100));
        EXPECT_EQ(hover->repaints - repaints, direct ? 0 : 1) << direct;
        EXPECT_EQ(hover->draws - draws, 1) << direct;
        // The counts have been read by now; hover is not used after this call, and the next pass
        // starts with no overlay.
        g->ClearOverlays();
    }
}

} // namespace
