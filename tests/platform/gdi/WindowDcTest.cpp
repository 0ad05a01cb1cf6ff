// Window DCs over the top-level surfaces: painting through BeginPaint, GetDC, the end of a window's
// DCs with it, and snapshots.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Snapshot.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Paint.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::WindowFixture;

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

// Each test gets a 100 x 80 popup whose WM_PAINT handler fills with paintColour and counts in
// paints. Since the fills are larger than the window, the DC's clipping alone decides which pixels
// change, and that is what the tests read back.
class WindowDcTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Taken before the window exists, as the level to which TearDown expects the count to
        // return.
        dcs_ = platform::LiveDCCount();
        window = Popup({0, 0, 100, 80});
        // Messages from the window's creation are handled before the paint handler is installed,
        // so they do not count in paints.
        platform::PumpMessages();
        // Paints fill all they are given with the paint colour.
        log.On(WM_PAINT, [this](HWND h, UINT, WPARAM, LPARAM) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            if (clipInPaint)
                clipInPaint(dc);
            HBRUSH brush = CreateSolidBrush(paintColour);
            const RECT all{0, 0, 1000, 1000};
            FillRect(dc, &all, brush);
            // FillRect takes the brush directly without selecting it, so it can be deleted at
            // once.
            DeleteObject(brush);
            EndPaint(h, &ps);
            ++paints;
            return LRESULT{0};
        });
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        // Compared with the count from SetUp and not with zero, so DCs that were alive before the
        // test do not matter.
        EXPECT_EQ(platform::LiveDCCount(), dcs_) << "a DC leaked";
    }
    // Fills the whole client area through a window DC.
    void FillAll(HWND h, COLORREF colour)
    {
        // This draws at once and outside WM_PAINT, so it neither counts in paints nor depends on
        // an update region.
        HDC dc = GetDC(h);
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, 1000, 1000};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(h, dc);
    }

    HWND window = nullptr;
    // The handler reads this when the paint arrives, so set it before pumping messages.
    COLORREF paintColour = kRed;
    std::function<void(HDC)> clipInPaint; // called on the paint's DC before it fills
    int paints = 0;

private:
    std::size_t dcs_ = 0;
};

TEST_F(WindowDcTest, PaintingReachesOnlyTheUpdateRegion)
{
    FillAll(window, kBlue);
    const RECT r{10, 10, 20, 20};
    // The update region covers columns and rows 10 to 19. The handler tries to fill everything, so
    // blue at (20, 15) shows that BeginPaint's clip held it back.
    InvalidateRect(window, &r, FALSE);
    platform::PumpMessages();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(platform::PixelAt(window, 10, 10), kRed);
    EXPECT_EQ(platform::PixelAt(window, 19, 19), kRed);
    EXPECT_EQ(platform::PixelAt(window, 20, 15), kBlue);
    EXPECT_EQ(platform::PixelAt(window, 5, 5), kBlue);
    EXPECT_EQ(platform::PixelAt(window, 100, 5), CLR_INVALID) << "off the surface";
}

TEST_F(WindowDcTest, ChildDCsDrawAtTheChildsPlaceAndStayInside)
{
    HWND child = Child(window, {20, 10, 50, 30});
    platform::PumpMessages();
    FillAll(window, kBlue);
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 20);
    HPEN pen = CreatePen(PS_SOLID, 1, kGreen);
    HGDIOBJ old = SelectObject(dc, pen);
    // The line runs past the child on both sides. In the child's coordinates only columns 0 to 29
    // of row 5 remain, which are columns 20 to 49 of row 15 in the window.
    MoveToEx(dc, -10, 5, nullptr);
    LineTo(dc, 100, 5);
    SelectObject(dc, old);
    DeleteObject(pen);
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    EXPECT_EQ(platform::PixelAt(child, 0, 5), kGreen);
    EXPECT_EQ(platform::PixelAt(window, 20, 15), kGreen);
    EXPECT_EQ(platform::PixelAt(window, 49, 15), kGreen);
    EXPECT_EQ(platform::PixelAt(window, 19, 15), kBlue) << "the child's DC stays in the child";
    EXPECT_EQ(platform::PixelAt(window, 50, 15), kBlue);
}

TEST_F(WindowDcTest, AWindowsDCsEndWithIt)
{
    HWND child = Child(window, {0, 0, 30, 30});
    // Counted after the child is made, so the difference is the two DCs alone.
    const std::size_t before = platform::LiveDCCount();
    HDC kept = GetDC(child); // taken and never released, as a view does for printing
    HDC second = GetDC(child);
    EXPECT_EQ(platform::LiveDCCount(), before + 2);
    // Neither DC is released first: destroying the window has to end both, and each later use of
    // them must fail.
    DestroyWindow(child);
    EXPECT_EQ(platform::LiveDCCount(), before);
    SetLastError(0);
    EXPECT_FALSE(LineTo(kept, 10, 10));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetPixel(second, 1, 1, kRed), CLR_INVALID);
    EXPECT_EQ(ReleaseDC(child, kept), 0);
    EXPECT_EQ(GetDC(child), nullptr) << "no DC for a dead window";
}

TEST_F(WindowDcTest, AKeptDCReachesWhatItsSurfaceHasNow)
{
    HDC dc = GetDC(window);
    EXPECT_EQ(SetPixel(dc, 60, 10, kBlue), kBlue);
    // The DC is kept across both size changes. Column 60 is outside a width of 50 but inside 100,
    // so the same call fails now and works again later.
    SetWindowPos(window, nullptr, 0, 0, 50, 40, SWP_NOZORDER | SWP_NOMOVE);
    platform::PumpMessages();
    EXPECT_EQ(SetPixel(dc, 60, 10, kBlue), CLR_INVALID) << "past the smaller surface";
    EXPECT_EQ(SetPixel(dc, 40, 10, kBlue), kBlue);
    SetWindowPos(window, nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOMOVE);
    platform::PumpMessages();
    EXPECT_EQ(SetPixel(dc, 60, 10, kGreen), kGreen) << "the surface has grown back";
    EXPECT_EQ(platform::PixelAt(window, 60, 10), kGreen);
    ReleaseDC(window, dc);
}

// Fills everything the DC reaches.
void FillThrough(HDC dc, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    // The fill starts far left of and above the DC's origin too, so a DC reaching out of its child
    // on any side would leave a mark.
    const RECT all{-1000, -1000, 1000, 1000};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

TEST_F(WindowDcTest, AKeptDCFollowsItsWindowsPlaceAndSize)
{
    // A child of 30 x 20 at (20, 10), its DC taken there; then the child changes and the kept DC fills
    // all it reaches: the fill covers the child as it is now, and nothing of the parent.
    const struct {
        const char* change;
        RECT now; // the child afterwards, parent client coordinates
    } cases[] = {
        {"moved", {40, 40, 70, 60}},
        {"grown", {20, 10, 90, 70}},
        {"shrunk", {20, 10, 30, 20}},
        {"moved and grown", {5, 30, 95, 75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        HWND child = Child(window, {20, 10, 50, 30});
        // Paints still due have to run now; later they could lay the paint colour over the blue.
        platform::PumpMessages();
        FillAll(window, kBlue);
        HDC dc = GetDC(child);
        // SWP_NOREDRAW keeps the move from causing repaints, so the pixels show only what the two
        // fills left.
        SetWindowPos(child, nullptr, c.now.left, c.now.top, c.now.right - c.now.left, c.now.bottom - c.now.top,
                     SWP_NOZORDER | SWP_NOREDRAW);
        FillThrough(dc, kGreen);
        ReleaseDC(child, dc);
        // The child's first and last pixel; the right and bottom edges are exclusive, hence the -
        // 1.
        for (const POINT p : {POINT{c.now.left, c.now.top}, POINT{c.now.right - 1, c.now.bottom - 1}}) {
            EXPECT_EQ(platform::PixelAt(window, p.x, p.y), kGreen) << p.x << ", " << p.y;
        }
        // One pixel just beyond each edge: left, right, top and bottom.
        for (const POINT p : {POINT{c.now.left - 1, c.now.top}, POINT{c.now.right, c.now.bottom - 1},
                              POINT{c.now.left, c.now.top - 1}, POINT{c.now.right - 1, c.now.bottom}})
            if (p.x >= 0 && p.y >= 0 && p.x < 100 && p.y < 80) {
                EXPECT_EQ(platform::PixelAt(window, p.x, p.y), kBlue) << p.x << ", " << p.y << " is outside";
            }
        // The old place, where the child no longer is, keeps the parent's blue.
        if (c.now.left > 20) {
            // Reached only for "moved", with its left at 40. "grown" and "shrunk" still cover (20,
            // 10), which is green there.
            EXPECT_EQ(platform::PixelAt(window, 20, 10), kBlue);
        }
        DestroyWindow(child);
        platform::PumpMessages();
    }
}

TEST_F(WindowDcTest, AKeptDCLeavesOutWhatCoversItNow)
{
    // The parent clips its children: its kept DC leaves out a child shown after the DC was taken, and
    // reaches the child's place again once it is hidden.
    HWND parent = Popup({0, 0, 100, 80}, WS_VISIBLE | WS_CLIPCHILDREN);
    // With no WS_VISIBLE the child starts hidden, so the first fill through the parent's DC covers
    // its place.
    HWND child = Child(parent, {20, 10, 50, 30}, 0);
    platform::PumpMessages();
    HDC dc = GetDC(parent);
    FillThrough(dc, kBlue);
    ShowWindow(child, SW_SHOWNA);
    FillThrough(dc, kGreen);
    EXPECT_EQ(platform::PixelAt(parent, 10, 5), kGreen);
    // What matters is that the fill did not get here, so any colour but green will do.
    EXPECT_NE(platform::PixelAt(parent, 30, 20), kGreen) << "the shown child is left out";
    ShowWindow(child, SW_HIDE);
    FillThrough(dc, kRed);
    EXPECT_EQ(platform::PixelAt(parent, 30, 20), kRed) << "the hidden child's place is reached again";
    // A sibling shown in front of a child that clips its siblings covers part of it.
    HWND lower = Child(parent, {0, 40, 100, 80}, WS_VISIBLE | WS_CLIPSIBLINGS);
    platform::PumpMessages();
    HDC lowerDc = GetDC(lower);
    HWND cover = Child(parent, {0, 60, 100, 80}, 0);
    // The cover goes in front of lower and takes rows 60 to 80 of the parent, which are rows 20 to
    // 40 of lower. So (5, 25) is covered and (5, 5) is not.
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOREDRAW);
    FillThrough(lowerDc, kGreen);
    EXPECT_EQ(platform::PixelAt(lower, 5, 5), kGreen);
    EXPECT_NE(platform::PixelAt(lower, 5, 25), kGreen) << "under the sibling in front";
    ReleaseDC(lower, lowerDc);
    ReleaseDC(parent, dc);
}

TEST_F(WindowDcTest, AClipSetInsideAClippedAreaDrawsOnlyWhereBothAllow)
{
    // Blue everywhere, then a green fill of all the DC reaches: through a DC of the child at (20, 10)-(50, 30),
    // or in a paint of the update rectangle (10, 10)-(40, 40), each with a clip of its own set first.
    struct Probe {
        int x, y; // the window's client coordinates
        COLORREF colour;
    };
    struct Case {
        const char* what;
        bool inPaint;
        std::function<void(HDC)> clip;
        std::vector<Probe> probes;
    };
    auto region = [](RECT r) {
        // The rectangle is captured by value, as the returned function runs long after this call.
        // SelectClipRgn works with a copy of the region, so the handle can be deleted straight
        // away.
        return [r](HDC dc) {
            HRGN rgn = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            SelectClipRgn(dc, rgn);
            DeleteObject(rgn);
        };
    };
    // First case: the clip (-10, 5)-(20, 100) in the child is (10, 15)-(40, 110) in the window,
    // and within the child (20, 15)-(40, 30) is left. In the third, (30, 0)-(100, 100) meets the
    // update rectangle in (30, 10)-(40, 40). Green probes sit in opposite corners of the remaining
    // area, blue ones around it.
    const Case cases[] = {
        {"a rectangle reaching past the child's left and bottom",
         false,
         [](HDC dc) { IntersectClipRect(dc, -10, 5, 20, 100); },
         {{20, 15, kGreen}, {39, 29, kGreen}, {40, 15, kBlue}, {20, 14, kBlue}, {19, 15, kBlue}, {25, 30, kBlue}}},
        {"a region larger than the child",
         false,
         region({-10, -10, 100, 100}),
         {{20, 10, kGreen}, {49, 29, kGreen}, {19, 10, kBlue}, {50, 29, kBlue}, {20, 30, kBlue}, {20, 9, kBlue}}},
        {"a rectangle over the update rectangle's right part",
         true,
         [](HDC dc) { IntersectClipRect(dc, 30, 0, 100, 100); },
         {{30, 10, kGreen}, {39, 39, kGreen}, {29, 20, kBlue}, {40, 20, kBlue}, {35, 9, kBlue}, {35, 40, kBlue}}},
        {"a region over the update rectangle's upper part",
         true,
         region({0, 0, 100, 25}),
         {{10, 10, kGreen}, {39, 24, kGreen}, {10, 25, kBlue}, {9, 10, kBlue}, {40, 10, kBlue}, {20, 5, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillAll(window, kBlue);
        if (c.inPaint) {
            // The handler picks up the clip and the colour when the paint is delivered, so both
            // are set before the pump.
            clipInPaint = c.clip;
            paintColour = kGreen;
            const RECT update{10, 10, 40, 40};
            InvalidateRect(window, &update, FALSE);
            platform::PumpMessages();
            // Cleared so that later paints run without this clip.
            clipInPaint = nullptr;
        } else {
            HWND child = Child(window, {20, 10, 50, 30});
            platform::PumpMessages();
            FillAll(window, kBlue);
            HDC dc = GetDC(child);
            c.clip(dc);
            FillThrough(dc, kGreen);
            ReleaseDC(child, dc);
            DestroyWindow(child);
        }
        for (const Probe& p : c.probes)
            EXPECT_EQ(platform::PixelAt(window, p.x, p.y), p.colour) << p.x << ", " << p.y;
        // Pumped only after the probes: repaints caused by destroying the child would otherwise
        // change the pixels being checked.
        platform::PumpMessages();
    }
}

TEST_F(WindowDcTest, SaveWindowPngPaintsFirstAndHonoursTheShape)
{
    FillAll(window, kBlue);
    paintColour = kGreen;
    // No messages are pumped after this, so the paint counted below must come from SaveWindowPng
    // itself.
    InvalidateRect(window, nullptr, FALSE);
    // The process id keeps test processes running side by side from writing the same file.
    const std::string path = ::testing::TempDir() + "gdi-window-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(platform::SaveWindowPng(window, path));
    EXPECT_EQ(paints, 1) << "what was invalid was painted";
    EXPECT_EQ(platform::PixelAt(window, 50, 40), kGreen);
    auto header = [&path] {
        std::ifstream in(path, std::ios::binary);
        // A PNG starts with an 8-byte signature and the IHDR chunk: width in bytes 16 to 19,
        // height in 20 to 23, bit depth in 24 and colour type in 25. Sizes are big-endian, so
        // below 256 the last byte holds the whole value.
        std::vector<unsigned char> h(26);
        in.read(reinterpret_cast<char*>(h.data()), 26);
        return h;
    };
    std::vector<unsigned char> plain = header();
    EXPECT_EQ(plain[19], 100) << "width";
    EXPECT_EQ(plain[23], 80) << "height";
    EXPECT_EQ(plain[25], 2) << "RGB without a shape";
    // The system owns the region once SetWindowRgn succeeds, so it is not deleted here.
    SetWindowRgn(window, CreateRoundRectRgn(0, 0, 100, 80, 20, 20), TRUE);
    ASSERT_TRUE(platform::SaveWindowPng(window, path));
    EXPECT_EQ(header()[25], 6) << "RGBA: transparent outside the shape";
    std::remove(path.c_str());
    // The value is no window's handle, so saving has to report failure.
    EXPECT_FALSE(platform::SaveWindowPng(reinterpret_cast<HWND>(0x12345), path));
}

} // namespace
