// Wait cursor and pointer position: system cursors, SetCursor's previous cursor, the remembered position.
#include "platform/win32/Cursor.h"
#include "platform/win32/Errors.h"

#include <gtest/gtest.h>

namespace {

// Cursor, position and call count outlive a single test, so they are reset on both sides: each
// test starts from no cursor and position 0, 0, and leaves nothing behind.
class CursorState : public testing::Test
{
protected:
    void SetUp() override { platform::ResetCursorState(); }
    void TearDown() override { platform::ResetCursorState(); }
};

TEST_F(CursorState, SystemCursorsAreStableDistinctHandles)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait);
    // The id is the resource number the handle was loaded by; a null cursor gives 0.
    EXPECT_EQ(platform::SystemCursorId(wait), 32514);
    EXPECT_EQ(platform::SystemCursorId(arrow), 32512);
    EXPECT_EQ(platform::SystemCursorId(nullptr), 0);
}

TEST_F(CursorState, UnknownCursorsFail)
{
    // An unknown number, a name string in place of a number, and a known number with a module
    // instance all have to end in the same error.
    const struct {
        HINSTANCE instance;
        LPCWSTR name;
    } cases[] = {
        {nullptr, MAKEINTRESOURCEW(1)},
        {nullptr, L"IDC_WAIT"},
        {reinterpret_cast<HINSTANCE>(0x1000), IDC_WAIT},  // a module's own cursors do not exist
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadCursorW(c.instance, c.name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    }
}

TEST_F(CursorState, SetCursorReturnsThePreviousCursor)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    // The wait-cursor pattern: show the wait cursor, then put the previous one back.
    HCURSOR previous = SetCursor(wait);
    EXPECT_EQ(previous, arrow);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(previous), wait);
    EXPECT_EQ(GetCursor(), arrow);
    // Null is a valid argument: it clears the current cursor and still returns the one it
    // replaced.
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(CursorState, PositionIsRememberedAndSetCallsCounted)
{
    // Starts off the expected 0, 0, so the checks prove that the call wrote both fields.
    POINT p{-1, -1};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_TRUE(SetCursorPos(120, -30));
    // The same position again: the count below is of calls, not of changes, so it reaches 2. The
    // negative coordinate is kept as given.
    EXPECT_TRUE(SetCursorPos(120, -30));
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, -30);
    EXPECT_EQ(platform::SetCursorPosCount(), 2u);

    SetLastError(0);
    EXPECT_FALSE(GetCursorPos(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    platform::ResetCursorState();
    EXPECT_EQ(platform::SetCursorPosCount(), 0u);
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 0);
}

} // namespace
