// Painting state: update regions, the pump's WM_PAINT, erasing into the top-level surface, scrolling
// pixels, repainting after geometry changes and window shapes.
#include "platform/gdi/ObjectInternal.h"
#include "platform/win32/WindowInternal.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

namespace {

using testing_support::MessageLog;
using testing_support::WindowFixture;

// Adds a paint handler to the usual window, so tests can compare which windows were painted, in
// what order and over which rectangle.
class PaintTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window = Popup({0, 0, 200, 100});
        platform::PumpMessages(); // the first paint
        // The handler below is installed after the first paint, so the list of paints starts
        // empty.
        log.Clear();
        // Paints record what they painted.
        log.On(WM_PAINT, [this](HWND h, UINT, WPARAM, LPARAM) {
            PAINTSTRUCT ps;
            // Fills in rcPaint and empties the update region. The check two lines down must stand
            // between this call and EndPaint to show that it happens here already.
            BeginPaint(h, &ps);
            painted.push_back({h, ps.rcPaint});
            stillInvalid = GetUpdateRect(h, nullptr, FALSE) != FALSE;
            EndPaint(h, &ps);
            return LRESULT{0};
        });
    }
    // GetUpdateRgn writes into an existing region, so an empty one is made first. The result is
    // taken out before that region is deleted.
    platform::Region UpdateOf(HWND h)
    {
        const HRGN r = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(h, r, FALSE);
        platform::Region result = platform::detail::RegionHandles::Find(r)->region;
        DeleteObject(r);
        return result;
    }

    struct Painted {
        HWND window;
        RECT rect;
    };
    HWND window = nullptr;
    std::vector<Painted> painted;
    // Starts as true, so a test that expects false also fails when no paint arrived.
    bool stillInvalid = true;
};

TEST_F(PaintTest, TwoInvalidationsGiveOnePaintAfterThePostedMessages)
{
    PostMessageW(window, WM_USER, 0, 0);
    const RECT a{10, 10, 20, 20};
    const RECT b{30, 5, 40, 15};
    InvalidateRect(window, &a, FALSE);
    PostMessageW(window, WM_USER + 1, 0, 0);
    InvalidateRect(window, &b, FALSE);
    // Both rectangles are invalid before the second message is handled, yet the paint waits for
    // both messages. Its rectangle is the smallest left and top, 10 and 5, and the largest right
    // and bottom, 40 and 20.
    EXPECT_TRUE(platform::PumpMessages());
    EXPECT_EQ(log.Messages(window), (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT}));
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].rect, (RECT{10, 5, 40, 20})) << "the union's bounds";
    EXPECT_FALSE(stillInvalid) << "BeginPaint empties the update region";
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
}

TEST_F(PaintTest, InvalidationReachesChildrenUnlessClipped)
{
    const HWND child = Child(window, {10, 10, 60, 60});
    const HWND clipping = Popup({0, 0, 100, 100}, WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND sheltered = Child(clipping, {10, 10, 60, 60});
    // Uses up the first paints of the new windows, so the lists cleared next hold just the effect
    // of the two invalidations.
    platform::PumpMessages();
    painted.clear();
    log.Clear();
    const RECT part{0, 0, 30, 30};
    InvalidateRect(window, &part, FALSE);
    InvalidateRect(clipping, nullptr, FALSE);
    platform::PumpMessages();
    std::vector<HWND> order;
    for (const Painted& p : painted)
        order.push_back(p.window);
    EXPECT_EQ(order, (std::vector<HWND>{window, child, clipping}))
        << "parents before their children, lower top-level windows first";
    // The invalid part overlaps the child in {10, 10, 30, 30}; less the child's origin of 10, 10
    // that is {0, 0, 20, 20}.
    EXPECT_EQ(painted[1].rect, (RECT{0, 0, 20, 20})) << "the child's part, in its client coordinates";
    EXPECT_EQ(log.Messages(sheltered, {WM_PAINT}), std::vector<UINT>{}) << "WS_CLIPCHILDREN shelters children";
}

TEST_F(PaintTest, ErasingFillsTheClassBackgroundInsideTheVisibleClientArea)
{
    MessageLog::Register(L"TestFaceWindow", 0);
    WNDCLASSW face{};
    face.lpfnWndProc = &MessageLog::Proc;
    // This brush is what erasing fills with; the class has to be registered before the window
    // below is created.
    face.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    face.lpszClassName = L"TestFaceBackground";
    RegisterClassW(&face);
    // 402 - 300 gives a surface 102 pixels wide, at four bytes each a stride of 408. The border
    // takes one pixel per side and leaves a client area of 100.
    const HWND top = Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, {300, 300, 402, 402}, nullptr, 0,
                            L"TestFaceBackground");
    const HWND child = Child(top, {10, 10, 30, 30});
    // Draws nothing itself, so the pixels checked below come from the frame and the erasing that
    // BeginPaint sets off.
    log.On(WM_PAINT, [](HWND h, UINT, WPARAM, LPARAM) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return LRESULT{ps.fErase};
    });
    platform::PumpMessages();
    platform::Surface* surface = platform::detail::SurfaceOf(top);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), 102);
    EXPECT_EQ(surface->Stride(), 408) << "four bytes a pixel, as a Cairo ARGB32 surface";
    const std::uint32_t faceColour = 0xFFD4D0C8;
    EXPECT_EQ(surface->Pixel(1, 1), faceColour) << "client area, past the border";
    EXPECT_EQ(surface->Pixel(0, 0), 0xFF000000u) << "the border is no client area: the frame colour, not the face";
    // The child starts at 10 in the client area, which is 11 on the surface because of the border,
    // and ends at 31, so pixel 15 lies inside it.
    EXPECT_EQ(surface->Pixel(15, 15), 0u) << "the child is clipped out of its parent's erasing";
    EXPECT_EQ(platform::detail::SurfaceOf(child), surface) << "children paint into their top-level surface";
    const auto paints = log.Of(WM_PAINT);
    ASSERT_FALSE(paints.empty());
    // WM_PAINT comes first because it is logged on arrival, and BeginPaint sends the other two
    // while it is being handled.
    EXPECT_EQ(log.Messages(top, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}),
              (std::vector<UINT>{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}))
        << "BeginPaint paints the frame, then erases";
}

TEST_F(PaintTest, ScrollWindowExMovesThePixelsAndInvalidatesOnlyTheUncoveredBand)
{
    platform::Surface* surface = platform::detail::SurfaceOf(window);
    // Each pixel stores its own row number, so after scrolling its value tells which row it came
    // from.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            surface->SetPixel(x, y, static_cast<std::uint32_t>(y));
    const RECT pending{0, 50, 10, 60};
    InvalidateRect(window, &pending, FALSE);

    const HRGN band = CreateRectRgn(0, 0, 0, 0);
    RECT bandRect{};
    // Content moves up by 10: row 0 then shows old row 10 and row 89 shows old row 99, while rows
    // 90 to 99 have nothing to take over.
    EXPECT_EQ(ScrollWindowEx(window, 0, -10, nullptr, nullptr, band, &bandRect, SW_INVALIDATE | SW_ERASE),
              SIMPLEREGION);
    EXPECT_EQ(bandRect, (RECT{0, 90, 200, 100})) << "exactly the 10-pixel band";
    EXPECT_EQ(platform::detail::RegionHandles::Find(band)->region, platform::Region(RECT{0, 90, 200, 100}));
    // The pending rectangle went from rows 50 to 60 up to rows 40 to 50, and the uncovered band is
    // added to it.
    EXPECT_EQ(UpdateOf(window), platform::Region(RECT{0, 40, 10, 50}).Union(platform::Region(RECT{0, 90, 200, 100})))
        << "the pending region moved with the pixels";
    EXPECT_EQ(surface->Pixel(0, 0), 10u);
    EXPECT_EQ(surface->Pixel(123, 89), 99u);
    EXPECT_EQ(surface->Pixel(0, 90), 90u) << "the band keeps its old pixels until painted";

    // Empties the update region, so the check after the second scroll sees that scroll's strip
    // alone.
    ValidateRect(window, nullptr);
    const RECT area{0, 0, 100, 50};
    EXPECT_EQ(ScrollWindowEx(window, 10, 0, &area, nullptr, nullptr, &bandRect, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(bandRect, (RECT{0, 0, 10, 50}));
    EXPECT_EQ(surface->Pixel(10, 0), 10u);
    EXPECT_EQ(surface->Pixel(100, 0), 10u) << "outside the area nothing moves";
    EXPECT_EQ(UpdateOf(window), platform::Region(RECT{0, 0, 10, 50}));
    // The region was only filled by the call and still belongs to the test.
    DeleteObject(band);
}

TEST_F(PaintTest, ScrollChildrenMovesTheChildWindows)
{
    const HWND child = Child(window, {20, 20, 40, 40});
    platform::PumpMessages();
    // The child moves from rows 20 to 40 up to rows 10 to 30. The window stands at the screen's
    // origin, so the screen rectangle read back equals client coordinates.
    ScrollWindowEx(window, 0, -10, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r, (RECT{20, 10, 40, 30}));
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "without SW_INVALIDATE nothing is invalidated";
}

TEST_F(PaintTest, GeometryChangesInvalidateWhatTheyUncoverOrResize)
{
    MessageLog::Register(L"TestRedrawWindow", CS_HREDRAW | CS_VREDRAW);
    const HWND redraw = Create(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, nullptr, 0, L"TestRedrawWindow");
    const HWND child = Child(window, {10, 10, 60, 60});
    platform::PumpMessages();

    // Growing from 200 by 100 to 250 by 120 uncovers a strip of 50 on the right over the full
    // height and one of 20 below the old area.
    SetWindowPos(window, nullptr, 0, 0, 250, 120, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(UpdateOf(window),
              platform::Region(RECT{200, 0, 250, 120}).Union(platform::Region(RECT{0, 100, 200, 120})))
        << "only the grown part";
    // Only the width changes. Without CS_HREDRAW just the strip from 100 to 120 would become
    // invalid.
    SetWindowPos(redraw, nullptr, 0, 0, 120, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(UpdateOf(redraw), platform::Region(RECT{0, 0, 120, 100})) << "CS_HREDRAW: all of it";
    // Pumping between the steps empties the update regions, so each check sees one change.
    platform::PumpMessages();

    // The uncovered area is the child's rectangle in the parent's client coordinates; showing the
    // child again is checked in the child's own, {0, 0, 50, 50}.
    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(UpdateOf(window), platform::Region(RECT{10, 10, 60, 60})) << "the parent repaints what the child hid";
    platform::PumpMessages();
    ShowWindow(child, SW_SHOWNA);
    EXPECT_EQ(UpdateOf(child), platform::Region(RECT{0, 0, 50, 50})) << "a shown window repaints all";
    platform::PumpMessages();
    SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "SWP_NOREDRAW";
}

TEST_F(PaintTest, AWindowRegionShapesHitTesting)
{
    // The shape is relative to the window's corner: two squares of 50 that touch at the centre,
    // leaving the other two quarters outside.
    const HWND shaped = Popup({500, 500, 600, 600});
    HRGN shape = CreateRectRgn(0, 0, 50, 50);
    const HRGN second = CreateRectRgn(50, 50, 100, 100);
    CombineRgn(shape, shape, second, RGN_OR);
    DeleteObject(second);
    // After success the region belongs to the window, and the test must not delete it.
    ASSERT_NE(SetWindowRgn(shaped, shape, TRUE), 0);
    EXPECT_FALSE(DeleteObject(shape)) << "the window owns the region now";
    EXPECT_EQ(WindowFromPoint({525, 525}), shaped);
    EXPECT_EQ(WindowFromPoint({575, 575}), shaped);
    // Less the window's origin of 500 this is 75, 25, which lies in neither square. The fixture's
    // own window ends far from here, so nothing is found.
    EXPECT_EQ(WindowFromPoint({575, 525}), nullptr) << "outside the shape";
    EXPECT_EQ(SendMessageW(shaped, WM_NCHITTEST, 0, MAKELPARAM(575, 525)), HTNOWHERE);
    // A null region removes the shape, and the whole rectangle counts again.
    SetWindowRgn(shaped, nullptr, FALSE);
    EXPECT_EQ(WindowFromPoint({575, 525}), shaped);
}

} // namespace
