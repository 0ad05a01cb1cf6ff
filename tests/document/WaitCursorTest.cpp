// The wait cursor of long passes and the end of its scope.
#include "document/WaitCursor.h"

#include <gtest/gtest.h>

namespace {

TEST(WaitCursorTest, TheScopeShowsTheWaitCursorAndPutsTheSavedOneBack)
{
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR ibeam = LoadCursorW(nullptr, IDC_IBEAM);
    // The I-beam is set before the scope so that it is the cursor to be saved; it differs from the
    // wait cursor and from the arrow used later.
    SetCursor(ibeam);
    SetCursorPos(40, 30);
    {
        WaitCursor wait;
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), ibeam);

    SetCursor(arrow);
    // A null saved cursor leaves the arrow in place instead of hiding the pointer.
    RestoreCursor(nullptr);
    EXPECT_EQ(GetCursor(), arrow) << "without a saved cursor the shape is left to the window under the pointer";
    RestoreCursor(ibeam);
    EXPECT_EQ(GetCursor(), ibeam);
    POINT point{};
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 40);
    EXPECT_EQ(point.y, 30) << "the pointer stays where it is";
}

} // namespace
