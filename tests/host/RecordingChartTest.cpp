// The desktop chart of a recording, headless: where the comments' lines fall, which comment a click
// reports, and how the wheel and keys move the time window.
#include "host/app/RecordingChart.h"

#include "platform/Windows.h"
#include "platform/gdi/Snapshot.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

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

} // namespace
