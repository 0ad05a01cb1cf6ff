// Overlays and the drawer's input: the hover mark, clicks offered to the overlays, hints and the
// debugging key.
#include "graph/Annotation.h"
#include "graph/Graph2DDrawer.h"
#include "graph/Queen.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace MGraph1;

// Answers one fixed point (or nothing) whatever the pointer.
struct FixedPoint : PlotDataBase {
    bool GetPointInfo(int, GraphPointInfo* info) override
    {
        // Returning false leaves info untouched, so the annotation has to go by the result and not
        // by the fields.
        if (!found)
            return false;
        info->x = x;
        info->y = y;
        info->valid = valid;
        info->text = L"hint";
        return true;
    }
    bool found = true, valid = true;
    double x = 5, y = 0.5;
};

TEST(BasicAnnotation, TheMarkFollowsWhereThePointLies)
{
    // Plot {0, 0, 400, 200} showing x (0, 10) and y (0, 1); arm length 3; LineTo leaves the end pixel out.
    struct Case {
        // The maps give x pixel 40 * x and y pixel -200 * (y - 1), so (5, 0.5) lands on (200,
        // 100). The arm of 3 reaches from 97 to 103, and the stroke is drawn to 104 because the
        // end pixel is left out. At y 1.5 the pixel is -100, above the plot, so a caret sits at
        // the top edge. At x 10 the pixel is 400, which is already outside since the right edge
        // does not belong to the plot.
        const char* what;
        bool found, valid;
        double x, y;
        std::vector<std::string> lines; // the strokes drawn, in order
        bool hint;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"inside: a cross", true, true, 5, 0.5, {"(200,97) (200,104)", "(197,100) (204,100)"}, true},
        {"above: a caret at the top", true, true, 5, 1.5, {"(197,3) (200,0)", "(200,0) (204,4)"}, true},
        {"below: a V at the bottom", true, true, 5, -0.5, {"(197,195) (200,198)", "(200,198) (204,194)"}, true},
        {"left of the plot", true, true, -1, 0.5, {}, true},
        {"at the right edge", true, true, 10, 0.5, {}, true},
        {"nothing found", false, true, 5, 0.5, {}, false},
        {"no y", true, true, 5, nan, {}, false},
        {"not a valid point: hint only", true, false, 5, 0.5, {}, true},
    };
    for (const Case& c : cases) {
        AxisTransform xMap{40, 0}, yMap{-200, -1}, units;
        auto* source = new FixedPoint;
        source->found = c.found;
        source->valid = c.valid;
        source->x = c.x;
        source->y = c.y;
        BasicAnnotation mark;
        mark.AttachMaps(&xMap, &yMap, &units, &units);
        // The last argument hands the source over to the annotation; the test does not delete it.
        mark.SetSource(source, 0, true);
        const RECT plot{0, 0, 400, 200};
        // Tracking comes first because it fetches the point that the hint and the drawing then
        // use. The pointer position does not matter to this source.
        EXPECT_EQ(mark.OnMouseTrack(10, 10, plot, plot), c.hint) << c.what;
        std::wstring hint;
        EXPECT_EQ(mark.GetHint(hint), c.hint) << c.what;
        EXPECT_EQ(hint, c.hint ? L"hint" : L"") << c.what;
        // Drawing goes to a metafile held in memory, so the strokes can be read back as records
        // without a window. Closing it ends the device context and yields the handle, which is
        // deleted once the records are described.
        HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        mark.DrawChain(dc, dc, plot, plot);
        HENHMETAFILE metafile = CloseEnhMetaFile(dc);
        std::vector<std::string> lines;
        // Other records are skipped. The 9 characters of "Polyline " are cut off and the text ends
        // before " pen", leaving just the points.
        for (const std::string& r : platform::DescribeMetafile(metafile))
            if (r.rfind("Polyline ", 0) == 0)
                lines.push_back(r.substr(9, r.find(" pen") - 9));
        DeleteEnhMetaFile(metafile);
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(BasicAnnotation, DrawsDirectlyOnlyWhenItsMarkErasesItself)
{
    BasicAnnotation mark;
    EXPECT_FALSE(mark.CanDrawDirect());
    // R2_NOT inverts the pixels beneath, so drawing the same mark twice restores them and no
    // repaint is needed to remove it.
    mark.rasterMode = R2_NOT;
    EXPECT_TRUE(mark.CanDrawDirect());
}

// Logs the clicks it gets; takes them when told to.
struct ClickLog : ClickAnnotation {
    ClickLog(int id, std::string* log, bool take) : ClickAnnotation(id), log(log), take(take) {}
    // One click is logged as id, flags, press and release, such as "0:8 (100,50)-(101,51);". The
    // return value tells the drawer whether to stop offering the click.
    bool OnClickAt(int clickId, const RECT&, UINT flags, const POINT& down, const POINT& up) override
    {
        *log += std::to_string(clickId) + ":" + std::to_string(flags) + " (" + std::to_string(down.x) + "," +
                std::to_string(down.y) + ")-(" + std::to_string(up.x) + "," + std::to_string(up.y) + ");";
        return take;
    }
    std::string* log;
    bool take;
};

// A line at x 5 that any press inside the plot hits.
struct AnyQueen : Queen {
    AnyQueen() : Queen(1) { x0 = x = 5; }
    // A distance of 0 is the closest possible hit, so whether the line is grabbed depends just on
    // the press being inside the plot.
    double HitDistance(double, double) override { return 0; }
    void OnDraw(HDC, HDC, const RECT&, const RECT&) override {}
};

// A windowless drawer at (5, 5, 465, 265): plot {65, 5, 465, 205}.
struct Input {
    Input()
    {
        drawer.rect = {5, 5, 465, 265};
        drawer.SetDomain(0, 10);
        drawer.SetRange(-1, 1);
        drawer.Layout(drawer.rect, false);
    }
    Graph2DDrawer drawer{-1, -1};
    // Overlays write here through a pointer. Members are destroyed in reverse order, so the log
    // goes before the drawer, and an overlay must not log from its destructor.
    std::string log;
};

TEST(DrawerInput, AClickIsAReleaseWithinTwoPixelsSquared)
{
    struct Case {
        const char* what;
        int pressX, pressY, releaseX, releaseY;
        bool click;
    };
    // The squared distance decides: one right and one down is 1 + 1 = 2 and still a click, two to
    // the right is 4 and a drag. A press outside the plot grabs no line but is offered as a click
    // all the same.
    const Case cases[] = {
        {"one right, one down", 100, 50, 101, 51, true},
        {"two to the right", 100, 50, 102, 50, false},
        {"outside the plot", 30, 230, 31, 230, true},
    };
    for (const Case& c : cases) {
        Input in;
        in.drawer.AddOverlay(new ClickLog(0, &in.log, true), true);
        in.drawer.AddQueen(new AnyQueen, true);
        in.drawer.OnLButtonDown(c.pressX, c.pressY);
        const bool inside = c.pressX >= 65 && c.pressY < 205;
        EXPECT_EQ(in.drawer.Queens().Tracked() != nullptr, inside) << c.what;
        in.drawer.OnLButtonUp(c.releaseX, c.releaseY, 8);
        const std::string expected = "0:8 (" + std::to_string(c.pressX) + "," + std::to_string(c.pressY) + ")-(" +
                                     std::to_string(c.releaseX) + "," + std::to_string(c.releaseY) + ");";
        EXPECT_EQ(in.log, c.click ? expected : "") << c.what;
        // The release lets go of the line whether or not it counted as a click.
        EXPECT_EQ(in.drawer.Queens().Tracked(), nullptr) << c.what;
    }
}

TEST(DrawerInput, ClicksGoToTheOverlaysFromTheLastUntilOneTakesIt)
{
    Input in;
    in.drawer.AddOverlay(new ClickLog(1, &in.log, false), true);
    in.drawer.AddOverlay(new ClickLog(2, &in.log, true), true);
    in.drawer.AddOverlay(new ClickLog(3, &in.log, false), true);
    in.drawer.OnClick(0, {100, 50}, {100, 50});
    // Overlay 3 is asked first and refuses, 2 takes the click, and so 1 is not asked.
    EXPECT_EQ(in.log, "3:0 (100,50)-(100,50);2:0 (100,50)-(100,50);");
}

// Changes at every move and counts the hints asked of it.
struct Tracker : Annotation {
    bool OnMouseTrack(int, int, const RECT&, const RECT&) override { return true; }
    bool GetHint(std::wstring& text) override
    {
        ++asked;
        text = L"here";
        return true;
    }
    void OnDraw(HDC, HDC, const RECT&, const RECT&) override {}
    int asked = 0;
};

struct HintReceiver : MessSys::MessageReceiver {
    bool Receive(const MessSys::Message* m) override
    {
        if (auto* h = dynamic_cast<const MouseTrackHintMsg*>(m)) {
            for (const GraphPointInfo& info : *h->hints)
                log += std::to_string(info.px) + "," + std::to_string(info.py) + " " +
                       std::string(info.text.begin(), info.text.end()) + ";";
            // The two values are written without a separator, so a pair of -1 reads "-1-1" in the
            // expected log.
            log += std::to_string(h->value1) + std::to_string(h->value2) + ";";
        } else if (dynamic_cast<const MouseLeaveMsg*>(m)) {
            log += "leave " + std::to_string(m->sourceId) + ";";
        }
        return false;
    }
    std::string log;
};

TEST(DrawerInput, HintsOnlyForMouseReceivers)
{
    Input in;
    auto* tracker = new Tracker;
    in.drawer.AddOverlay(tracker, true);
    EXPECT_TRUE(in.drawer.OnMouseMove(100, 50));
    // The move is still reported as a change; collecting hints is skipped while there is no
    // receiver to send them to.
    EXPECT_EQ(tracker->asked, 0) << "no receiver: no hint list";
    HintReceiver receiver;
    in.drawer.AddMouseReceiver(&receiver);
    in.drawer.ownerId = 7;
    EXPECT_TRUE(in.drawer.OnMouseMove(100, 50));
    EXPECT_EQ(tracker->asked, 1);
    in.drawer.OnMouseLeave();
    // The hint carries the pointer's pixel position, and the leave message names the drawer by its
    // ownerId.
    EXPECT_EQ(receiver.log, "100,50 here;-1-1;leave 7;");
    // The receiver is declared after the drawer and so destroyed before it; removing it keeps the
    // drawer from holding a pointer to a dead object.
    in.drawer.RemoveMouseReceiver(&receiver);
}

TEST(DrawerInput, TheDebuggingKeyShowsAMessageBox)
{
    std::vector<platform::MessageBoxRequest> shown;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r);
        return IDOK;
    });
    Input in;
    const std::string key = Graph2DDrawer::DebugKey;
    // The length is checked first because the next step changes the character at index 3.
    ASSERT_EQ(key.size(), 7u);
    std::string wrong = key;
    // Choosing between two letters makes sure the changed character really differs, whatever the
    // key holds there.
    wrong[3] = wrong[3] == 'x' ? 'y' : 'x';
    for (const char c : wrong)
        in.drawer.OnChar(static_cast<unsigned char>(c), 1, 0);
    EXPECT_TRUE(shown.empty()) << "one wrong character";
    // The key is typed straight after the wrong attempt and three more characters, so it must be
    // recognised at the end of a longer run of input.
    for (const char c : "ab3" + key)
        in.drawer.OnChar(static_cast<unsigned char>(c), 1, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"Secret Message caught");
    EXPECT_EQ(shown[0].caption, L"You typed the secret message for debugging");
    EXPECT_EQ(shown[0].flags, MB_ICONEXCLAMATION);
    EXPECT_EQ(shown[0].owner, nullptr) << "no window";
}

} // namespace
