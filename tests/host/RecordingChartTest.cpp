// The desktop chart of a recording, headless: where the comments' lines fall, which comment a click
// reports, and how the wheel and keys move the time window.
#include "host/app/RecordingChart.h"

#include "platform/Windows.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Text.h"
#include "platform/gdi/Snapshot.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::WindowFixture;

// A text the chart drew: where (the left end of its baseline) and what.
struct Label {
    int x, y;
    std::string text;
};

// The chart's texts as it draws them (WM_PRINTCLIENT into a metafile DC), in the order drawn.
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

// The extent of text in the chart's font, and the font's ascent (from the top of a line to its baseline).
struct Extent {
    int cx, cy, ascent;
};
Extent ExtentOf(const std::string& text)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    const std::wstring wide(text.begin(), text.end());
    GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return {size.cx, size.cy, metrics.tmAscent};
}

// A recording of one block: channels of count samples rising 0 ... 99 and again, sampleInterval apart.
hostrec::Recording Ramps(int channels, int count, double sampleInterval, double startTime = 0)
{
    hostrec::Recording recording;
    hostrec::Block block;
    block.sampleInterval = sampleInterval;
    block.startTime = startTime;
    const wchar_t* titles[] = {L"MLII", L"V5", L"V1"};
    for (int c = 0; c < channels; ++c) {
        hostrec::Channel channel;
        channel.title = titles[c % 3];
        channel.units = L"mV";
        for (int i = 0; i < count; ++i)
            channel.samples.push_back(static_cast<float>(i % 100));
        block.channels.push_back(channel);
    }
    recording.blocks.push_back(block);
    return recording;
}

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

// The chart's texts as it draws them: each band's title and units at its top left, and the time axis's
// labels at their ticks, one a round step apart, increasing left to right.
TEST_F(WindowFixture, ChartBandsShowTheirChannelsTitlesAndTheTimeAxisIncreasesLeftToRight)
{
    const hostrec::Recording recording = Ramps(3, 4000, 0.004, 3595);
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
    std::vector<std::pair<int, std::string>> axis;
    for (const Label& l : drawn)
        if (l.y > 300)
            axis.emplace_back(l.x + ExtentOf(l.text).cx / 2, l.text); // the label's middle
    const std::vector<std::pair<int, std::string>> expected = {
        {127, "00:59:56"}, {252, "00:59:58"}, {377, "01:00:00"}, {502, "01:00:02"}, {627, "01:00:04"}};
    EXPECT_EQ(axis, expected) << "labels in the order drawn, left to right";
}

// The scale's numbers are drawn below a band's title and units only where the band has room for them:
// bands of (196 - 16) / 3 = 60 rows, not of 59. Drawn, they lie inside their band, the upper above the lower
// and below the units.
TEST_F(WindowFixture, ChartScaleLabelsOnlyInBandsTallEnoughForThem)
{
    const hostrec::Recording recording = Ramps(3, 4000, 0.004);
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
            std::vector<int> scale;
            int unitsBottom = 0;
            for (const Label& l : texts) {
                if (l.y < b * band || l.y >= (b + 1) * band)
                    continue;
                if (l.text == "mV")
                    unitsBottom = l.y + metrics.tmDescent;
                else if (l.x != 2)
                    scale.push_back(l.y);
            }
            if (!drawn) {
                EXPECT_TRUE(scale.empty()) << scale.size() << " scale labels in a band of " << band;
                continue;
            }
            ASSERT_EQ(scale.size(), 2u);
            EXPECT_GE(scale[0] - metrics.tmAscent, unitsBottom);
            EXPECT_LT(scale[0], scale[1]);
            EXPECT_LE(scale[1] + metrics.tmDescent, (b + 1) * band);
        }
        DestroyWindow(parent);
    }
}

// Ticks less than a second apart are labelled with tenths, each its own time, and the label of a tick near the
// right edge is moved left to show whole inside the chart. At four samples a column of 1 ms (a 1000 Hz
// recording at the default zoom) and at one a column of 1/360 s (record 100 zoomed in), the ticks are 0.5 s
// apart: 125 and 180 columns.
TEST_F(WindowFixture, ChartTimeLabelsNameTheirOwnTicksAndStayInsideTheChart)
{
    struct Case {
        const char* what;
        double interval;
        int notches; // wheel notches in
        double start;
        int width; // of the chart
        std::vector<std::string> labels;
        int columns; // between ticks
    };
    const Case cases[] = {
        {"1000 Hz", 0.001, 0, 0, 574,
         {"00:00:00.0", "00:00:00.5", "00:00:01.0", "00:00:01.5", "00:00:02.0"}, 125},
        {"360 Hz zoomed in twice, across the hour", 1.0 / 360, 2, 3599.25, 704,
         {"00:59:59.5", "01:00:00.0", "01:00:00.5", "01:00:01.0"}, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const hostrec::Recording recording = Ramps(1, 4000, c.interval, c.start);
        hostrec::CommentStore comments{hostrec::KindRegistry{}};
        const HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, c.width, 116});
        RecordingChart chart(parent, {0, 0, c.width, 116}, recording, comments, {});
        platform::Click(POINT{c.width / 2, 50});
        if (c.notches != 0) {
            platform::Wheel(POINT{c.width / 2, 50}, c.notches);
            platform::PressKey(VK_HOME);
        }
        std::vector<Label> axis;
        for (const Label& l : DrawnTexts(chart.Window()))
            if (l.y > 100)
                axis.push_back(l);
        std::vector<std::string> texts;
        for (const Label& l : axis)
            texts.push_back(l.text);
        EXPECT_EQ(texts, c.labels);
        const double first = std::ceil(c.start / 0.5) * 0.5;
        const int firstColumn = static_cast<int>((first - c.start) / (c.interval * (4 >> c.notches)) + 0.5);
        for (std::size_t i = 0; i < axis.size(); ++i) {
            const int width = ExtentOf(axis[i].text).cx;
            const int tick = 64 + firstColumn + static_cast<int>(i) * c.columns;
            EXPECT_GE(axis[i].x, 0) << axis[i].text;
            EXPECT_LE(axis[i].x + width, c.width) << axis[i].text << " is cut at the right edge";
            if (i + 1 < axis.size())
                EXPECT_EQ(axis[i].x + width / 2, tick) << axis[i].text << " is centred on its tick";
            else
                EXPECT_GT(axis[i].x + width / 2, tick - width) << axis[i].text << " stays near its tick";
        }
        DestroyWindow(parent);
    }
}

// Each number of the amplitude scale is centred on the row of the level it names, in every band: the ramps
// run from 0 to 99, and a band of 100 rows maps 99 to its row 2 and 0 to its row 97.
TEST_F(WindowFixture, ChartAmplitudeNumbersSitAtTheirLevels)
{
    const hostrec::Recording recording = Ramps(3, 4000, 0.004);
    hostrec::CommentStore comments{hostrec::KindRegistry{}};
    const HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 664, 316});
    RecordingChart chart(parent, {0, 0, 664, 316}, recording, comments, {});
    std::vector<int> perBand(3, 0);
    for (const Label& l : DrawnTexts(chart.Window())) {
        if (l.y > 300 || l.text.empty() || (std::isdigit(static_cast<unsigned char>(l.text[0])) == 0 && l.text[0] != '-'))
            continue;
        const double value = std::stod(l.text);
        const Extent extent = ExtentOf(l.text);
        const double middle = l.y - extent.ascent + extent.cy / 2.0;
        const int band = static_cast<int>(middle) / 100;
        const double level = band * 100 + 2 + (99 - value) / 99 * 95;
        EXPECT_NEAR(middle, level, 1.5) << l.text << " in band " << band;
        EXPECT_LT(l.x + extent.cx, 64) << l.text << " stays left of the trace";
        ++perBand[static_cast<std::size_t>(band)];
    }
    EXPECT_EQ(perBand, (std::vector<int>{2, 2, 2}));
}

} // namespace
