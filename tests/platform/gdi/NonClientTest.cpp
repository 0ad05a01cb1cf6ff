// Non-client parts drawn by the default window procedure: a dialog frame, the caption in the active and
// inactive colours, the window's scroll bars with their thumbs, the size box; and the "ScrollBar"
// control drawn the same way.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Snapshot.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Paint.h"
#include "platform/win32/ScrollBar.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_support::WindowFixture;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kFace = RGB(212, 208, 200);     // 3-D face and light
constexpr COLORREF kShadow = RGB(128, 128, 128);   // 3-D shadow
constexpr COLORREF kDark = RGB(64, 64, 64);        // 3-D dark shadow
constexpr COLORREF kShaft = RGB(234, 232, 228);    // highlight and face averaged
constexpr COLORREF kActive = RGB(10, 36, 106);
constexpr COLORREF kInactive = RGB(128, 128, 128);

// A 200 x 150 window with a caption (a 3-pixel dialog frame, 19 caption rows) and both bars: the client
// area is (3, 22) - (180, 130) of the window, the vertical bar (180, 22) - (197, 130), the horizontal
// bar (3, 130) - (180, 147), the size box (180, 130) - (197, 147).
class NonClientTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window = Create(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_VSCROLL | WS_HSCROLL, {100, 100, 300, 250});
        SetWindowTextW(window, L"Snapshot");
        // Vertical: 0..99, page 20, at 40. Horizontal: 0..9 without a page, at its end.
        SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 40, 0};
        SetScrollInfo(window, SB_VERT, &v, TRUE);
        SCROLLINFO h{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 0, 9, 0};
        SetScrollInfo(window, SB_HORZ, &h, TRUE);
        platform::PumpMessages();
    }
    // A pixel in window coordinates.
    COLORREF At(int x, int y) const { return platform::PixelAt(window, x - 3, y - 22); }

    HWND window = nullptr;
};

TEST_F(NonClientTest, FrameCaptionAndBarsShowAtTheirPlaces)
{
    const std::filesystem::path png = std::filesystem::temp_directory_path() / "cardivue_nonclient.png";
    ASSERT_TRUE(platform::SaveWindowPng(window, png.string()));
    std::filesystem::remove(png);
    // Vertical bar: arrows 17 long, shaft 74, thumb 74 * 20 / 100 = 14 long from 17 + (74 - 14) * 40 / 80
    // = 47, i.e. window rows 69 to 82. Horizontal thumb: 17 long (no page) at the shaft's end, columns
    // 146 to 162.
    struct Probe {
        const char* what;
        int x, y;
        COLORREF colour;
    };
    const Probe probes[] = {
        {"frame outer ring, bottom-right", 199, 149, kDark},
        {"frame inner ring, top-left", 1, 1, kWhite},
        {"frame inner ring, right", 198, 80, kShadow},
        {"frame's face ring", 2, 80, kFace},
        {"caption past its text", 170, 5, GetActiveWindow() == window ? kActive : kInactive},
        {"caption's last row", 170, 21, kFace},
        {"up arrow's tip", 188, 28, kBlack},
        {"above the tip", 188, 27, kFace},
        {"up arrow's base", 184, 32, kBlack},
        {"past the base", 183, 32, kFace},
        {"shaft above the thumb", 188, 68, kShaft},
        {"thumb's top outer row", 188, 69, kFace},
        {"thumb's top inner row", 188, 70, kWhite},
        {"thumb's middle", 188, 75, kFace},
        {"thumb's bottom inner row", 188, 81, kShadow},
        {"thumb's bottom outer row", 188, 82, kDark},
        {"shaft below the thumb", 188, 83, kShaft},
        {"horizontal shaft before the thumb", 145, 138, kShaft},
        {"horizontal thumb's left inner column", 147, 138, kWhite},
        {"horizontal thumb's right outer column", 162, 138, kDark},
        {"horizontal arrow's right edge", 179, 138, kDark},
        {"size box", 188, 138, kFace},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(p.x, p.y), p.colour) << p.what << " at " << p.x << ", " << p.y;
}

TEST_F(NonClientTest, CaptionFollowsActivationAndBarsFollowTheirPosition)
{
    const HWND other = Popup({400, 400, 420, 420});
    SetActiveWindow(other);
    platform::PumpMessages();
    EXPECT_EQ(At(170, 5), kInactive);
    SetActiveWindow(window);
    platform::PumpMessages();
    EXPECT_EQ(At(170, 5), kActive);
    // At 0 the thumb starts right after the arrow: rows 39 to 52.
    SetScrollPos(window, SB_VERT, 0, TRUE);
    platform::PumpMessages();
    EXPECT_EQ(At(188, 40), kWhite);
    EXPECT_EQ(At(188, 70), kShaft);
    // A page covering the range leaves no thumb, and inactive (shadow) arrows.
    SCROLLINFO all{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 100, 0, 0};
    SetScrollInfo(window, SB_VERT, &all, TRUE);
    platform::PumpMessages();
    EXPECT_EQ(At(188, 40), kShaft);
    EXPECT_EQ(At(188, 28), kShadow);
}

TEST_F(NonClientTest, ScrollBarControlPaintsItself)
{
    // 100 x 17 horizontal control; 0..9 at 3: thumb 17 long at 17 + (66 - 17) * 3 / 9 = 33.
    const HWND bar = CreateWindowExW(0, L"ScrollBar", L"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 100, 17, window,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 9, 0, 3, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    platform::PumpMessages();
    EXPECT_EQ(platform::PixelAt(bar, 32, 8), kShaft);
    EXPECT_EQ(platform::PixelAt(bar, 34, 8), kWhite);
    EXPECT_EQ(platform::PixelAt(bar, 49, 8), kDark);
    EXPECT_EQ(platform::PixelAt(bar, 50, 8), kShaft);
    EXPECT_EQ(platform::PixelAt(bar, 16, 8), kDark) << "the left arrow's right edge";
    DestroyWindow(bar);
}

} // namespace
