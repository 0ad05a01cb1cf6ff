// The views in the host's own data document, driven as the host drives them: the channel's display
// properties set in the host and announced by its data event 8, a channel renamed through its data
// event 5, the user's comments in the recording, and the comments the host is asked to show.
#include "ViewFixture.h"

#include "views/ECGView.h"
#include "views/QTRRView.h"
#include "views/QTView.h"
#include "views/RRView.h"

#include "host/recording/SamplingSession.h"

#include "platform/gdi/Metafile.h"
#include "platform/gdi/Snapshot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr HostId CommentsShown = 0x800c0006;
constexpr HostId CommentLines = 0x800c0007;
constexpr HostId CommentLabels = 0x800c004b;
constexpr HostId GridShown = 0x800c0009;
constexpr HostId GridColourNumber = 0x800c000a;
constexpr HostId GridDots = 0x800c000e;
constexpr HostId TraceColourNumber = 0x800c000d;

// The host's display colour 11 (its colour source), the grid colour the test picks.
constexpr COLORREF GridColour = 0x00C000C0;

// A view over a document in the host's data document, subscribed to the data document's notifications
// as the host's view host subscribes the views it opens.
template <class View>
class SubscribedViewTest : public viewtest::HostedViewTest<View> {
protected:
    // The document over a generated recording of seconds, analysed; comments are added at the given
    // seconds (before the analysis, so that the document reads them with the analysed range).
    ECGDoc& Hosted(double seconds, const std::vector<double>& commentSeconds = {})
    {
        ECGDoc& doc = this->OpenOnHost(doctest::GeneratedRecording({seconds}));
        const double interval = this->host_->GetRecording()->blocks[0].sampleInterval;
        const wchar_t* texts[] = {L"first", L"second", L"third"};
        for (std::size_t i = 0; i < commentSeconds.size(); ++i)
            this->host_->AddUserComment(texts[i], 0, static_cast<LONG>(std::lround(commentSeconds[i] / interval)), 0);
        EXPECT_EQ(doc.Subscribe(static_cast<ISubject*>(this->host_.Get())), S_OK);
        doc.RunAnalysis(true);
        return doc;
    }
    View& ShowHosted(int width = 800, int height = 600)
    {
        View& v = this->Show(this->doc_, width, height);
        EXPECT_EQ(v.Observer()->Subscribe(static_cast<ISubject*>(this->host_.Get())), S_OK);
        return v;
    }
    // The user changes display settings of the analysed channel in the host; the host tells the views.
    void SetDisplay(std::initializer_list<std::pair<HostId, LONG>> values)
    {
        for (const auto& [id, value] : values)
            this->host_->SetChannelDisplayProperty(0, id, value);
        EXPECT_EQ(this->host_->DisplaySettingsChanged().hr, S_OK);
        platform::PumpMessages();
    }
};

// --- Averaging View: grid and channel title ---

using HostedAveragingTest = SubscribedViewTest<ECGView>;

// Pixels of colour in column x of window between rows top and bottom (excluded).
int PixelsInColumn(HWND window, int x, int top, int bottom, COLORREF colour)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        n += platform::PixelAt(window, x, y) == colour ? 1 : 0;
    return n;
}

int PixelsInRow(HWND window, int y, int left, int right, COLORREF colour)
{
    int n = 0;
    for (int x = left; x < right; ++x)
        n += platform::PixelAt(window, x, y) == colour ? 1 : 0;
    return n;
}

TEST_F(HostedAveragingTest, EventEightWithTheGridOnShowsGridPixels)
{
    Hosted(12.0);
    ECGView& v = ShowHosted();
    MGraph1::Graph2DWindow& graph = *v.plot->Graph();
    const HWND window = graph.GetHandle();
    RECT plot{};
    graph.GetPlotRect(plot, graph.rect);
    ASSERT_GT(plot.right - plot.left, 400);
    ASSERT_GT(plot.bottom - plot.top, 300);
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    v.plot->GetDrawer()->GetDomain(x0, x1);
    v.plot->GetDrawer()->GetRange(y0, y1);
    ASSERT_NEAR(x0, -0.36, 1e-9);
    ASSERT_NEAR(x1, 0.4, 1e-9);
    ASSERT_NEAR(y0, -1.0, 1e-9);
    ASSERT_NEAR(y1, 2.0, 1e-9);
    // The axes are ticked every 0.05 s from -0.35 and every 0.2 mV from -1: the grid's lines lie there.
    // Ticks clear of the trace and of the markers of the generated beat:
    const double xs[] = {-0.35, -0.3, -0.1, 0.05, 0.2, 0.35};
    const double ys[] = {-0.6, -0.4, 0.4, 0.8, 1.6};
    const int yTicks = 16; // -1 to 2
    const auto column = [&](double x) {
        return static_cast<int>(plot.left + (x - x0) / (x1 - x0) * (plot.right - plot.left));
    };
    const auto row = [&](double y) {
        return static_cast<int>(plot.top + (y1 - y) / (y1 - y0) * (plot.bottom - plot.top));
    };
    const int width = plot.right - plot.left;
    const int height = plot.bottom - plot.top;
    // Counts along a grid line, taking the best of the columns (rows) one pixel either side of it.
    const auto onColumn = [&](double x) {
        int best = 0;
        for (int dx = -1; dx <= 1; ++dx)
            best = std::max(best, PixelsInColumn(window, column(x) + dx, plot.top, plot.bottom, GridColour));
        return best;
    };
    const auto onRow = [&](double y) {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            best = std::max(best, PixelsInRow(window, row(y) + dy, plot.left, plot.right, GridColour));
        return best;
    };

    // The grid switched off: none.
    SetDisplay({{GridColourNumber, 11}, {GridShown, 0}});
    EXPECT_EQ(onColumn(-0.2), 0);
    EXPECT_EQ(onRow(1.0), 0);

    // Dotted lines in the host's colour 11 through the ticks, nothing between them.
    SetDisplay({{GridShown, 1}});
    EXPECT_EQ(v.plot->GetDrawer()->GetDisplayInfo().gridColour, GridColour);
    for (double x : xs)
        EXPECT_GT(onColumn(x), height / 3) << "x " << x;
    for (double y : ys)
        EXPECT_GT(onRow(y), width / 3) << "y " << y;
    EXPECT_LE(PixelsInColumn(window, column(-0.325), plot.top, plot.bottom, GridColour), yTicks)
        << "between two ticks only the horizontal lines cross";

    // Dots: one pixel at each crossing of an x and a y tick.
    SetDisplay({{GridDots, 1}});
    int dots = 0;
    for (double x : xs) {
        EXPECT_LE(onColumn(x), yTicks) << "no line at " << x;
        for (double y : ys) {
            bool found = false;
            for (int dx = -1; dx <= 1 && !found; ++dx)
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    found = platform::PixelAt(window, column(x) + dx, row(y) + dy) == GridColour;
            dots += found ? 1 : 0;
        }
    }
    EXPECT_EQ(dots, 30);

    SetDisplay({{GridShown, 0}});
    EXPECT_EQ(onRow(1.0), 0) << "switched off again";
}

// Dark pixels (each of red, green and blue below 96) of window inside r.
int DarkPixels(HWND window, const RECT& r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF c = platform::PixelAt(window, x, y);
            n += GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96 ? 1 : 0;
        }
    return n;
}

// Whether a call recorded in metafile draws text.
bool DrawsText(HENHMETAFILE metafile, const std::string& text)
{
    const std::vector<std::string> calls = platform::DescribeMetafile(metafile);
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.find("Text") != std::string::npos && call.find(text) != std::string::npos;
    });
}

HENHMETAFILE Rendered(ECGView& v)
{
    const HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    v.RenderToDC(dc, nullptr, RECT{0, 0, 1600, 1200});
    return CloseEnhMetaFile(dc);
}

TEST_F(HostedAveragingTest, ARenamedAnalysedChannelRetitlesTheYAxisOnScreenAndInPrint)
{
    Hosted(12.0);
    ECGView& v = ShowHosted();
    MGraph1::Graph2DDrawer& drawer = *v.plot->GetDrawer();
    ASSERT_EQ(drawer.GetYTitle(), L"ECG");
    const HWND graph = v.plot->Graph()->GetHandle();
    RECT plot{};
    v.plot->Graph()->GetPlotRect(plot, v.plot->Graph()->rect);
    const RECT titleBand{0, plot.top, 24, plot.bottom}; // the rotated title left of the amplitude labels
    UpdateWindow(graph);
    const int before = DarkPixels(graph, titleBand);
    ASSERT_GT(before, 20);

    EXPECT_EQ(host_->RenameChannel(0, L"Lead II with a longer name").hr, S_OK);
    EXPECT_EQ(drawer.GetYTitle(), L"Lead II with a longer name");
    platform::PumpMessages();
    EXPECT_GT(DarkPixels(graph, titleBand), before + 20) << "the screen shows the longer title";
    HENHMETAFILE printed = Rendered(v);
    EXPECT_TRUE(DrawsText(printed, "Lead II with a longer name"));
    EXPECT_FALSE(DrawsText(printed, "ECG ("));
    DeleteEnhMetaFile(printed);

    // Another channel's new title, or a document that analyses another channel, changes nothing.
    const std::wstring other = L"Respiration";
    EXPECT_EQ(host_->RaiseDataEvent(5, {1, reinterpret_cast<LONG_PTR>(other.c_str())}).hr, S_OK);
    EXPECT_EQ(drawer.GetYTitle(), L"Lead II with a longer name");
    doc_->analysedChannel = 1;
    EXPECT_EQ(host_->RenameChannel(0, L"II").hr, S_OK);
    EXPECT_EQ(drawer.GetYTitle(), L"Lead II with a longer name");
}

TEST_F(HostedAveragingTest, WhileSamplingTheYAxisIsTitledAndInUnitsFromTheStart)
{
    // The host samples into a recording that has no block yet.
    host_ = hostrec::DataDocument::Create(std::make_shared<hostrec::Recording>());
    ICustomDocument2* created = nullptr;
    ASSERT_EQ(documentClass->CreateInstance(0, static_cast<IPlexaDataDocument*>(host_.Get()), 0, &created, 0), S_OK);
    doc_ = static_cast<ECGDoc*>(created);
    ASSERT_EQ(doc_->Subscribe(static_cast<ISubject*>(host_.Get())), S_OK);
    doc_->onlineAnalysis = true;
    ECGView& v = ShowHosted();
    MGraph1::Graph2DDrawer& drawer = *v.plot->GetDrawer();
    EXPECT_EQ(drawer.GetYTitle(), L"???") << "no channel to name yet";

    hostrec::SamplingSession session(*host_, doctest::GeneratedRecording({4.0}));
    ASSERT_TRUE(session.Start());
    EXPECT_EQ(drawer.GetYTitle(), L"ECG") << "named when sampling starts, before the first block";
    EXPECT_EQ(drawer.GetYUnits(), L"mV");
    ASSERT_TRUE(session.BeginBlock());
    while (session.DeliverBatch()) {
    }
    session.EndBlock();
    EXPECT_EQ(drawer.GetYTitle(), L"ECG");
    session.Stop();
}

// --- Interval plots: the user's comments ---

// Black pixels of a column through the plot area above the comment strip.
int DarkInColumn(HWND graph, int x, const RECT& plot, int stripTop)
{
    return DarkPixels(graph, RECT{x, plot.top + 2, x + 1, plot.top + stripTop - 2});
}

int CallsOf(HENHMETAFILE metafile, const std::string& start)
{
    const std::vector<std::string> calls = platform::DescribeMetafile(metafile);
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& call) { return call.rfind(start, 0) == 0; }));
}

template <class View>
class HostedCommentsTest : public SubscribedViewTest<View> {
protected:
    // Two of the user's comments in a 240-second recording, at 100 s and 200 s.
    View& ShowCommented()
    {
        this->Hosted(240.0, {100.0, 200.0});
        View& v = this->ShowHosted();
        graph = v.Plot().Graph();
        window = graph->GetHandle();
        graph->GetPlotRect(plot, graph->rect);
        return v;
    }
    // The column of time t worked out from the domain across the plot rectangle.
    int ColumnOf(double t) const
    {
        double low = 0, high = 0;
        graph->GetDomain(low, high);
        return static_cast<int>(plot.left + (t - low) / (high - low) * (plot.right - plot.left));
    }
    void Repaint()
    {
        graph->Invalidate(false);
        UpdateWindow(window);
    }
    HENHMETAFILE Printed(View& v)
    {
        const HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        v.RenderToDC(dc, nullptr, RECT{0, 0, 1600, 1200});
        return CloseEnhMetaFile(dc);
    }

    MGraph1::Graph2DWindow* graph = nullptr;
    HWND window = nullptr;
    RECT plot{};
};

using CommentedTimePlots = ::testing::Types<QTView, RRView>;
TYPED_TEST_SUITE(HostedCommentsTest, CommentedTimePlots);

TYPED_TEST(HostedCommentsTest, TheHostsFlagsGiveBoxesLinesAndLabelsOnScreenAndInPrint)
{
    TypeParam& v = this->ShowCommented();
    const MGraph1::CommentPlotData& comments = v.Plot();
    const int columns[] = {this->ColumnOf(100.0), this->ColumnOf(200.0)};

    // Boxes, no lines: each box spans its comment's column, numbered from 1.
    this->SetDisplay({{CommentsShown, 1}, {CommentLines, 0}, {CommentLabels, 1}});
    this->Repaint();
    ASSERT_EQ(comments.boxEdges.size(), 4u) << "a left and a right edge per box";
    auto edge = comments.boxEdges.begin();
    for (int i = 0; i < 2; ++i) {
        const int left = this->plot.left + edge->first;
        EXPECT_EQ(edge->second, i + 1);
        ++edge;
        EXPECT_EQ(edge->second, -1);
        const int right = this->plot.left + edge->first;
        ++edge;
        EXPECT_LT(left, columns[i]);
        EXPECT_GT(right, columns[i]);
        EXPECT_LE(std::abs((left + right) / 2 - columns[i]), 2) << "centred on the comment";
    }
    const int lineHeight = comments.stripTop - 4;
    for (int column : columns)
        EXPECT_LT(DarkInColumn(this->window, column, this->plot, comments.stripTop), lineHeight / 3) << column;
    HENHMETAFILE withBoxes = this->Printed(v);
    EXPECT_FALSE(DrawsText(withBoxes, "\"first\"")) << "labels need the lines";

    // Lines as well, and with them the labels.
    this->SetDisplay({{CommentLines, 1}});
    this->Repaint();
    for (int column : columns)
        EXPECT_GT(DarkInColumn(this->window, column, this->plot, comments.stripTop), lineHeight / 3) << column;
    HENHMETAFILE withLines = this->Printed(v);
    EXPECT_TRUE(DrawsText(withLines, "\"first\""));
    EXPECT_TRUE(DrawsText(withLines, "\"second\""));

    // Comments off: nothing on screen and nothing in print.
    this->SetDisplay({{CommentsShown, 0}});
    this->Repaint();
    EXPECT_TRUE(comments.boxEdges.empty());
    for (int column : columns)
        EXPECT_LT(DarkInColumn(this->window, column, this->plot, comments.stripTop), lineHeight / 3) << column;
    HENHMETAFILE without = this->Printed(v);
    EXPECT_EQ(CallsOf(withBoxes, "Rectangle"), CallsOf(without, "Rectangle") + 2) << "the print's two boxes";
    EXPECT_EQ(CallsOf(withLines, "Rectangle"), CallsOf(without, "Rectangle") + 2);
    EXPECT_FALSE(DrawsText(without, "\"first\""));
    for (HENHMETAFILE printed : {withBoxes, withLines, without})
        DeleteEnhMetaFile(printed);
}

// A click of the mouse at (x, y) of window.
void Click(HWND window, int x, int y)
{
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    platform::PumpMessages();
}

TYPED_TEST(HostedCommentsTest, AClickOnABoxHasTheHostShowItsComment)
{
    TypeParam& v = this->ShowCommented();
    this->SetDisplay({{CommentsShown, 1}});
    this->Repaint();
    const MGraph1::CommentPlotData& comments = v.Plot();
    ASSERT_EQ(comments.boxEdges.size(), 4u);
    const int firstLeft = this->plot.left + comments.boxEdges.begin()->first;
    const int y = this->plot.top + (comments.stripTop + comments.stripBottom) / 2;
    const double interval = this->host_->GetRecording()->blocks[0].sampleInterval;
    const LONG at100 = static_cast<LONG>(std::lround(100.0 / interval));

    Click(this->window, firstLeft - 3, y);
    EXPECT_TRUE(this->host_->ShownComments().empty()) << "left of the first box";
    const POINT left{firstLeft - 3, y};
    EXPECT_FALSE(v.Plot().OnClickAt(1, this->plot, 0, left, left)) << "and the click goes on";

    Click(this->window, firstLeft + 2, y);
    const std::vector<hostrec::ShownComment> shown = {{L"first", 0, at100, 0, 0x60000000}};
    EXPECT_EQ(this->host_->ShownComments(), shown);
    const POINT on{firstLeft + 2, y};
    EXPECT_TRUE(v.Plot().OnClickAt(1, this->plot, 0, on, on)) << "taken";
}

using HostedQTRRTest = SubscribedViewTest<QTRRView>;

TEST_F(HostedQTRRTest, TheQTRRPlotShowsNoCommentsWhateverTheFlags)
{
    Hosted(240.0, {100.0, 200.0});
    QTRRView& v = ShowHosted();
    const auto printed = [&] {
        const HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        v.RenderToDC(dc, nullptr, RECT{0, 0, 1600, 1200});
        return CloseEnhMetaFile(dc);
    };
    SetDisplay({{CommentsShown, 0}});
    HENHMETAFILE off = printed();
    SetDisplay({{CommentsShown, 1}, {CommentLines, 1}, {CommentLabels, 1}});
    EXPECT_EQ(v.Plot().CommentPlotterOf(), nullptr);
    HENHMETAFILE on = printed();
    EXPECT_EQ(CallsOf(on, "Rectangle"), CallsOf(off, "Rectangle")) << "no boxes";
    EXPECT_FALSE(DrawsText(on, "\"first\""));
    DeleteEnhMetaFile(on);
    DeleteEnhMetaFile(off);
}

// --- The channel's trace colour ---

// Pixels of colour in r of window, on every other row and column (a point's cross has some on them).
int PixelsOfColour(HWND window, const RECT& r, COLORREF colour)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2)
            n += platform::PixelAt(window, x, y) == colour ? 1 : 0;
    return n;
}

using HostedRRTimeTest = SubscribedViewTest<RRView>;

TEST_F(HostedRRTimeTest, PointsTakeTheChannelsTraceColourFromTheHost)
{
    Hosted(60.0);
    RRView& v = ShowHosted();
    const HWND graph = v.Plot().Graph()->GetHandle();
    RECT plot{};
    v.Plot().Graph()->GetPlotRect(plot, v.Plot().Graph()->rect);
    constexpr COLORREF red = 0x000000D5;   // the trace palette's colour 0: the host's colour number of channel 0
    constexpr COLORREF green = 0x0000BFA8; // colour number 40 wraps round the 37 colours to colour 3
    EXPECT_EQ(doc_->GetChannelColour(), red);
    EXPECT_GT(PixelsOfColour(graph, plot, red), 10);
    SetDisplay({{TraceColourNumber, 40}});
    EXPECT_EQ(doc_->GetChannelColour(), green);
    EXPECT_EQ(PixelsOfColour(graph, plot, red), 0) << "repainted at once";
    EXPECT_GT(PixelsOfColour(graph, plot, green), 10);
}

} // namespace
