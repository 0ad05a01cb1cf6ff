// The interval plots: their auto-scaled limits, the points they hand to the plotter, and the hover text
// and click of a point after an average without a value.
#include "ViewFixture.h"

#include "core/LocaleInfo.h"
#include "hostframework/ShowComment2Msg.h"
#include "views/QTRRView.h"
#include "views/QTView.h"
#include "views/RRView.h"

#include "platform/gdi/Snapshot.h"

#include <cmath>
#include <map>
#include <cstdint>
#include <string>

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

// The view over a document on the host's own data document, whose comment reader finds the user's comments.
template <class View>
class CommentedViewTest : public viewtest::ViewTest<View> {
protected:
    // Two user comments at 10 s and 20 s of a 30-second recording, the view shown with comments on.
    View& ShowCommented(bool lines)
    {
        host_ = hostrec::DataDocument::Create(doctest::GeneratedRecording({30.0}));
        ICustomDocument2* created = nullptr;
        EXPECT_EQ(this->documentClass->CreateInstance(0, static_cast<IPlexaDataDocument*>(host_.Get()), 0, &created, 0),
                  S_OK);
        doc_ = static_cast<ECGDoc*>(created);
        EXPECT_EQ(doc_->Subscribe(static_cast<ISubject*>(host_.Get())), S_OK);
        doc_->settings.wholeChannel = true;
        doc_->RunAnalysis(true);
        const double interval = host_->GetRecording()->blocks[0].sampleInterval;
        host_->AddUserComment(L"first", 0, static_cast<LONG>(10.0 / interval), 0);
        host_->AddUserComment(L"second", 0, static_cast<LONG>(20.0 / interval), 0);
        doc_->rangeCommentsValid = false;
        View& v = this->Show(doc_);
        host_->SetChannelDisplayProperty(0, 0x800c0006, 1);
        host_->SetChannelDisplayProperty(0, 0x800c0007, lines ? 1 : 0);
        host_->SetChannelDisplayProperty(0, 0x800c004b, 0);
        v.OnDisplaySettingsChanged();
        v.Plot().Graph()->UpdateWindow();
        return v;
    }
    void TearDown() override
    {
        delete this->view;
        this->view = nullptr;
        if (doc_ != nullptr) {
            static_cast<ICustomDocument2*>(doc_)->Detach();
            static_cast<ICustomDocument2*>(doc_)->Release();
        }
        host_ = nullptr;
        viewtest::ViewTest<View>::TearDown();
    }

    KVT::COMPtr<hostrec::DataDocument> host_;
    ECGDoc* doc_ = nullptr;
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

} // namespace
