// The desktop chart of a recording, headless: where the comments' lines fall, which comment a click
// reports, and how the wheel and keys move the time window.
#include "host/app/RecordingChart.h"

#include "platform/Windows.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/Snapshot.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::WindowFixture;

// One block, one channel of 2000 samples rising by 1 each; comments at samples 100 and 600.
struct ChartFixture : WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        hostrec::Block block;
        block.sampleInterval = 0.001;
        hostrec::Channel channel;
        for (int i = 0; i < 2000; ++i)
            channel.samples.push_back(static_cast<float>(i));
        block.channels.push_back(channel);
        recording.blocks.push_back(block);
        comments.AddUserComment(L"first", -1, 100, 0);
        comments.AddUserComment(L"second", -1, 600, 0);
        parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 264, 100});
    }

    hostrec::Recording recording;
    hostrec::CommentStore comments{hostrec::KindRegistry{}};
    HWND parent = nullptr;
};

TEST_F(ChartFixture, CommentLinesFallOnTheirColumnsAndClicksNearThemReportThem)
{
    std::vector<std::size_t> clicked;
    RecordingChart chart(parent, {0, 0, 264, 100}, recording, comments, [&](std::size_t i) { clicked.push_back(i); });
    platform::PumpMessages();
    // Right of the 64-pixel labels, four samples a pixel: sample 100 in column 25 (x 89), sample 600 in column 150
    // (x 214). The trace runs from the bottom left to the top right, away from the rows checked.
    struct Pixel {
        int x, y;
        COLORREF colour;
    };
    const Pixel pixels[] = {
        {89, 10, RGB(0, 0, 0)}, {90, 10, RGB(255, 255, 255)}, {214, 70, RGB(0, 0, 0)}, {213, 70, RGB(255, 255, 255)},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(platform::PixelAt(chart.Window(), p.x, p.y), p.colour) << p.x << "," << p.y;

    for (int x : {92, 211, 144})
        platform::Click(POINT{x, 50});
    EXPECT_EQ(clicked, (std::vector<std::size_t>{0, 1})); // 144 is near neither
}

TEST_F(ChartFixture, WheelZoomsAboutTheMiddleAndKeysScroll)
{
    RecordingChart chart(parent, {0, 0, 264, 100}, recording, comments, {});
    platform::Click(POINT{80, 50}); // takes the focus
    ASSERT_EQ(chart.SamplesPerPixel(), 4);
    struct Step {
        const char* action;
        int notches; // 0: the key below
        UINT key;
        std::size_t first;
        int perPixel;
    };
    // The trace is 200 columns wide; its middle column 100 shows sample first + 100 * perPixel before and after a zoom.
    const Step steps[] = {
        {"zoom in", 1, 0, 200, 2},        // middle 400
        {"right", 0, VK_RIGHT, 300, 2},   // a quarter of 200 columns
        {"home", 0, VK_HOME, 0, 2},
        {"zoom out", -1, 0, 0, 4},        // middle 200 - 400 stops at the start
        {"end", 0, VK_END, 1200, 4},      // the last 800 samples
        {"left", 0, VK_LEFT, 1000, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        if (step.notches != 0)
            platform::Wheel(POINT{80, 50}, step.notches);
        else
            platform::PressKey(step.key);
        EXPECT_EQ(chart.FirstSample(), step.first);
        EXPECT_EQ(chart.SamplesPerPixel(), step.perPixel);
    }
}

// A spike of a single sample's rise and fall: at four samples a column and at one, the trace is an unbroken
// run of pixels from its foot to its top (each column reaches the last sample of the one before), and the
// second channel's trace stays inside its own band. After the chart grows, nothing of the old picture is left
// where the axis line was.
TEST_F(WindowFixture, ChartSpikesAreUnbrokenClippedToTheirBandAndAResizeRedrawsAll)
{
    hostrec::Recording recording;
    hostrec::Block block;
    block.sampleInterval = 0.004;
    for (int c = 0; c < 2; ++c) {
        hostrec::Channel channel;
        channel.title = c == 0 ? L"MLII" : L"V5";
        for (int i = 0; i < 2000; ++i)
            channel.samples.push_back(i == 101 || i == 102 ? 1000.0f : 0.0f);
        block.channels.push_back(channel);
    }
    recording.blocks.push_back(block);
    hostrec::CommentStore comments{hostrec::KindRegistry{}};
    const HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 264, 216});
    RecordingChart chart(parent, {0, 0, 264, 216}, recording, comments, {});
    platform::PumpMessages();
    // Bands of (216 - 16) / 2 = 100 rows; the trace starts right of the 64-pixel labels.
    auto black = [&](int x, int y) { return platform::PixelAt(chart.Window(), x, y) == RGB(0, 0, 0); };
    auto unbroken = [&](int from, int to, int top, int bottom) {
        int rows = 0;
        for (int y = top; y < bottom; ++y) {
            bool any = false;
            for (int x = from; x <= to; ++x)
                any = any || black(x, y);
            rows += any;
        }
        return rows;
    };
    platform::Click(POINT{150, 50}); // the keys and wheel
    struct Zoom {
        const char* what;
        int notches;
        int column; // of sample 101
    };
    for (const Zoom& z : {Zoom{"four samples a column", 0, 25}, Zoom{"one sample a column", 2, 101}}) {
        if (z.notches != 0) {
            platform::Wheel(POINT{150, 50}, z.notches);
            platform::PressKey(VK_HOME);
        }
        ASSERT_EQ(chart.SamplesPerPixel(), z.notches == 0 ? 4 : 1) << z.what;
        const int x = 64 + z.column;
        for (int band : {0, 1})
            // The scale fills rows 2 ..< 98 of the band: every one of those rows has trace pixels at the spike.
            EXPECT_EQ(unbroken(x - 2, x + 3, band * 100 + 1, band * 100 + 99), 96) << z.what << ", band " << band;
        EXPECT_FALSE(black(x, 100)) << z.what << ": the band's edge row stays clear";
    }
    auto grey = [&](int x, int y) { return platform::PixelAt(chart.Window(), x, y) == RGB(160, 160, 160); };
    EXPECT_TRUE(grey(120, 200)) << "the axis line";
    MoveWindow(parent, 0, 0, 264, 316, TRUE);
    MoveWindow(chart.Window(), 0, 0, 264, 316, TRUE);
    platform::PumpMessages();
    EXPECT_FALSE(grey(120, 200)) << "the old axis line stayed";
    EXPECT_TRUE(grey(120, 300)) << "the new axis line";
}

// The chart's texts as it draws them (WM_PRINTCLIENT into a metafile DC): each band's title and units at its
// top left, and the time axis's labels at their ticks, one a round step apart, increasing left to right.
struct Label {
    int x, y;
    std::string text;
};

// The texts the window draws, with the points they are drawn at.
std::vector<Label> DrawnTexts(HWND window)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    std::vector<Label> found;
    for (const std::string& r : platform::DescribeMetafile(metafile)) {
        if (r.rfind("Text (", 0) != 0)
            continue;
        Label l;
        char comma = 0;
        std::istringstream(r.substr(6)) >> l.x >> comma >> l.y;
        const std::size_t open = r.find('"');
        l.text = r.substr(open + 1, r.find('"', open + 1) - open - 1);
        found.push_back(l);
    }
    DeleteEnhMetaFile(metafile);
    return found;
}

// Three channels in mV of 4000 samples at 250 Hz, rising from low by 1 to low + 99 again and again.
hostrec::Recording ThreeLeads(double startTime, float low)
{
    hostrec::Recording recording;
    hostrec::Block block;
    block.sampleInterval = 0.004;
    block.startTime = startTime;
    for (const wchar_t* title : {L"MLII", L"V5", L"V1"}) {
        hostrec::Channel channel;
        channel.title = title;
        channel.units = L"mV";
        for (int i = 0; i < 4000; ++i)
            channel.samples.push_back(static_cast<float>(i % 100) + low);
        block.channels.push_back(channel);
    }
    recording.blocks.push_back(block);
    return recording;
}

TEST_F(WindowFixture, ChartBandsShowTheirChannelsTitlesAndTheTimeAxisIncreasesLeftToRight)
{
    const hostrec::Recording recording = ThreeLeads(3595, 0);
    hostrec::CommentStore comments{hostrec::KindRegistry{}};
    const HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 664, 316});
    RecordingChart chart(parent, {0, 0, 664, 316}, recording, comments, {});
    const std::vector<Label> drawn = DrawnTexts(chart.Window());
    // Bands of (316 - 16) / 3 = 100 rows; the title in the band's first text row, the units in the next.
    const char* titles[] = {"MLII", "V5", "V1"};
    for (int band = 0; band < 3; ++band) {
        std::vector<std::string> atLeft;
        for (const Label& l : drawn)
            if (l.x == 2 && l.y > band * 100 && l.y < band * 100 + 30)
                atLeft.push_back(l.text);
        EXPECT_EQ(atLeft, (std::vector<std::string>{titles[band], "mV"})) << "band " << band;
    }
    // Four samples of 4 ms a column: 0.016 s; the first round step of at least 80 columns is 2 s (125 columns).
    // The block starts at 3595 s, so the first tick is at 3596 s, 62.5 columns in (x 64 + 63), then every 125.
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    std::vector<std::pair<int, std::string>> axis;
    for (const Label& l : drawn)
        if (l.y > 300) {
            SIZE size{};
            const std::wstring wide(l.text.begin(), l.text.end());
            GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &size);
            axis.emplace_back(l.x + size.cx / 2, l.text); // the label's middle
        }
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    const std::vector<std::pair<int, std::string>> expected = {
        {127, "00:59:56"}, {252, "00:59:58"}, {377, "01:00:00"}, {502, "01:00:02"}, {627, "01:00:04"}};
    EXPECT_EQ(axis, expected) << "labels in the order drawn, left to right";
}

// The scale's ends ("79" and "-20") are drawn below a band's title and units only where the band has room
// for them: bands of (196 - 16) / 3 = 60 rows, not of 59. Drawn, they lie inside their band, the maximum
// above the minimum and below the units.
TEST_F(WindowFixture, ChartScaleLabelsOnlyInBandsTallEnoughForThem)
{
    const hostrec::Recording recording = ThreeLeads(0, -20);
    hostrec::CommentStore comments{hostrec::KindRegistry{}};
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    for (const auto& [height, drawn] : {std::pair{196, true}, std::pair{195, false}}) {
        SCOPED_TRACE(height);
        const int band = (height - 16) / 3;
        const HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 664, height});
        RecordingChart chart(parent, {0, 0, 664, height}, recording, comments, {});
        const std::vector<Label> texts = DrawnTexts(chart.Window());
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE("band " + std::to_string(b));
            // Points are on the base line.
            std::vector<std::pair<std::string, int>> scale;
            int unitsBottom = 0;
            for (const Label& l : texts) {
                if (l.y < b * band || l.y >= (b + 1) * band)
                    continue;
                if (l.text == "mV")
                    unitsBottom = l.y + metrics.tmDescent;
                else if (l.x != 2)
                    scale.emplace_back(l.text, l.y);
            }
            if (!drawn) {
                EXPECT_TRUE(scale.empty()) << scale.size() << " scale labels in a band of " << band;
                continue;
            }
            ASSERT_EQ(scale.size(), 2u);
            EXPECT_EQ(scale[0].first, "79");
            EXPECT_EQ(scale[1].first, "-20");
            EXPECT_GE(scale[0].second - metrics.tmAscent, unitsBottom);
            EXPECT_LT(scale[0].second, scale[1].second);
            EXPECT_LE(scale[1].second + metrics.tmDescent, (b + 1) * band);
        }
    }
}

} // namespace
