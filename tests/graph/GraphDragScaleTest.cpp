// Drag-scale windows: the host control taken over as a child window, its observer calls turned into
// messages, and an axis without a control.
#include "graph/GraphDragScale.h"
#include "platform/Windows.h"
#include "tests/common/MessageLog.h"
#include "tests/graph/HfwHooks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace MGraph1;

// Turns each message into a word, the axis id and a semicolon, so one string comparison checks
// kinds, values and order together. The scaling branch follows both map pointers, which must not
// be null. A message of another type adds a bare semicolon, so it shows in the comparison too.
struct AxisReceiver : MessSys::MessageReceiver {
    bool Receive(const MessSys::Message* m) override
    {
        std::ostringstream s;
        if (auto* b = dynamic_cast<const MsgBeginDrag*>(m))
            s << "begin " << b->axisId;
        else if (auto* e = dynamic_cast<const MsgEndDrag*>(m))
            s << "end " << e->axisId;
        else if (auto* c = dynamic_cast<const MsgScalingChanged*>(m))
            s << "scaling " << c->axisId << ' ' << c->pixelMap->scale << ' ' << c->pixelMap->offset << " units "
              << c->unitMap->scale;
        else if (auto* a = dynamic_cast<const MsgAutoScale*>(m))
            s << "auto " << a->axisId;
        log += s.str() + ";";
        return true;
    }
    std::string log;
};

// A 470 x 270 top-level window whose x axis window (flags 110035, id 100) is made with it.
struct Parent : owl::TWindow {
    Parent() : TWindow(nullptr)
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.W = 470;
        Attr.H = 270;
        // The axis is set up while the parent has no window handle yet; Create on the parent then
        // makes both, which is why the tests look at the axis only after it.
        axis = NewGraphDragScaleWindow(this, 110035, 100);
    }
    GraphDragScaleWindow* axis;
};

class GraphDragScaleTest : public testing_support::WindowFixture {};

TEST_F(GraphDragScaleTest, TheControlBecomesTheAxisWindowAndReportsAsMessages)
{
    Parent parent;
    ASSERT_TRUE(parent.Create());
    GraphDragScaleWindow& axis = *parent.axis;
    ASSERT_NE(axis.GetHandle(), nullptr);
    EXPECT_TRUE(axis.IsFlagSet(owl::wfAlias | owl::wfFullyCreated));
    EXPECT_EQ(GetParent(axis.GetHandle()), parent.GetHandle());
    EXPECT_TRUE(axis.observerRegistered);
    EXPECT_TRUE(axis.DrivesAxis());
    ASSERT_NE(axis.GetScale(), nullptr);
    AxisReceiver receiver;
    axis.AddReceiver(&receiver);
    const RECT band{65, 205, 465, 265};
    axis.control->SetPixelRect(&band);
    const AxisTransform units{1000, 0};
    axis.control->SetUnits(&units, nullptr);
    SetScaleBounds(axis.control, -100, 100);
    SetScaleRange(axis.control, 2, 5);
    EXPECT_EQ(axis.GetLimits(), std::make_pair(2.0, 5.0));
    // 400 px of band over the range 2 to 5 gives 133.333 px per unit, and offset -2 puts value 2
    // at pixel 0: (5 - 2) * 133.333 = 400. There is one entry for four calls, so only the last of
    // them is reported.
    EXPECT_EQ(receiver.log, "scaling 100 133.333 -2 units 1000;");
    // The user drags the axis: press, move, release on the control's window; then a double click.
    receiver.log.clear();
    SendMessageW(axis.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 30));
    SendMessageW(axis.GetHandle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 30));
    SendMessageW(axis.GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(300, 30));
    SendMessageW(axis.GetHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(300, 30));
    // The press at 200 is the middle of the band. Moving 100 px right is 100 / 133.333 = 0.75
    // units, so the offset goes from -2 to -1.25 and the limits from 2..5 to 1.25..4.25. The auto
    // message leaves the limits alone, since the receiver only logs it.
    EXPECT_EQ(receiver.log, "begin 100;scaling 100 133.333 -1.25 units 1000;end 100;auto 100;");
    EXPECT_EQ(axis.GetLimits(), std::make_pair(1.25, 4.25));
    axis.RemoveReceiver(&receiver);
    // Emptied here so that the search below finds only what the axis's deletion causes.
    graphtest::ClearScaleLog();
    delete parent.axis;
    EXPECT_NE(graphtest::ScaleLog().find("100 RemoveObserver"), std::string::npos) << graphtest::ScaleLog();
}

TEST_F(GraphDragScaleTest, WithoutAControlTheAxisAnswersAsAPlainOne)
{
    GraphDragScale plain;
    EXPECT_EQ(plain.GetLimits(), std::make_pair(0.0, 1.0));
    EXPECT_FALSE(plain.DrivesAxis());
    EXPECT_EQ(plain.GetScale(), nullptr);
    graphtest::InAFreshProcess([] {
        graphtest::WithholdScaleFactory(true);
        Parent parent;
        const bool created = parent.Create();
        // Given back before the assertion, which leaves the lambda when it fails.
        graphtest::WithholdScaleFactory(false);
        ASSERT_TRUE(created) << "the graph's window is made without its axis";
        GraphDragScaleWindow& axis = *parent.axis;
        EXPECT_EQ(axis.control, nullptr);
        EXPECT_EQ(axis.GetHandle(), nullptr);
        EXPECT_FALSE(axis.observerRegistered);
        EXPECT_EQ(axis.GetLimits(), std::make_pair(0.0, 1.0));
        EXPECT_FALSE(axis.DrivesAxis());
        EXPECT_EQ(axis.GetScale(), nullptr);
        axis.SetUnitName(nullptr);
        AxisReceiver receiver;
        axis.AddReceiver(&receiver);
        // The receiver would follow the null pixel map if a message came, so the call has to
        // succeed without sending one.
        EXPECT_EQ(axis.OnScalingChanged(100, 0, nullptr), S_OK);
        EXPECT_EQ(receiver.log, "") << "a report without a pixel map";
        axis.RemoveReceiver(&receiver);
    });
}

TEST_F(GraphDragScaleTest, AnAxisNeverMadeRemovesNoObserver)
{
    graphtest::ClearScaleLog();
    {
        // Create is not called, so no control is taken over; the inner block ends the axis before
        // the log is read.
        GraphDragScaleWindow axis(nullptr, 110035, 100);
        EXPECT_FALSE(axis.observerRegistered);
    }
    EXPECT_EQ(graphtest::ScaleLog().find("RemoveObserver"), std::string::npos);
}

} // namespace
