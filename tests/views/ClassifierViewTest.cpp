// The Beat Classifier View over an analysed document: layout, status, limit lines dragged into the
// document's limits, Accept All, and beats selected by a click near their point, also after a print.
#include "ViewFixture.h"

#include "platform/gdi/Snapshot.h"
#include "platform/win32/Message.h"
#include "views/ClassifierView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using ClassifierViewTest = viewtest::ViewTest<ClassifierView>;

RECT RectIn(HWND window, HWND parent)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The client pixel of data point (x, y) in plot's graph window.
POINT PixelOf(ClassifierPlot& plot, double x, double y)
{
    auto* graph = plot.Graph();
    RECT plotRect{};
    graph->GetPlotRect(plotRect, graph->rect);
    const MGraph1::Queen& line = plot.LimitLine(ClassifierPlot::MinVertical);
    return POINT{static_cast<LONG>(std::lround(line.PixelX(plotRect, x))),
                 static_cast<LONG>(std::lround(line.PixelY(plotRect, y)))};
}

void Drag(HWND window, POINT from, POINT to)
{
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    platform::PumpMessages();
}

void Click(HWND window, POINT at)
{
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    platform::PumpMessages();
}

TEST_F(ClassifierViewTest, LaysOutTwoPlotsOverTheBarAndCountsTheBeats)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 600, 400);
    const HWND self = v.GetHandle();
    const RECT bar = RectIn(v.gadgets->GetHandle(), self);
    const RECT noise = RectIn(v.noisePlot->GetHandle(), self);
    const RECT form = RectIn(v.formPlot->GetHandle(), self);
    EXPECT_EQ(std::vector<LONG>({bar.left, bar.top, bar.right, bar.bottom}), std::vector<LONG>({0, 380, 600, 400}));
    EXPECT_EQ(std::vector<LONG>({noise.left, noise.top, noise.right, noise.bottom}),
              std::vector<LONG>({0, 0, 300, 380}));
    EXPECT_EQ(std::vector<LONG>({form.left, form.top, form.right, form.bottom}),
              std::vector<LONG>({300, 0, 600, 380}));

    const BeatClassStore& store = doc.ClassStore();
    ASSERT_GT(store.TotalCount(), 1);
    const std::wstring expected = std::to_wstring(store.TotalCount()) + L" Beats (" +
                                  std::to_wstring(store.GoodCount()) + L" good, " +
                                  std::to_wstring(store.RejectedCount()) + L" rejected)";
    EXPECT_EQ(std::wstring(v.status->GetText()), expected);
    UpdateWindow(v.noisePlot->GetHandle());
    EXPECT_EQ(platform::PixelAt(v.noisePlot->GetHandle(), 5, 5), 0xFFFFFFu) << "the hover strip is white";
}

TEST_F(ClassifierViewTest, DraggedLimitLinesSetTheDocumentsLimitsAndStopAtTheirPartner)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 800, 600);
    ClassifierPlot& form = *v.formPlot;
    UpdateWindow(form.Graph()->GetHandle());
    const HWND graph = form.Graph()->GetHandle();
    std::vector<float> rr = doc.ClassStore().RRValues();
    std::nth_element(rr.begin(), rr.begin() + rr.size() / 2, rr.end());
    const double median = rr[rr.size() / 2];
    const ClassifierLimits before = doc.settings.limits;
    // Inside the box: a side is grabbed between its two partners.
    const int y = PixelOf(form, 0, (before.formFactorMin + before.formFactorMax) / 2).y;
    const POINT maxAt = PixelOf(form, before.rrMax, 0);
    const POINT medianAt = PixelOf(form, median, 0);
    Drag(graph, {maxAt.x, y}, {medianAt.x, y});
    const double secondsPerPixel = 1.0 / form.Graph()->XPixelMap().scale;
    EXPECT_NEAR(doc.settings.limits.rrMax, median, std::abs(secondsPerPixel));
    EXPECT_FALSE(doc.settings.limits.acceptAllFormFactorRR);
    EXPECT_FALSE(doc.settings.limits.acceptAllActivityNoise);
    EXPECT_GT(doc.ClassStore().RejectedCount(), 0) << "beats beyond the median RR are rejected now";

    // The minimum dragged past the maximum stops at it.
    const double maximum = doc.settings.limits.rrMax;
    const POINT minAt = PixelOf(form, doc.settings.limits.rrMin, 0);
    const POINT past = PixelOf(form, maximum, 0);
    Drag(graph, {minAt.x, y}, {past.x + 40, y});
    EXPECT_NEAR(doc.settings.limits.rrMin, maximum, 1e-9);
    EXPECT_EQ(doc.settings.limits.rrMax, maximum);
}

TEST_F(ClassifierViewTest, AcceptAllMakesEveryBeatGoodAndDisablesItself)
{
    ECGDoc& doc = Analysed();
    doc.settings.limits.acceptAllFormFactorRR = false;
    doc.settings.limits.rrMax = doc.settings.limits.rrMin; // rejects nearly every beat
    doc.Reclassify();
    ClassifierView& v = Show(&doc, 600, 400);
    ASSERT_GT(doc.ClassStore().RejectedCount(), 0);
    platform::PumpMessages();
    ASSERT_TRUE(v.acceptAll->GetEnabled());
    const owl::TRect button = v.acceptAll->GetBounds();
    Click(v.gadgets->GetHandle(), POINT{button.left + 4, button.top + 4});
    EXPECT_EQ(doc.ClassStore().RejectedCount(), 0);
    EXPECT_EQ(doc.ClassStore().GoodCount(), doc.ClassStore().TotalCount());
    platform::PumpMessages();
    EXPECT_FALSE(v.acceptAll->GetEnabled());
}

TEST_F(ClassifierViewTest, AClickNearABeatSelectsItsAverageAlsoAfterAPrint)
{
    ECGDoc& doc = Analysed();
    ClassifierView& v = Show(&doc, 800, 600);
    ClassifierPlot& form = *v.formPlot;
    const HWND graph = form.Graph()->GetHandle();
    UpdateWindow(graph);

    // A print draws the plots at another size first.
    const HDC screen = GetDC(nullptr);
    const HDC page = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 400);
    const HGDIOBJ old = SelectObject(page, bitmap);
    v.RenderToDC(page, nullptr, RECT{0, 0, 300, 400});
    SelectObject(page, old);
    DeleteObject(bitmap);
    DeleteDC(page);
    ReleaseDC(nullptr, screen);
    UpdateWindow(graph);

    const BeatClassStore& store = doc.ClassStore();
    const size_t last = store.Count() - 1;
    doc.SetCurrentAverage(0, false, false);
    const POINT at = PixelOf(form, store.RRValues()[last], store.FormFactorValues()[last]);
    Click(graph, at);
    const AveragedBeat& current = doc.Analyser().GetAverage(static_cast<size_t>(doc.currentAverage));
    EXPECT_NE(doc.currentAverage, 0);
    EXPECT_LE(current.firstBeat, store.Beats()[last].id);
    EXPECT_GE(current.lastBeat, store.Beats()[last].id);

    doc.SetCurrentAverage(0, false, false);
    RECT plotRect{};
    form.Graph()->GetPlotRect(plotRect, form.Graph()->rect);
    Click(graph, POINT{plotRect.left + 2, plotRect.top + 2}); // no beat within 20 pixels of the corner
    EXPECT_EQ(doc.currentAverage, 0);
}

} // namespace
