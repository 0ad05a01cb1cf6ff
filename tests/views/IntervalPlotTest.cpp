// The interval plots: their auto-scaled limits, the points they hand to the plotter, and the hover text
// and click of a point after an average without a value.
#include "ViewFixture.h"

#include "DrawnTexts.h"

#include "analysis/ParameterKinds.h"
#include "core/LocaleInfo.h"
#include "host/recording/SamplingSession.h"
#include "host/recording/WfdbRecord.h"
#include "hostframework/HostId.h"
#include "hostframework/ShowComment2Msg.h"
#include "tests/common/RecordingData.h"
#include "views/ECGView.h"
#include "views/QTRRView.h"
#include "views/QTView.h"
#include "views/RRView.h"

#include "platform/gdi/Metafile.h"
#include "platform/gdi/Printer.h"
#include "platform/gdi/Snapshot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdint>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <utility>

namespace {

TEST(IntervalPlotAutoScale, TimeAxesSnapToSecondsAndValueAxesWidenByATenth)
{
    const struct {
        double lo, hi;
        bool time;
        double low, high;
    } cases[] = {
        {12.3, 47.8, true, 12.0, 48.0},
        {1.84167, 1801.33, true, 1.0, 1802.0},
        {5.0, 5.0, true, 4.5, 5.5},                  // a single average at a whole second
        {5.2, 5.2, true, 5.0, 6.0},                  // floor and ceil differ already
        {0.36, 0.36, false, 0.3564, 0.3636},         // a single value: a hundredth of it either side
        {0.6875, 0.882639, false, 0.6679861, 0.9021529}, // a tenth of the span 0.195139 either side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " " << c.hi << (c.time ? " time" : " value"));
        double low = 0.0, high = 0.0;
        ASSERT_TRUE(IntervalAxisLimits(c.lo, c.hi, c.time, low, high));
        EXPECT_NEAR(low, c.low, 1e-6);
        EXPECT_NEAR(high, c.high, 1e-6);
    }
    double low = 7.0, high = 8.0;
    EXPECT_FALSE(IntervalAxisLimits(0.0, 0.0, false, low, high)) << "no span: the value axis keeps its limits";
    EXPECT_FALSE(IntervalAxisLimits(NAN, 1.0, true, low, high));
    EXPECT_EQ(low, 7.0);
    EXPECT_EQ(high, 8.0);
}

// The number of averages whose two values are finite.
int32_t FinitePairs(const std::vector<float>& x, const std::vector<float>& y)
{
    int32_t n = 0;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        n += std::isfinite(x[i]) && std::isfinite(y[i]) ? 1 : 0;
    return n;
}

template <class Plot>
int32_t PointCount(Plot& plot)
{
    int count = -1, base = -1;
    const float* xs = nullptr;
    const float* ys = nullptr;
    const COLORREF* colours = nullptr;
    COLORREF colour = 1;
    uint32_t flags = 0;
    plot.GetPoints(0, count, base, xs, ys, colours, colour, flags);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(colours, nullptr);
    EXPECT_EQ(flags, 1u);
    return count;
}

using RRTimeViewTest = viewtest::ViewTest<RRView>;
using QTRRViewTest = viewtest::ViewTest<QTRRView>;
using QTTimeViewTest = viewtest::ViewTest<QTView>;

TEST_F(RRTimeViewTest, PlotsEveryAverageWithBothValuesAndFollowsTheData)
{
    ECGDoc& doc = Analysed({30.0});
    RRView& v = Show(&doc);
    const BeatAnalyser& analyser = doc.Analyser();
    const int32_t expected = FinitePairs(analyser.TimeSeries(), analyser.RRSeries());
    ASSERT_GT(expected, 3);
    EXPECT_EQ(PointCount(v.Plot()), expected);
    EXPECT_EQ(v.Plot().HitRecordCount() > 0, true) << "the paint recorded the drawn points";
    EXPECT_LE(v.Plot().HitRecordCount(), static_cast<size_t>(expected)) << "one record per occupied cell";

    // The axes follow the data: whole seconds across the time of the averages, the RR range widened.
    const SeriesRange time = analyser.TimeRange();
    const SeriesRange rr = analyser.RRRange();
    MGraph1::Graph2DDrawer& drawer = *v.Plot().GetDrawer();
    double low = 0.0, high = 0.0;
    drawer.GetDomain(low, high);
    EXPECT_EQ(low, std::floor(time.min));
    EXPECT_EQ(high, std::ceil(time.max));
    drawer.GetRange(low, high);
    EXPECT_NEAR(low, rr.min - 0.1 * (rr.max - rr.min), 1e-9);
    EXPECT_NEAR(high, rr.max + 0.1 * (rr.max - rr.min), 1e-9);

    // Zoomed in, an update moves the limits but keeps what is shown.
    drawer.SetXDataLimits(0.0, 100.0);
    drawer.SetDomain(3.0, 7.0);
    v.UpdateFromDocument();
    drawer.GetDomain(low, high);
    EXPECT_EQ(low, 3.0);
    EXPECT_EQ(high, 7.0);
    EXPECT_EQ(drawer.GetXDataLimits(), std::make_pair(std::floor(time.min), std::ceil(time.max)));
}

// The cell of the hit map that holds plotted point index; false when none does.
bool CellOfPoint(MGraph1::XYCPlotDataBase& data, int32_t index, int& cellX, int& cellY)
{
    for (int y = 0; y < data.HitMapHeight(); ++y)
        for (int x = 0; x < data.HitMapWidth(); ++x) {
            MGraph1::GraphHitRecord record;
            if (data.GetPointAt(x, y, &record) && record.index == index) {
                cellX = x;
                cellY = y;
                return true;
            }
        }
    return false;
}

TEST_F(QTRRViewTest, APointAfterAnAverageWithoutQTNamesAndSelectsItsOwnAverage)
{
    ECGDoc& doc = Analysed({30.0});
    // Average 1 loses its T end, and with it its QT interval.
    doc.SetCurrentAverage(1, false, false);
    doc.ToggleFiducialPoint(BeatAnalyser::PointIdTEnd);
    const BeatAnalyser& analyser = doc.Analyser();
    ASSERT_TRUE(std::isfinite(analyser.QTSeries()[0]));
    ASSERT_TRUE(std::isnan(analyser.QTSeries()[1]));
    ASSERT_TRUE(std::isfinite(analyser.QTSeries()[2]) && std::isfinite(analyser.RRSeries()[2]));
    doc.SetCurrentAverage(0, false, false);

    QTRRView& v = Show(&doc);
    QTRRPlot& plot = v.Plot();
    EXPECT_EQ(PointCount(plot), FinitePairs(analyser.RRSeries(), analyser.QTSeries()));
    v.Plot().Graph()->UpdateWindow();
    int cellX = 0, cellY = 0;
    ASSERT_TRUE(CellOfPoint(plot, 1, cellX, cellY)) << "the second plotted point is drawn";

    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
    MGraph1::GraphPointInfo info;
    info.dx = cellX;
    info.dy = cellY;
    ASSERT_TRUE(plot.GetPointInfo(0, &info));
    const AveragedBeat& second = analyser.GetAverage(2);
    std::wostringstream expected;
    expected << L"QT interval = " << analyser.QTSeries()[2] << L" s" << LocaleInfo::Get().m_szList
             << L" RR interval = " << analyser.RRSeries()[2] << L" s, Beats " << second.firstBeat + 1 << L" - "
             << second.lastBeat + 1;
    EXPECT_EQ(info.text, expected.str());

    const POINT at{plotRect.left + cellX, plotRect.top + cellY};
    EXPECT_FALSE(plot.OnClickAt(0, plotRect, 0, at, at)) << "the click goes on to the graph";
    EXPECT_EQ(doc.currentAverage, 2);

    // A print fills the hit map at page size; the screen's next paint makes it again.
    doc.SetCurrentAverage(0, false, false);
    const HDC page = CreateCompatibleDC(nullptr);
    v.RenderToDC(page, nullptr, RECT{0, 0, 3000, 2000});
    DeleteDC(page);
    plot.Graph()->UpdateWindow();
    EXPECT_FALSE(plot.OnClickAt(0, plotRect, 0, at, at));
    EXPECT_EQ(doc.currentAverage, 2);
    // The point is drawn in the channel's colour.
    EXPECT_EQ(platform::PixelAt(plot.Graph()->GetHandle(), at.x, at.y), doc.GetChannelColour());

    // Farther than 20 pixels from every point: no text, and a click selects nothing.
    doc.SetCurrentAverage(0, false, false);
    MGraph1::GraphPointInfo far;
    far.dx = -100;
    far.dy = -100;
    far.text = L"stale";
    EXPECT_TRUE(plot.GetPointInfo(0, &far));
    EXPECT_EQ(far.text, L"");
    const POINT off{plotRect.left - 100, plotRect.top - 100};
    EXPECT_FALSE(plot.OnClickAt(0, plotRect, 0, off, off));
    EXPECT_EQ(doc.currentAverage, 0);
    EXPECT_FALSE(plot.GetPointInfo(1, &info)) << "only the points' series has hover texts";
}

using viewtest::DrawnText;
using viewtest::TextsOf;

TEST_F(RRTimeViewTest, APrintedPageKeepsTheValueLabelsClearOfTheAxisTitle)
{
    ECGDoc& doc = Analysed({30.0});
    RRView& v = Show(&doc);
    // A page at 300 dpi: the labels of 5 points are 21 pixels high and the margin is measured on the page.
    const HDC printer = CreateDCW(L"pdf", nullptr, nullptr, nullptr);
    const HDC page = CreateEnhMetaFileW(printer, nullptr, nullptr, nullptr);
    v.RenderToDC(page, printer, RECT{0, 0, 2400, 3400});
    const HENHMETAFILE metafile = CloseEnhMetaFile(page);
    const std::vector<DrawnText> texts = TextsOf(platform::DescribeMetafile(metafile));
    DeleteEnhMetaFile(metafile);
    DeleteDC(printer);
    const auto title = std::find_if(texts.begin(), texts.end(), [](const DrawnText& t) { return t.upward; });
    ASSERT_NE(title, texts.end());
    EXPECT_EQ(title->text, "RR Interval (s)");
    // The upward title's glyphs reach its font's descent to the right of its baseline; the value labels
    // start right of that.
    const std::wstring face(title->face.begin(), title->face.end());
    const HDC measure = CreateICW(L"pdf", nullptr, nullptr, nullptr);
    const HFONT font = CreateFontW(title->height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
    const HGDIOBJ old = SelectObject(measure, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(measure, &metrics);
    SelectObject(measure, old);
    DeleteObject(font);
    DeleteDC(measure);
    ASSERT_GT(metrics.tmDescent, 0);
    int labels = 0;
    for (const DrawnText& t : texts)
        if (!t.upward && t.x < 600 && t.y < 3000) {
            ++labels;
            EXPECT_GE(t.x, title->x + metrics.tmDescent) << t.text;
        }
    EXPECT_GT(labels, 3);
}

// QT from 0.3655 to 0.37 s: tick labels of six characters. The turned y title keeps out of every label's
// box on the screen at 800 x 600 and on a 300 dpi page.
TEST_F(QTRRViewTest, TheYTitleKeepsOutOfSixCharacterTickLabelsOnScreenAndOnPaper)
{
    ECGDoc& doc = Analysed({30.0});
    QTRRView& v = Show(&doc, 800, 600);
    MGraph1::Graph2DWindow& graph = *v.Plot().Graph();
    graph.SetRange(0.3655, 0.37);
    platform::PumpMessages();
    const struct {
        const char* what;
        bool page;
    } cases[] = {{"screen", false}, {"page", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HDC printer = c.page ? CreateDCW(L"pdf", nullptr, nullptr, nullptr) : nullptr;
        const HDC recording = CreateEnhMetaFileW(printer, nullptr, nullptr, nullptr);
        if (c.page)
            v.RenderToDC(recording, printer, RECT{0, 0, 2400, 3400});
        else
            graph.DrawTo(recording, nullptr, graph.rect);
        const HENHMETAFILE metafile = CloseEnhMetaFile(recording);
        const std::vector<DrawnText> texts = TextsOf(metafile);
        DeleteEnhMetaFile(metafile);
        const HDC measure = c.page ? CreateICW(L"pdf", nullptr, nullptr, nullptr) : GetDC(nullptr);
        const auto title = std::find_if(texts.begin(), texts.end(), [](const DrawnText& t) { return t.upward; });
        ASSERT_NE(title, texts.end());
        EXPECT_EQ(title->text, "QT Interval (s)");
        const RECT titleBox = viewtest::BoxOf(*title, measure);
        int labels = 0;
        for (const DrawnText& t : texts) {
            if (t.upward)
                continue;
            const RECT box = viewtest::BoxOf(t, measure);
            EXPECT_FALSE(viewtest::Overlap(box, titleBox)) << t.text;
            labels += t.text.size() == 6 && t.text.rfind("0.36", 0) == 0 ? 1 : 0;
        }
        EXPECT_GE(labels, 3) << "six-character QT labels";
        if (c.page)
            DeleteDC(measure);
        else
            ReleaseDC(nullptr, measure);
        if (printer != nullptr)
            DeleteDC(printer);
    }
}

TEST_F(QTTimeViewTest, CommentsAreAskedForOnlyWhileTheirDisplayIsOn)
{
    ECGDoc& doc = Analysed({30.0});
    QTView& v = Show(&doc);
    QTPlot& plot = v.Plot();
    int count = -1;
    const MGraph1::CommentTick* ticks = nullptr;
    COLORREF colour = 0;
    plot.displayFlag1 = false;
    EXPECT_FALSE(plot.GetTicks(0.0, 30.0, 1, 700, count, ticks, colour));
    EXPECT_EQ(count, 0);
    plot.displayFlag1 = true;
    EXPECT_TRUE(plot.GetTicks(0.0, 30.0, 1, 700, count, ticks, colour));
    EXPECT_FALSE(plot.GetTicks(0.0, 30.0, 0, 700, count, ticks, colour)) << "comments are series 1";

    // The comment plotter's flags follow the second and third display flags.
    const struct {
        bool second, third, lines, labels;
    } cases[] = {{false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
    for (const auto& c : cases) {
        data->host->SetChannelDisplayProperty(0, 0x800c0007, c.second ? 1 : 0);
        data->host->SetChannelDisplayProperty(0, 0x800c004b, c.third ? 1 : 0);
        v.OnDisplaySettingsChanged();
        EXPECT_EQ(plot.CommentPlotterOf()->showLines, c.lines);
        EXPECT_EQ(plot.CommentPlotterOf()->showLabels, c.labels);
    }
    // A click in the strip with no box at or before it opens nothing and is not consumed.
    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
    const POINT left{plotRect.left + 1, plotRect.bottom - 2};
    EXPECT_FALSE(plot.OnClickAt(1, plotRect, 0, left, left));
}

// A sub-handler of the document that keeps the texts of the comments it is asked to show.
class ShownComments final : public FakeHostObject<IMessageHandler> {
public:
    ShownComments() : FakeHostObject(IID_IMessageHandler) {}
    STDMETHODIMP HandleMessage(IMessage* message) override
    {
        HostId id = 0;
        message->GetId(&id);
        void* shown = nullptr;
        if (id != ShowComment2Msg::MessageId || FAILED(message->QueryInterface(IID_IShowComment2Message, &shown)))
            return S_OK;
        IUnknown* object = nullptr;
        void* comment = nullptr;
        if (SUCCEEDED(static_cast<IShowComment2Message*>(shown)->GetHostObject(&object)) && object != nullptr &&
            SUCCEEDED(object->QueryInterface(IID_IEventComment, &comment))) {
            BSTR text = nullptr;
            static_cast<IEventComment*>(comment)->GetText(&text);
            texts.emplace_back(text != nullptr ? text : L"");
            SysFreeString(text);
            static_cast<IEventComment*>(comment)->Release();
        }
        if (object != nullptr)
            object->Release();
        static_cast<IShowComment2Message*>(shown)->Release();
        return S_OK;
    }
    STDMETHODIMP AddHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParent(IMessageHandler*) override { return S_OK; }
    STDMETHODIMP GetParent(IMessageHandler**) override { return E_NOTIMPL; }
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage*) override { return VARIANT_TRUE; }

    std::vector<std::wstring> texts;
};

// The pixel column of data x in the plot's graph window.
int ColumnOf(const MGraph1::Graph2DWindow& graph, const RECT& plotRect, double x)
{
    const MGraph1::AxisTransform& map = graph.XPixelMap();
    return static_cast<int>(plotRect.left + (x + map.offset) * map.scale);
}

using viewtest::HostedViewTest;

template <class View>
class CommentedViewTest : public HostedViewTest<View> {
protected:
    // Two user comments at 10 s and 20 s of a 30-second recording, the view shown with comments on.
    View& ShowCommented(bool lines)
    {
        ECGDoc& doc = this->OpenOnHost(doctest::GeneratedRecording({30.0}));
        EXPECT_EQ(doc.Subscribe(static_cast<ISubject*>(this->host_.Get())), S_OK);
        doc.RunAnalysis(true);
        hostrec::DataDocument& host = *this->host_;
        const double interval = host.GetRecording()->blocks[0].sampleInterval;
        host.AddUserComment(L"first", 0, static_cast<LONG>(10.0 / interval), 0);
        host.AddUserComment(L"second", 0, static_cast<LONG>(20.0 / interval), 0);
        doc.rangeCommentsValid = false;
        View& v = this->Show(&doc);
        host.SetChannelDisplayProperty(0, 0x800c0006, 1);
        host.SetChannelDisplayProperty(0, 0x800c0007, lines ? 1 : 0);
        host.SetChannelDisplayProperty(0, 0x800c004b, 0);
        v.OnDisplaySettingsChanged();
        v.Plot().Graph()->UpdateWindow();
        return v;
    }
};

using CommentedQTTimeTest = CommentedViewTest<QTView>;

TEST_F(CommentedQTTimeTest, BoxesSitAtTheCommentsAndAClickOnOneShowsIt)
{
    QTView& v = ShowCommented(false);
    QTPlot& plot = v.Plot();
    ECGDoc& doc = *v.document;
    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
    const MGraph1::CommentPlotData& comments = plot;
    int32_t count = 0;
    const PlotComment* first = nullptr;
    COLORREF colour = 0;
    ASSERT_TRUE(doc.GetRangeComments(count, first, colour));
    ASSERT_EQ(count, 2);
    ASSERT_EQ(comments.boxEdges.size(), 4u) << "two boxes, each with a left and a right edge";
    // Each box is centred on its comment's column: its left edge before it, its right edge after it.
    auto edge = comments.boxEdges.begin();
    for (int32_t i = 0; i < count; ++i, ++edge) {
        const int column = ColumnOf(*plot.Graph(), plotRect, first[i].time) - plotRect.left;
        EXPECT_EQ(edge->second, i + 1);
        EXPECT_LT(edge->first, column);
        ++edge;
        EXPECT_EQ(edge->second, -1);
        EXPECT_GT(edge->first, column);
    }

    auto* shown = new ShownComments;
    ASSERT_EQ(doc.AddHandler(shown), S_OK);
    const int y = plotRect.top + (comments.stripTop + comments.stripBottom) / 2;
    const POINT onFirst{plotRect.left + comments.boxEdges.begin()->first + 2, y};
    EXPECT_TRUE(plot.OnClickAt(1, plotRect, 0, onFirst, onFirst));
    const POINT leftOfFirst{plotRect.left + comments.boxEdges.begin()->first - 2, y};
    EXPECT_FALSE(plot.OnClickAt(1, plotRect, 0, leftOfFirst, leftOfFirst)) << "nothing before the first box";
    EXPECT_EQ(shown->texts, std::vector<std::wstring>{L"first"});

    // After a print the screen's boxes are found again.
    const std::map<int, int> screenEdges = comments.boxEdges;
    const HDC page = CreateCompatibleDC(nullptr);
    v.RenderToDC(page, nullptr, RECT{0, 0, 2000, 1500});
    DeleteDC(page);
    plot.Graph()->UpdateWindow();
    EXPECT_EQ(comments.boxEdges, screenEdges);
    const POINT onSecond{plotRect.left + std::next(comments.boxEdges.begin(), 2)->first + 2, y};
    EXPECT_TRUE(plot.OnClickAt(1, plotRect, 0, onSecond, onSecond));
    EXPECT_EQ(shown->texts, (std::vector<std::wstring>{L"first", L"second"}));
    EXPECT_EQ(doc.RemoveHandler(shown), S_OK);
    shown->Release();

    // With the comment display off there are no boxes.
    host_->SetChannelDisplayProperty(0, 0x800c0006, 0);
    v.OnDisplaySettingsChanged();
    plot.Graph()->Invalidate(false);
    plot.Graph()->UpdateWindow();
    EXPECT_TRUE(comments.boxEdges.empty());
}

using CommentedRRTimeTest = CommentedViewTest<RRView>;

// Dark pixels of the graph window in a column through the plot area, above the comment strip.
int DarkPixelsInColumn(HWND graph, int x, const RECT& plotRect, int stripTop)
{
    int dark = 0;
    for (int y = plotRect.top + 2; y < plotRect.top + stripTop - 2; ++y) {
        const COLORREF c = platform::PixelAt(graph, x, y);
        dark += GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64 ? 1 : 0;
    }
    return dark;
}

TEST_F(CommentedRRTimeTest, DottedLinesRunThroughTheCommentsOnlyWhileTheSecondFlagIsOn)
{
    RRView& v = ShowCommented(true);
    RRPlot& plot = v.Plot();
    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
    const MGraph1::CommentPlotData& comments = plot;
    const HWND graph = plot.Graph()->GetHandle();
    const int height = comments.stripTop - 4;
    for (double time : {10.0, 20.0}) {
        const int column = ColumnOf(*plot.Graph(), plotRect, time);
        // A dotted line: about every other pixel of the column.
        EXPECT_GT(DarkPixelsInColumn(graph, column, plotRect, comments.stripTop), height / 3) << time;
    }
    host_->SetChannelDisplayProperty(0, 0x800c0007, 0);
    v.OnDisplaySettingsChanged();
    plot.Graph()->UpdateWindow();
    EXPECT_EQ(comments.boxEdges.size(), 4u) << "the boxes stay";
    for (double time : {10.0, 20.0})
        EXPECT_LT(DarkPixelsInColumn(graph, ColumnOf(*plot.Graph(), plotRect, time), plotRect, comments.stripTop),
                  height / 3)
            << time;
}

// --- Record 100 ---

std::shared_ptr<hostrec::Recording> Record100()
{
    return std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100.hea")));
}

// What each plot shows of the analyser's series, and which of its axes show time and the RR intervals.
template <class View>
struct PlotOf;
template <>
struct PlotOf<QTRRView> {
    static const std::vector<float>& X(const BeatAnalyser& a) { return a.RRSeries(); }
    static const std::vector<float>& Y(const BeatAnalyser& a) { return a.QTSeries(); }
    static constexpr bool timeX = false, rrX = true, rrY = false;
};
template <>
struct PlotOf<QTView> {
    static const std::vector<float>& X(const BeatAnalyser& a) { return a.TimeSeries(); }
    static const std::vector<float>& Y(const BeatAnalyser& a) { return a.QTSeries(); }
    static constexpr bool timeX = true, rrX = false, rrY = false;
};
template <>
struct PlotOf<RRView> {
    static const std::vector<float>& X(const BeatAnalyser& a) { return a.TimeSeries(); }
    static const std::vector<float>& Y(const BeatAnalyser& a) { return a.RRSeries(); }
    static constexpr bool timeX = true, rrX = false, rrY = true;
};

// The pixel of data point (x, y): the plot's domain across its width, its range down its height.
POINT PixelOf(MGraph1::Graph2DDrawer& drawer, const RECT& plotRect, double x, double y)
{
    double xLow = 0.0, xHigh = 0.0, yLow = 0.0, yHigh = 0.0;
    drawer.GetDomain(xLow, xHigh);
    drawer.GetRange(yLow, yHigh);
    const double width = plotRect.right - plotRect.left;
    const double height = plotRect.bottom - plotRect.top;
    return {static_cast<LONG>(plotRect.left + (x - xLow) * (width / (xHigh - xLow))),
            static_cast<LONG>(plotRect.top + (yHigh - y) * (height / (yHigh - yLow)))};
}

// The centres of the point markers (two crossed strokes, each 2m + 1 pixels across) among the calls.
std::vector<std::pair<int, int>> MarkerCentres(const std::vector<std::string>& calls, size_t& secondStrokes)
{
    static const std::regex stroke(R"(^Polyline \((-?\d+),(-?\d+)\) \((-?\d+),(-?\d+)\)( [^(].*)?$)");
    std::vector<std::pair<int, int>> centres;
    secondStrokes = 0;
    for (const std::string& call : calls) {
        std::smatch m;
        if (!std::regex_match(call, m, stroke))
            continue;
        const int x1 = std::stoi(m[1]), y1 = std::stoi(m[2]), x2 = std::stoi(m[3]), y2 = std::stoi(m[4]);
        const int dx = x2 - x1, dy = y2 - y1;
        if (dx <= 0 || dy == 0 || dx % 2 == 0 || dy % 2 == 0)
            continue;
        if (dy < 0) // from lower left to upper right: (x - m, y + m) to (x + m + 1, y - m - 1)
            centres.emplace_back(x1 + (dx - 1) / 2, y1 + (dy + 1) / 2);
        else
            ++secondStrokes;
    }
    return centres;
}

template <class View>
class Record100PlotTest : public HostedViewTest<View> {};

using IntervalViews = ::testing::Types<QTRRView, QTView, RRView>;
TYPED_TEST_SUITE(Record100PlotTest, IntervalViews);

TYPED_TEST(Record100PlotTest, EveryAverageWithBothValuesIsOneMarkerAtItsPixelAndTheAxesSpanTheRecord)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    using Of = PlotOf<TypeParam>;
    ECGDoc& doc = this->OpenOnHost(Record100());
    doc.RunAnalysis(true);
    TypeParam& v = this->Show(&doc);
    auto& plot = v.Plot();
    const BeatAnalyser& analyser = doc.Analyser();
    // `cardivue analyse` lists 567 finished averages, each with its mean RR; the last group of beats, short
    // of its four, stays open.
    const auto finished = std::count_if(analyser.Averages().begin(), analyser.Averages().end(),
                                        [](const AveragedBeat& a) { return a.state == AveragedBeat::Analysed; });
    ASSERT_EQ(finished, 567);
    const std::vector<float>& xs = Of::X(analyser);
    const std::vector<float>& ys = Of::Y(analyser);
    const int32_t pairs = FinitePairs(xs, ys);
    ASSERT_GT(pairs, 0);
    EXPECT_EQ(PointCount(plot), pairs);
    if (Of::rrY) {
        EXPECT_EQ(pairs, 567);
    }

    // Averages from 1.84167 s to 1801.33 s with mean RR from 0.6875 s to 0.882639 s (results.txt).
    MGraph1::Graph2DDrawer& drawer = *plot.GetDrawer();
    double low = 0.0, high = 0.0;
    drawer.GetDomain(low, high);
    if (Of::timeX) {
        EXPECT_EQ(low, 1.0);
        EXPECT_EQ(high, 1802.0);
    }
    if (Of::rrX) {
        EXPECT_NEAR(low, 0.667986, 1e-5);
        EXPECT_NEAR(high, 0.902153, 1e-5);
    }
    drawer.GetRange(low, high);
    if (Of::rrY) {
        EXPECT_NEAR(low, 0.667986, 1e-5);
        EXPECT_NEAR(high, 0.902153, 1e-5);
    }

    // At the full size and at one where averages share pixels: the distinct pixels of the pairs, worked out
    // from the plot's rectangle and its limits.
    for (const SIZE size : {SIZE{800, 600}, SIZE{240, 180}}) {
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        ::MoveWindow(v.GetHandle(), 0, 0, size.cx, size.cy, TRUE);
        platform::PumpMessages();
        plot.Graph()->UpdateWindow();
        RECT plotRect{};
        plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
        std::set<std::pair<int, int>> cells;
        for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i)
            if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
                const POINT at = PixelOf(drawer, plotRect, xs[i], ys[i]);
                cells.insert({at.x, at.y});
            }
        if (Of::rrY && size.cx < 800) {
            EXPECT_LT(cells.size(), static_cast<size_t>(pairs)) << "some averages share a pixel";
        }

        // The graph's drawing recorded: one marker in each of those cells, two averages in one drawn once.
        const HDC recording = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        plot.Graph()->DrawTo(recording, nullptr, plot.Graph()->rect);
        const HENHMETAFILE metafile = CloseEnhMetaFile(recording);
        const std::vector<std::string> calls = platform::DescribeMetafile(metafile);
        DeleteEnhMetaFile(metafile);
        size_t secondStrokes = 0;
        const std::vector<std::pair<int, int>> markers = MarkerCentres(calls, secondStrokes);
        EXPECT_EQ(markers.size(), cells.size());
        EXPECT_EQ(secondStrokes, markers.size());
        const std::set<std::pair<int, int>> marked(markers.begin(), markers.end());
        EXPECT_EQ(marked.size(), markers.size()) << "no cell is marked twice";
        for (const std::pair<int, int>& marker : markers) {
            const int x = marker.first, y = marker.second;
            const bool near = std::any_of(cells.begin(), cells.end(), [&](const std::pair<int, int>& c) {
                return std::abs(c.first - x) <= 1 && std::abs(c.second - y) <= 1;
            });
            EXPECT_TRUE(near) << "a marker at (" << x << ", " << y << ") where no average lies";
        }

        // On screen every point is at its pixel (within one) in the channel's colour.
        const HWND graph = plot.Graph()->GetHandle();
        for (const auto& [x, y] : cells) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = platform::PixelAt(graph, x + dx, y + dy) == doc.GetChannelColour();
            EXPECT_TRUE(found) << "no point drawn at (" << x << ", " << y << ")";
        }
    }
}

// The time axis's tick labels of a plot as its drawing records them (texts under the plot, left to
// right), each with its box and the width of a space in its font.
struct AxisLabels {
    std::vector<std::string> texts;
    std::vector<RECT> boxes;
    int space = 0;
};
AxisLabels TimeAxisLabels(IntervalPlotWindow& plot)
{
    MGraph1::Graph2DWindow& graph = *plot.Graph();
    RECT plotRect{};
    graph.GetPlotRect(plotRect, graph.rect);
    const HDC recording = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    graph.DrawTo(recording, nullptr, graph.rect);
    const HENHMETAFILE metafile = CloseEnhMetaFile(recording);
    std::vector<viewtest::DrawnText> texts = viewtest::TextsOf(metafile);
    DeleteEnhMetaFile(metafile);
    static const std::regex number(R"(^-?\d+(\.\d+)?$)");
    std::erase_if(texts, [&](const viewtest::DrawnText& t) {
        return t.upward || t.y <= plotRect.bottom || !std::regex_match(t.text, number);
    });
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    AxisLabels labels;
    const HDC screen = GetDC(nullptr);
    for (const viewtest::DrawnText& t : texts) {
        labels.texts.push_back(t.text);
        labels.boxes.push_back(viewtest::BoxOf(t, screen));
    }
    if (!texts.empty()) {
        viewtest::DrawnText blank = texts.front();
        blank.text = " ";
        const RECT box = viewtest::BoxOf(blank, screen);
        labels.space = box.right - box.left;
    }
    ReleaseDC(nullptr, screen);
    return labels;
}

// The RR/Time and QT/Time plots of one document at the sizes the pictures are taken at.
class TimeAxisTest : public HostedViewTest<RRView> {
protected:
    template <class Check>
    void AtEverySize(ECGDoc& doc, Check check)
    {
        RRView& rr = Show(&doc);
        QTView& qt = ShowAlso<QTView>(0, 0);
        for (const SIZE size : {SIZE{320, 240}, SIZE{800, 600}, SIZE{1600, 1000}})
            for (IntervalView* view : {static_cast<IntervalView*>(&rr), static_cast<IntervalView*>(&qt)}) {
                const std::string name = view == &rr ? "RR/Time" : "QT/Time";
                SCOPED_TRACE(name + " " + std::to_string(size.cx) + "x" + std::to_string(size.cy));
                ::MoveWindow(view->GetHandle(), 0, 0, size.cx, size.cy, TRUE);
                platform::PumpMessages();
                view->plot->Graph()->UpdateWindow();
                check(name, size, TimeAxisLabels(*view->plot));
            }
    }
};

// Record 100 played ten times as one recording: five hours of time labels keep a space apart.
TEST_F(TimeAxisTest, FiveHoursOfTimeLabelsKeepASpaceApartAtEverySize)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    auto recording = Record100();
    for (hostrec::Channel& channel : recording->blocks.at(0).channels) {
        std::vector<float> once(channel.SampleCount());
        ASSERT_TRUE(channel.ReadSamples(0, once.size(), once.data()));
        channel.stored.reset();
        channel.samples.clear();
        channel.samples.reserve(once.size() * 10);
        for (int i = 0; i < 10; ++i)
            channel.samples.insert(channel.samples.end(), once.begin(), once.end());
    }
    ECGDoc& doc = OpenOnHost(recording);
    doc.RunAnalysis(true);
    ASSERT_GT(doc.Analyser().AverageCount(), 5600u);
    AtEverySize(doc, [](const std::string&, SIZE size, const AxisLabels& labels) {
        ASSERT_GE(labels.texts.size(), size.cx >= 800 ? 8u : 3u);
        ASSERT_GT(labels.space, 0);
        for (size_t i = 1; i < labels.boxes.size(); ++i)
            EXPECT_GE(labels.boxes[i].left - labels.boxes[i - 1].right, labels.space)
                << labels.texts[i - 1] << " and " << labels.texts[i];
        // Round steps of seconds: every label a multiple of the first step.
        const long step = std::stol(labels.texts[1]) - std::stol(labels.texts[0]);
        for (size_t i = 1; i < labels.texts.size(); ++i)
            EXPECT_EQ(std::stol(labels.texts[i]) - std::stol(labels.texts[i - 1]), step) << "none left out";
    });
}

// Record 100's half hour keeps the time labels it had: every 500 s at 320x240, 100 s at 800x600 and 50 s at
// 1600x1000, from the first step on; the 1800 s tick lies at the band's end (1802 s), where its label, kept
// inside, would come too close to the one before.
TEST_F(TimeAxisTest, HalfAnHourKeepsItsTimeLabels)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = OpenOnHost(Record100());
    doc.RunAnalysis(true);
    AtEverySize(doc, [](const std::string&, SIZE size, const AxisLabels& labels) {
        const int step = size.cx == 320 ? 500 : size.cx == 800 ? 100 : 50;
        std::vector<std::string> expected;
        for (int t = step; t <= 1750; t += step)
            expected.push_back(std::to_string(t));
        EXPECT_EQ(labels.texts, expected);
    });
}

using Record100QTRRTest = HostedViewTest<QTRRView>;

TEST_F(Record100QTRRTest, AClickOnTheLargestRRPointMakesItsAverageCurrentAlsoAfterAPrint)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = OpenOnHost(Record100());
    // With a maximum RT of 600 ms the T end is found in 34 averages (`cardivue analyse --set max-rt=600
    // --calc-channel "QT Interval=..."`); the default 400 ms finds two.
    doc.settings.preset.maxRT = 0.6;
    doc.RunAnalysis(true);
    QTRRView& v = Show(&doc);
    ECGView& averaging = ShowAlso<ECGView>(0, 620, 800, 300);
    QTRRPlot& plot = v.Plot();
    const BeatAnalyser& analyser = doc.Analyser();
    const std::vector<float>& rr = analyser.RRSeries();
    const std::vector<float>& qt = analyser.QTSeries();
    ASSERT_EQ(FinitePairs(rr, qt), 34);
    size_t largest = rr.size(), smallest = rr.size();
    for (size_t i = 0; i < std::min(rr.size(), qt.size()); ++i)
        if (std::isfinite(rr[i]) && std::isfinite(qt[i])) {
            largest = largest == rr.size() || rr[i] > rr[largest] ? i : largest;
            smallest = smallest == rr.size() || rr[i] < rr[smallest] ? i : smallest;
        }
    // The analyse run's largest RR with a QT: the average at 994.961 s, RR 0.823611 s, QT 0.371767 s, its
    // first beat at sample 358186 with the marker of beat 1258; the smallest: 440.917 s, RR 0.6875 s.
    ASSERT_NEAR(rr[largest], 0.823611, 1e-6);
    ASSERT_NEAR(qt[largest], 0.371767, 1e-6);
    ASSERT_NEAR(rr[smallest], 0.6875, 1e-6);

    auto* shown = new ShownComments;
    ASSERT_EQ(doc.AddHandler(shown), S_OK);
    plot.Graph()->UpdateWindow();
    RECT plotRect{};
    plot.Graph()->GetPlotRect(plotRect, plot.Graph()->rect);
    const POINT onLargest = PixelOf(*plot.GetDrawer(), plotRect, rr[largest], qt[largest]);
    const POINT onSmallest = PixelOf(*plot.GetDrawer(), plotRect, rr[smallest], qt[smallest]);

    EXPECT_FALSE(plot.OnClickAt(0, plotRect, 0, onLargest, onLargest)) << "the click goes on to the graph";
    EXPECT_EQ(doc.currentAverage, static_cast<int32_t>(largest));
    const std::wstring status = averaging.status->GetText();
    EXPECT_EQ(status.rfind(L"Time 994.961 s  Beats 1258 - ", 0), 0u) << status;
    EXPECT_EQ(host_->GetCursor(), (hostrec::CursorPoint{358186, 0, 1}));
    ASSERT_FALSE(shown->texts.empty());
    EXPECT_EQ(shown->texts.back(), L"ECG: Beat 1258; RR = 0.791667 s");

    // Another point, a print at page size, and the largest again: the screen's points are found.
    EXPECT_FALSE(plot.OnClickAt(0, plotRect, 0, onSmallest, onSmallest));
    EXPECT_EQ(doc.currentAverage, static_cast<int32_t>(smallest));
    EXPECT_EQ(std::wstring(averaging.status->GetText()).rfind(L"Time 440.917 s  Beats ", 0), 0u);
    const HDC page = CreateCompatibleDC(nullptr);
    v.RenderToDC(page, nullptr, RECT{0, 0, 3000, 2000});
    DeleteDC(page);
    plot.Graph()->UpdateWindow();
    EXPECT_FALSE(plot.OnClickAt(0, plotRect, 0, onLargest, onLargest));
    EXPECT_EQ(doc.currentAverage, static_cast<int32_t>(largest));
    EXPECT_EQ(host_->GetCursor(), (hostrec::CursorPoint{358186, 0, 1}));
    EXPECT_EQ(doc.RemoveHandler(shown), S_OK);
    shown->Release();
}

// --- Sampling ---

// A recording of source's name and channels with no blocks: what the host samples into.
std::shared_ptr<hostrec::Recording> EmptyLike(const hostrec::Recording& source)
{
    auto empty = std::make_shared<hostrec::Recording>();
    empty->name = source.name;
    empty->startDateTime = source.startDateTime;
    return empty;
}

// The closed averages whose two values are numbers: how many, and the last of them (-1 for none).
std::pair<int32_t, int32_t> ClosedWithValues(const BeatAnalyser& analyser, double (*x)(const AveragedBeat&),
                                             double (*y)(const AveragedBeat&))
{
    std::pair<int32_t, int32_t> found{0, -1};
    for (size_t i = 0; i < analyser.AverageCount(); ++i) {
        const AveragedBeat& average = analyser.GetAverage(i);
        if (average.state != AveragedBeat::Open && std::isfinite(x(average)) && std::isfinite(y(average))) {
            ++found.first;
            found.second = static_cast<int32_t>(i);
        }
    }
    return found;
}

double TimeOf(const AveragedBeat& average) { return average.time; }

using SampledIntervalTest = HostedViewTest<RRView>;

TEST_F(SampledIntervalTest, AtEveryUpdateThePlotsShowTheClosedAveragesWithBothValues)
{
    const std::shared_ptr<hostrec::Recording> source = doctest::GeneratedRecording({60.0});
    ECGDoc& doc = OpenOnHost(EmptyLike(*source));
    doc.onlineAnalysis = true;
    RRView& rrView = Show(&doc, 400, 300);
    ::MoveWindow(frame.GetHandle(), 0, 0, 1300, 400, TRUE);
    QTView& qtView = ShowAlso<QTView>(420, 0, 400, 300);
    QTRRView& qtrrView = ShowAlso<QTRRView>(840, 0, 400, 300);
    // Per plot: the average of a plotted point as the last paint read it, and the points it answers.
    const struct {
        const char* name;
        std::function<int32_t(int32_t)> averageOf;
        std::function<int32_t()> points;
        double (*x)(const AveragedBeat&);
        double (*y)(const AveragedBeat&);
    } plots[] = {
        {"RR/Time", [&](int32_t i) { return rrView.Plot().AverageOfPoint(i); }, [&] { return PointCount(rrView.Plot()); },
         TimeOf, ParameterKinds::RRInterval},
        {"QT/Time", [&](int32_t i) { return qtView.Plot().AverageOfPoint(i); }, [&] { return PointCount(qtView.Plot()); },
         TimeOf, ParameterKinds::QTInterval},
        {"QT/RR", [&](int32_t i) { return qtrrView.Plot().AverageOfPoint(i); },
         [&] { return PointCount(qtrrView.Plot()); }, ParameterKinds::RRInterval, ParameterKinds::QTInterval},
    };

    hostrec::SamplingSession session(*host_, source);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.BeginBlock());
    int updates = 0;
    int withOpenAverage = 0;
    while (session.DeliverBatch()) {
        ++updates;
        platform::PumpMessages();
        const BeatAnalyser& analyser = doc.Analyser();
        withOpenAverage += analyser.AverageCount() > 0 && analyser.Averages().back().state == AveragedBeat::Open;
        for (const auto& plot : plots) {
            SCOPED_TRACE(testing::Message() << plot.name << " at update " << updates);
            const auto [count, last] = ClosedWithValues(analyser, plot.x, plot.y);
            // The last paint drew those averages and no more.
            int32_t drawn = 0;
            while (plot.averageOf(drawn) >= 0)
                ++drawn;
            EXPECT_EQ(drawn, count);
            EXPECT_EQ(plot.averageOf(count - 1), last);
        }
        if (HasFailure())
            break;
    }
    session.Stop();
    for (const auto& plot : plots)
        EXPECT_EQ(plot.points(), ClosedWithValues(doc.Analyser(), plot.x, plot.y).first) << plot.name;
    EXPECT_GT(updates, 100);
    EXPECT_GT(withOpenAverage, updates / 2) << "most updates have an average still open";
    EXPECT_GT(ClosedWithValues(doc.Analyser(), TimeOf, ParameterKinds::QTInterval).first, 10);
}

} // namespace
