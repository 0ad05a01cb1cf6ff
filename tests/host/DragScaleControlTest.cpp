// The framework's drag-scale control: a scale in a child window that scrolls and zooms under the mouse
// and tells its observers.
#include "host/framework/DragScaleControl.h"
#include "platform/Windows.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Logs the control's calls: "begin 100", "scaling 100 40 0", "end 100", "auto 100".
struct Observer : IDragScaleObserver {
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constant because observers here are fixture members or locals: no Release
    // frees one, so each must outlive the calls the control makes to it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnBeginDrag(LONG id, LONG) override { return Log("begin " + std::to_string(id)); }
    STDMETHODIMP OnEndDrag(LONG id, LONG) override { return Log("end " + std::to_string(id)); }
    STDMETHODIMP OnScalingChanged(LONG id, LONG, const AxisTransform* map) override
    {
        // A stream prints doubles with six significant digits, so 400 / 3 reads 133.333, and it
        // keeps the sign of a negative zero, which reads -0.
        std::ostringstream s;
        s << "scaling " << id << ' ' << map->scale << ' ' << map->offset;
        return Log(s.str());
    }
    STDMETHODIMP OnAutoScale(LONG id) override { return Log("auto " + std::to_string(id)); }
    STDMETHODIMP OnAxisEvent(LONG, LONG, LONG) override { return S_OK; }
    HRESULT Log(const std::string& line)
    {
        // The name goes before each entry and a semicolon after it, so the logs of two observers
        // can be joined and compared as one string.
        log += name + line + ";";
        return S_OK;
    }
    std::string name;
    std::string log;
};

// Builds one control on a popup parent and drives it with mouse messages sent straight to its
// window. Tests call Make first, since control is null until then, and read the result through
// Range and the observer's log.
class DragScaleControlTest : public testing_support::WindowFixture {
protected:
    // An x control (flags 110035, id 100) on the band {65, 205, 465, 265} of a 470 x 270 window showing
    // (0, 10) within the bounds (-100, 100): 40 pixels per unit.
    void Make(LONG flags = 110035, RECT band = {65, 205, 465, 265}, double min = 0, double max = 10)
    {
        parent = Popup({0, 0, 470, 270});
        AxisScaleFactory* factory = new AxisScaleFactory;
        factory->AddRef();
        IAxisScale* made = nullptr;
        ASSERT_EQ(factory->CreateDragScaleControl(parent, 0, -1, flags, 100, &made), S_OK);
        // The factory is needed for this one call only; the control lives on by the reference that
        // came back in made.
        factory->Release();
        control = static_cast<DragScaleControl*>(made);
        auto* limits = static_cast<IAxisScaleLimits*>(control);
        limits->SetBounds(100, -100);
        control->SetPixelRect(&band);
        // The framework takes the maximum first, in the bounds as in the range, while Make's own
        // parameters run min, max.
        const double range[2] = {max, min};
        control->SetVisibleRange(range);
        // Added after the range is set, so the log does not start with the report of the setup
        // itself.
        control->AddObserver(&observer);
    }
    void TearDown() override
    {
        // Null when Make did not get that far or when a test has released its control itself. The
        // control goes before the base fixture tears down.
        if (control != nullptr)
            static_cast<IAxisScale*>(control)->Release();
        WindowFixture::TearDown();
    }
    // SendMessageW returns only after the window has handled the message, so a test can check the
    // result on the next line. The coordinates count from the control's own corner, not the
    // parent's, and may be negative: each travels as a signed 16-bit half of the parameter.
    void Mouse(UINT message, int x, int y) { SendMessageW(control->Window(), message, 0, MAKELPARAM(x, y)); }
    std::pair<double, double> Range()
    {
        double maxMin[2] = {};
        control->GetVisibleRange(maxMin);
        // Swaps the control's {max, min} into (min, max), the order the expectations are written
        // in.
        return {maxMin[1], maxMin[0]};
    }

    HWND parent = nullptr;
    DragScaleControl* control = nullptr;
    Observer observer;
};

TEST_F(DragScaleControlTest, AChildWindowOnItsBandAnsweringItsWindow)
{
    Make();
    const HWND window = control->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), parent);
    RECT where{};
    GetWindowRect(window, &where);
    // GetWindowRect answers in screen coordinates. Mapping both corners into the parent's client
    // area makes them comparable with the band given to Make.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&where), 2);
    EXPECT_EQ(where.left, 65);
    EXPECT_EQ(where.top, 205);
    EXPECT_EQ(where.right, 465);
    EXPECT_EQ(where.bottom, 265);
    IOleWindow* ole = nullptr;
    ASSERT_EQ(static_cast<IAxisScale*>(control)->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ole)), S_OK);
    HWND answered = nullptr;
    EXPECT_EQ(ole->GetWindow(&answered), S_OK);
    EXPECT_EQ(answered, window);
    ole->Release();
    IUnknown* primary = nullptr;
    static_cast<IAxisScale*>(control)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&primary));
    // COM identity: a query for IUnknown must give one fixed pointer whichever interface is asked.
    // Here it is the one under the IAxisScale base.
    EXPECT_EQ(primary, static_cast<IUnknown*>(static_cast<IAxisScale*>(control)));
    primary->Release();
}

TEST_F(DragScaleControlTest, AnAcceptedRangeIsReportedAtOnceInObserverOrder)
{
    Make();
    Observer second;
    second.name = "2:";
    observer.name = "1:";
    control->AddObserver(&second);
    const double range[2] = {5, 2}; // 400 px over 3 units
    control->SetVisibleRange(range);
    const double refused[2] = {2, 5};
    // A maximum of 2 below a minimum of 5 is refused without a report, so neither log gains an
    // entry.
    control->SetVisibleRange(refused);
    control->RemoveObserver(&second);
    // The range is already (2, 5), yet setting it again is reported again. The removed observer
    // hears nothing, which leaves it with one entry against two.
    control->SetVisibleRange(range);
    EXPECT_EQ(observer.log + second.log, "1:scaling 100 133.333 -2;1:scaling 100 133.333 -2;2:scaling 100 133.333 -2;");
}

TEST_F(DragScaleControlTest, TheMiddleHalfScrollsAndTheOuterQuartersZoom)
{
    struct Case {
        const char* what;
        int press, move;
        double min, max;
        std::string log;
    };
    // The band is 400 px wide, so the quarters end at pixels 100 and 300. The offset in the log is
    // the negated minimum, hence -0 for a range from 0. Zooming out, 400 px at 20 px per unit show
    // 20 units; zooming in, the 9 units from 1 to 10 span 720 px, so 400 px show 5 units.
    const Case cases[] = {
        // 40 px right: the range moves by -1.
        {"scroll", 200, 240, -1, 9, "begin 100;scaling 100 40 1;end 100;"},
        // Grabbed 9 in the right quarter, the left end 0 stays: 9 under pixel 180 makes 20 px per unit.
        {"zoom out from the right", 360, 180, 0, 20, "begin 100;scaling 100 20 -0;end 100;"},
        // Grabbed 1 in the left quarter, the right end 10 stays: 1 under pixel -320 (left of the band,
        // the control holds the capture) makes 80 px per unit.
        {"zoom in from the left", 40, -320, 5, 10, "begin 100;scaling 100 80 -5;end 100;"},
        {"no move, no report", 200, 200, 0, 10, "begin 100;end 100;"},
    };
    for (const Case& c : cases) {
        // Each case gets a new control showing (0, 10), so no case starts from the range an
        // earlier one left.
        Make();
        observer.log.clear();
        Mouse(WM_LBUTTONDOWN, c.press, 30);
        EXPECT_EQ(GetCapture(), control->Window()) << c.what;
        Mouse(WM_MOUSEMOVE, c.move, 30);
        Mouse(WM_LBUTTONUP, c.move, 30);
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
        EXPECT_EQ(Range(), std::make_pair(c.min, c.max)) << c.what;
        EXPECT_EQ(observer.log, c.log) << c.what;
        static_cast<IAxisScale*>(control)->Release();
        // Cleared so that TearDown does not release the last control a second time.
        control = nullptr;
    }
}

TEST_F(DragScaleControlTest, BoundsShiftAScrollBackAndCutAZoomAndTheSpanHolds)
{
    Make();
    static_cast<IAxisScaleLimits*>(control)->SetBounds(12, -2);
    Mouse(WM_LBUTTONDOWN, 200, 30);
    // The shift by 3 keeps the span of 10; only the position gives way to the bounds.
    Mouse(WM_MOUSEMOVE, 400, 30); // by -5 to (-5, 5): shifted back to (-2, 8)
    EXPECT_EQ(Range(), std::make_pair(-2.0, 8.0));
    Mouse(WM_LBUTTONUP, 400, 30);
    const double full[2] = {10, 0};
    control->SetVisibleRange(full);
    Mouse(WM_LBUTTONDOWN, 360, 30);
    Mouse(WM_MOUSEMOVE, 180, 30); // (0, 20) cut to (0, 12)
    EXPECT_EQ(Range(), std::make_pair(0.0, 12.0));
    Mouse(WM_LBUTTONUP, 180, 30);
    // Back to (0, 10), so that pixel 360 holds the value 9 again; with (0, 12) showing it would
    // hold 10.8.
    control->SetVisibleRange(full);
    static_cast<IAxisScaleLimits*>(control)->SetSpan(5, 0);
    Mouse(WM_LBUTTONDOWN, 360, 30);
    // 720 px for 9 units make 80 px per unit, so the band shows 5 units, exactly the smallest span
    // allowed.
    Mouse(WM_MOUSEMOVE, 720, 30); // 9 under 720: (0, 5)
    EXPECT_EQ(Range(), std::make_pair(0.0, 5.0));
    // 900 px for 9 units would make 100 px per unit and only 4 units. The move is dropped whole
    // and the last accepted range stays.
    Mouse(WM_MOUSEMOVE, 900, 30); // (0, 4) is below the span: kept
    EXPECT_EQ(Range(), std::make_pair(0.0, 5.0));
    Mouse(WM_LBUTTONUP, 900, 30);
}

TEST_F(DragScaleControlTest, AVerticalControlScrollsWithThePointerAndADoubleClickAsksForAutoScale)
{
    // A y control (flags 110032) on {5, 5, 65, 205} showing (-1, 1): -100 px per unit from the top.
    Make(110032, {5, 5, 65, 205}, -1, 1);
    observer.log.clear();
    Mouse(WM_LBUTTONDOWN, 30, 100);
    // The band is 200 px high, so y = 100 lies in the middle half and the drag scrolls instead of
    // zooming.
    Mouse(WM_MOUSEMOVE, 30, 150); // 50 px down: the range moves up by 0.5
    Mouse(WM_LBUTTONUP, 30, 150);
    EXPECT_EQ(Range(), std::make_pair(-0.5, 1.5));
    observer.log.clear();
    Mouse(WM_LBUTTONDBLCLK, 30, 100);
    // The control only passes the request on: the double click is not logged as the begin or end
    // of a drag.
    EXPECT_EQ(observer.log, "auto 100;");
}

TEST_F(DragScaleControlTest, ALostCaptureEndsTheDrag)
{
    Make();
    observer.log.clear();
    Mouse(WM_LBUTTONDOWN, 200, 30);
    const HWND other = Popup({500, 0, 600, 100});
    // Windows tells the old holder that it has lost the capture. The end must be reported on that
    // alone, as no button-up is sent here.
    SetCapture(other);
    EXPECT_EQ(observer.log, "begin 100;end 100;");
    Mouse(WM_MOUSEMOVE, 240, 30);
    EXPECT_EQ(Range(), std::make_pair(0.0, 10.0)) << "no drag after the end";
    // The second window still holds the capture; it is given back so that it does not reach into
    // later tests.
    ReleaseCapture();
}

} // namespace
