// The framework's plain axis scale: what it keeps, its pixel map, tick layout, labels and margins.
#include "host/framework/AxisScale.h"
#include "tests/views/DrawnTexts.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr LONG XFlags = 67;
constexpr LONG YFlags = 64;

struct Scale {
    explicit Scale(LONG flags)
    {
        IAxisScale* made = nullptr;
        factory->AddRef();
        EXPECT_EQ(factory->CreateAxisScale(0, 5, flags, &made), S_OK);
        scale = static_cast<PlainAxisScale*>(made);
    }
    ~Scale()
    {
        static_cast<IAxisScale*>(scale)->Release();
        factory->Release();
    }
    // Range (min, max) over a band of length pixels from (10, 20); unit map scale.
    void Lay(double min, double max, LONG length, double unitScale = 1.0)
    {
        const double range[2] = {max, min};
        EXPECT_EQ(scale->SetVisibleRange(range), S_OK);
        const RECT band = scale->State().horizontal ? RECT{10, 20, 10 + length, 80} : RECT{10, 20, 70, 20 + length};
        scale->SetPixelRect(&band);
        const AxisTransform units{unitScale, 0};
        scale->SetUnits(&units, nullptr);
    }
    AxisScaleFactory* factory = new AxisScaleFactory;
    PlainAxisScale* scale = nullptr;
};

TEST(AxisScale, KeepsOnlyRangesWithFiniteEndsInOrder)
{
    Scale x(XFlags);
    const double good[2] = {5, 2};
    EXPECT_EQ(x.scale->SetVisibleRange(good), S_OK);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double refused[][2] = {{nan, 0}, {1, nan}, {inf, 0}, {1, -inf}, {2, 2}, {1, 3}};
    for (const auto& range : refused)
        EXPECT_EQ(x.scale->SetVisibleRange(range), E_INVALIDARG) << range[0] << ' ' << range[1];
    double back[2] = {};
    x.scale->GetVisibleRange(back);
    EXPECT_EQ(back[0], 5);
    EXPECT_EQ(back[1], 2);
}

TEST(AxisScale, ReadyOnceItHasABandAndHiddenWhenMade)
{
    Scale y(YFlags);
    LONG options = -1;
    ASSERT_EQ(y.scale->GetOptions(&options), S_OK);
    EXPECT_EQ(options, 0);
    EXPECT_FALSE(y.scale->State().shown);
    EXPECT_FALSE(y.scale->State().horizontal);
    RECT band{};
    EXPECT_EQ(y.scale->GetAxisRect(&band), E_FAIL);
    y.scale->SetOptions(0x200);
    y.Lay(0, 1, 90);
    y.scale->GetOptions(&options);
    EXPECT_EQ(options, 0x8200);
    EXPECT_EQ(y.scale->GetAxisRect(&band), S_OK);
    EXPECT_EQ(band.bottom, 110);
}

TEST(AxisScale, PixelMapsRunAlongTheBand)
{
    struct Case { const char* what; LONG flags; double min, max; LONG length; AxisTransform expected; };
    const Case cases[] = {
        {"x over 140", XFlags, 0, 1, 140, {140, 0}},
        {"x (2, 10) over 400", XFlags, 2, 10, 400, {50, -2}},
        {"y over 90", YFlags, 0, 1, 90, {-90, -1}},
        {"y (-1, 1) over 200", YFlags, -1, 1, 200, {-100, -1}},
    };
    for (const Case& c : cases) {
        Scale s(c.flags);
        s.Lay(c.min, c.max, c.length);
        AxisTransform map;
        LONG value = 0;
        s.scale->GetPixelMap(&value, &map);
        EXPECT_DOUBLE_EQ(map.scale, c.expected.scale) << c.what;
        EXPECT_DOUBLE_EQ(map.offset, c.expected.offset) << c.what;
    }
}

TEST(AxisScale, TicksAtRoundStepsWithShortLabels)
{
    struct Case {
        const char* what;
        LONG flags;
        double min, max;
        LONG length;
        double unitScale;
        std::vector<LONG> offsets;
        std::vector<std::wstring> labels;
    };
    const Case cases[] = {
        {"x 400 (0, 10): step 1", XFlags, 0, 10, 400, 1,
         {0, 40, 80, 120, 160, 200, 240, 280, 320, 360},
         {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"}},
        {"x 400 (0, 20): step 2", XFlags, 0, 20, 400, 1,
         {0, 40, 80, 120, 160, 200, 240, 280, 320, 360},
         {L"0", L"2", L"4", L"6", L"8", L"10", L"12", L"14", L"16", L"18"}},
        {"x 140 (0, 1): step 0.5, the first multiple is -0", XFlags, 0, 1, 140, 1, {0, 70}, {L"0", L"0.5"}},
        {"y 200 (-1, 1): step 0.5 from the top", YFlags, -1, 1, 200, 1, {0, 50, 100, 150},
         {L"1", L"0.5", L"0", L"-0.5"}},
        {"y 200 (-0.002, 0.003) in thousandths", YFlags, -0.002, 0.003, 200, 1000, {0, 40, 80, 120, 160},
         {L"3", L"2", L"1", L"0", L"-1"}},
        {"x 400 (-0.3, 0.1): step 0.05, two decimals", XFlags, -0.3, 0.1, 400, 1,
         {0, 50, 100, 150, 200, 250, 300, 350},
         {L"-0.3", L"-0.25", L"-0.2", L"-0.15", L"-0.1", L"-0.05", L"0", L"0.05"}},
    };
    for (const Case& c : cases) {
        Scale s(c.flags);
        s.Lay(c.min, c.max, c.length, c.unitScale);
        const std::vector<AxisScaleTick> ticks = s.scale->State().Ticks();
        std::vector<LONG> offsets;
        std::vector<std::wstring> labels;
        for (const AxisScaleTick& t : ticks) {
            offsets.push_back(t.offset);
            labels.push_back(t.label);
        }
        EXPECT_EQ(offsets, c.offsets) << c.what;
        EXPECT_EQ(labels, c.labels) << c.what;
    }
}

TEST(AxisScale, RegularTicksAndTickBufferOfTheCallersSize)
{
    Scale x(XFlags);
    x.Lay(0, 10, 400);
    double value = 0, last = 0, step = 0;
    x.scale->GetRegularTicks(&value, &last, &step);
    EXPECT_EQ(last, 360);
    EXPECT_EQ(step, -40);
    LONG count = 0;
    x.scale->GetTickCount(&count);
    EXPECT_EQ(count, 10);
    AxisTickPosition buffer[4];
    LONG written = -1;
    x.scale->GetTickPositions(4, buffer, &written);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(buffer[3].offset, 120);
}

TEST(AxisScale, SavedStateStandsForTheScaleAsItWas)
{
    Scale x(XFlags);
    x.Lay(0, 10, 400);
    IUnknown* state = nullptr;
    ASSERT_EQ(x.scale->SaveState(0, &state), S_OK);
    x.Lay(0, 20, 400);
    IAxisScale* saved = nullptr;
    IAxisScaleRenderer* renderer = nullptr;
    IAxisScaleLimits* limits = nullptr;
    ASSERT_EQ(state->QueryInterface(IID_IAxisScale, reinterpret_cast<void**>(&saved)), S_OK);
    ASSERT_EQ(state->QueryInterface(IID_IAxisScaleRenderer, reinterpret_cast<void**>(&renderer)), S_OK);
    EXPECT_EQ(state->QueryInterface(IID_IAxisScaleLimits, reinterpret_cast<void**>(&limits)), E_NOINTERFACE);
    double value = 0, last = 0, step = 0;
    saved->GetRegularTicks(&value, &last, &step);
    EXPECT_EQ(step, -40); // the live scale now steps 2 units = 40 px as well, but ends elsewhere:
    EXPECT_EQ(last, 360);
    RECT band{};
    EXPECT_EQ(renderer->GetAxisRect(&band), S_OK);
    EXPECT_EQ(band.right, 410);
    const ULONG live = LiveAxisScaleCount();
    renderer->Release();
    saved->Release();
    state->Release();
    EXPECT_EQ(LiveAxisScaleCount(), live - 1);
}

TEST(AxisScale, MarginsFromTheLabelFont)
{
    platform::UseFixedMetricFont(true);
    HDC dc = CreateCompatibleDC(nullptr);
    Scale x(XFlags);
    x.Lay(0, 10, 400);
    Scale y(YFlags);
    y.Lay(-1, 1, 200);
    LONG margin = 0;
    x.scale->MeasureMargin(9, dc, 0, &margin);
    EXPECT_EQ(margin, 2 * 12 + 12);
    y.scale->MeasureMargin(9, dc, 0, &margin);
    EXPECT_EQ(margin, 4 * 6 + 12 + 12); // "-0.5" is the widest label
    EXPECT_EQ(y.scale->State().labelPointSize, 9);
    DeleteDC(dc);
    platform::UseFixedMetricFont(false);
}

TEST(AxisScale, DrawsTicksIntoItsBandOnlyWhenShown)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 500, -120, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 500, 120};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Scale x(XFlags);
    x.Lay(0, 10, 400); // band (10, 20, 410, 80)
    x.scale->Draw(dc, nullptr, VARIANT_TRUE);
    EXPECT_EQ(GetPixel(dc, 50, 20), RGB(255, 255, 255)) << "hidden";
    x.scale->Show(VARIANT_TRUE);
    x.scale->Draw(dc, nullptr, VARIANT_FALSE);
    EXPECT_EQ(GetPixel(dc, 50, 20), RGB(255, 255, 255)) << "Draw(false)";
    x.scale->Draw(dc, nullptr, VARIANT_TRUE);
    for (const int column : {10, 50, 370})
        for (const int row : {20, 23})
            EXPECT_EQ(GetPixel(dc, column, row), RGB(0, 0, 0)) << column << ' ' << row;
    EXPECT_EQ(GetPixel(dc, 50, 24), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 51, 21), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(AxisScale, MeasuredForAPrinterTheTicksKeepTheirDistanceOnPaper)
{
    // (0, 10) over 1250 pixels: at 96 pixels per inch x steps by 0.5 (62.5 pixels, at least 40) and y by
    // 0.2 (25, at least 25); at the printer's 300 a tick needs 40 * 300 / 96 = 125 pixels along x and
    // 78.1 along y: steps of 1.
    const struct {
        const char* what;
        bool printer;
        LONG flags;
        LONG step;
    } cases[] = {
        {"x on the screen", false, XFlags, 62},
        {"x on the printer", true, XFlags, 125},
        {"y on the screen", false, YFlags, 25},
        {"y on the printer", true, YFlags, 125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HDC dc = c.printer ? CreateDCW(L"pdf", L"PDF Printer", nullptr, nullptr) : CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        Scale s(c.flags);
        s.Lay(0, 10, 1250);
        LONG margin = 0;
        ASSERT_EQ(s.scale->MeasureMargin(6, dc, 0, &margin), S_OK);
        const std::vector<AxisScaleTick> ticks = s.scale->State().Ticks();
        ASSERT_GE(ticks.size(), 2u);
        EXPECT_NEAR(std::abs(ticks[1].offset - ticks[0].offset), c.step, 1);
        DeleteDC(dc);
    }
}

// The drawing calls of the shown scale measured for labels of 9 points and drawn.
std::vector<std::string> DrawnCalls(Scale& s)
{
    s.scale->Show(VARIANT_TRUE);
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    LONG margin = 0;
    s.scale->MeasureMargin(9, dc, 0, &margin);
    s.scale->Draw(dc, nullptr, VARIANT_TRUE);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    std::vector<std::string> calls = platform::DescribeMetafile(metafile);
    DeleteEnhMetaFile(metafile);
    return calls;
}

// A y band too narrow for its labels leaves them out, and one too narrow for the turned title beside them
// leaves that out; the ticks stay, and nothing drawn starts left of the band. In the fixed font of 9 points
// (12 pixels high, 6 per character) the widest of the labels 1, 0.5, 0 and -0.5 is 24 wide: the labels end
// 6 pixels from the band's right, so they need 30 pixels, and the title 4 + 12 more.
TEST(AxisScale, ANarrowYBandLeavesOutTheTitleAndThenTheLabels)
{
    platform::UseFixedMetricFont(true);
    const struct {
        LONG width;
        size_t labels;
        bool title;
    } cases[] = {{60, 4, true}, {46, 4, true}, {45, 4, false}, {30, 4, false}, {29, 0, false}, {4, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Scale y(YFlags);
        y.Lay(-1, 1, 200);
        const RECT band{10, 20, 10 + c.width, 220};
        y.scale->SetPixelRect(&band);
        size_t labels = 0;
        bool title = false;
        int ticks = 0;
        for (const std::string& call : DrawnCalls(y)) {
            ticks += call.rfind("Polyline", 0) == 0;
            if (call.rfind("Text (", 0) != 0)
                continue;
            // The point is on the text's base line: the turned title's letters reach its ascent (10) left of it.
            const int x = std::atoi(call.c_str() + 6);
            if (call.find(" escapement ") != std::string::npos) {
                title = true;
                EXPECT_GE(x - 10, band.left) << call;
            } else {
                ++labels;
                EXPECT_GE(x, band.left) << call;
            }
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(ticks, 4) << "every tick stays";
    }
    platform::UseFixedMetricFont(false);
}

// The labels a scale drew into a metafile (the axis title left out), as recorded.
std::vector<viewtest::DrawnText> DrawnLabels(Scale& s, LONG pointSize)
{
    s.scale->Show(VARIANT_TRUE);
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    LONG margin = 0;
    s.scale->MeasureMargin(pointSize, dc, 0, &margin);
    if (!s.scale->State().horizontal) { // a plot gives a y scale the margin it asked for
        RECT band = s.scale->State().band;
        band.right = band.left + margin;
        s.scale->SetPixelRect(&band);
    }
    s.scale->Draw(dc, nullptr, VARIANT_TRUE);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    std::vector<viewtest::DrawnText> labels = viewtest::TextsOf(metafile);
    DeleteEnhMetaFile(metafile);
    if (!labels.empty())
        labels.pop_back();
    return labels;
}

std::vector<std::string> TextOf(const std::vector<viewtest::DrawnText>& labels)
{
    std::vector<std::string> texts;
    for (const viewtest::DrawnText& label : labels)
        texts.push_back(label.text);
    return texts;
}

TEST(AxisScale, ALabelPushedWithinASpaceOfItsNeighbourIsLeftOut)
{
    platform::UseFixedMetricFont(true); // 6 pixels a character, a space too
    // (-10000, 10000) over 170 pixels: the widest label "-10000" (36) and a space need 42 pixels, so ticks
    // step by 5000 (42.5 pixels), at 0, 43, 85 and 128. "-10000", kept inside the band, covers 0..36;
    // "-5000" centred at 43 would start at 28: left out. "0" (82..88) and "5000" (116..140) keep clear.
    Scale x(XFlags);
    x.Lay(-10000, 10000, 170);
    EXPECT_EQ(TextOf(DrawnLabels(x, 9)), (std::vector<std::string>{"-10000", "0", "5000"}));
    EXPECT_EQ(x.scale->State().Ticks().size(), 4u) << "every tick stays";
    // Along y a label needs its line (12) and a space: (0, 10) over 100 pixels steps by 2 (20 pixels, the
    // minimum spacing of 25 makes it 5) and the labels keep 25 - 12 pixels apart.
    Scale y(YFlags);
    y.Lay(0, 10, 100);
    EXPECT_EQ(TextOf(DrawnLabels(y, 9)), (std::vector<std::string>{"10", "5"}));
    platform::UseFixedMetricFont(false);
}

// In the UI font, labels of 1 to 7 characters, with and without decimals, over short and long bands both
// ways: each label drawn keeps at least a space's width from its neighbours, and a few are drawn.
TEST(AxisScale, NeighbouringLabelsKeepASpaceApart)
{
    const struct {
        const char* what;
        double min, max;
    } ranges[] = {
        {"one digit", 0, 9},          {"three digits", 0, 900},       {"five digits", 0, 18000},
        {"seven digits", 0, 5000000}, {"seven with a sign", -900000, 0}, {"tenths", -1.5, 1.5},
        {"thousandths", 0.001, 0.009}, {"decimals of seven", 1000.2, 1000.9}, {"signed decimals", -0.0502, 0},
    };
    HDC measure = CreateCompatibleDC(nullptr);
    for (const LONG flags : {XFlags, YFlags})
        for (const LONG length : {120, 600, 1500})
            for (const auto& range : ranges) {
                SCOPED_TRACE(std::string(range.what) + (flags == XFlags ? " along x " : " along y ") +
                             std::to_string(length));
                Scale s(flags);
                s.Lay(range.min, range.max, length);
                const std::vector<viewtest::DrawnText> labels = DrawnLabels(s, 9);
                ASSERT_FALSE(labels.empty());
                EXPECT_GE(labels.size(), length >= 600 ? 3u : 1u);
                // The ticks leave room for every label: only one kept inside a band's end may push its
                // neighbour out (the second, or the last).
                const std::vector<std::string> drawn = TextOf(labels);
                const std::vector<AxisScaleTick> ticks = s.scale->State().Ticks();
                for (size_t i = 2; i + 1 < ticks.size(); ++i) {
                    const std::string label(ticks[i].label.begin(), ticks[i].label.end());
                    EXPECT_NE(std::find(drawn.begin(), drawn.end(), label), drawn.end()) << label << " left out";
                }
                std::vector<RECT> boxes;
                for (const viewtest::DrawnText& label : labels)
                    boxes.push_back(viewtest::BoxOf(label, measure));
                viewtest::DrawnText blank = labels.front();
                blank.text = " ";
                const RECT spaceBox = viewtest::BoxOf(blank, measure);
                const LONG space = spaceBox.right - spaceBox.left;
                ASSERT_GT(space, 0);
                for (size_t i = 1; i < boxes.size(); ++i) {
                    // Along x the labels run left to right, along y from the top down.
                    const LONG gap = flags == XFlags ? boxes[i].left - boxes[i - 1].right
                                                     : boxes[i].top - boxes[i - 1].bottom;
                    EXPECT_GE(gap, space) << labels[i - 1].text << " and " << labels[i].text;
                }
            }
    DeleteDC(measure);
}

} // namespace
