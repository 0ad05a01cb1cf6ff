// The toolkit's clipboard object: it holds the clipboard open while it lives and only then places data.
#include "platform/owl/Clipboard.h"
#include "platform/win32/GlobalMemory.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

namespace {

class OwlClipboardTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The clipboard's state outlives a test, so data or a busy state left by one must not
        // reach the next.
        platform::ResetClipboard();
        owner = Popup({0, 0, 50, 50});
    }
    void TearDown() override
    {
        platform::ResetClipboard();
        WindowFixture::TearDown();
    }
    HWND owner = nullptr;
};

TEST_F(OwlClipboardTest, OpensForItsLifetimeAndPlacesDataThatOutlivesIt)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    {
        owl::TClipboard clipboard(owner);
        ASSERT_TRUE(clipboard.IsOpen());
        EXPECT_TRUE(clipboard.EmptyClipboard());
        // Once this succeeds the clipboard owns the block, so the test must not free it.
        EXPECT_EQ(clipboard.SetClipboardData(CF_UNICODETEXT, block), block);
        EXPECT_FALSE(OpenClipboard(nullptr)) << "held open by the object";
    }
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(GetClipboardOwner(), owner);
    // ASSERT, because GetClipboardData needs the clipboard open.
    ASSERT_TRUE(OpenClipboard(nullptr)) << "closed with the object";
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), block);
    CloseClipboard();
}

TEST_F(OwlClipboardTest, BusyClipboardDoesNotOpenAndLeavesTheDataToTheCaller)
{
    platform::SetClipboardBusy(true);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    {
        owl::TClipboard clipboard(owner);
        EXPECT_FALSE(clipboard.IsOpen());
        EXPECT_FALSE(static_cast<bool>(clipboard));
        EXPECT_FALSE(clipboard.EmptyClipboard());
        // The null result means ownership has not passed, so freeing stays with the caller;
        // GlobalFree returns null on success.
        EXPECT_EQ(clipboard.SetClipboardData(CF_UNICODETEXT, block), nullptr);
    }
    EXPECT_EQ(GlobalFree(block), nullptr) << "still the caller's block";
    platform::SetClipboardBusy(false);
    // The same owner now succeeds, so the refusal above came from the busy state and not from the
    // window.
    owl::TClipboard clipboard(owner);
    EXPECT_TRUE(clipboard.IsOpen());
}

} // namespace
