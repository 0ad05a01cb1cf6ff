// The clipboard and global memory: who may open it, what it owns and frees, and what it refuses.
#include "platform/win32/ClipboardInternal.h"
#include "platform/win32/HandleTable.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using platform::detail::HandleKind;
using platform::detail::HandleObject;
using platform::detail::Handles;
using testing_support::WindowFixture;

// Stand-ins for the drawing layer's metafiles: objects in the handle table, deleted by the deleters
// the clipboard is handed.
int deletedMetafiles = 0;
int deletedEnhMetafiles = 0;

// The count goes up before the table lookup, so a call on a handle that is already gone is counted
// too. An expected count of exactly 1 therefore also rules out a second delete.
BOOL DeleteFakeMetafile(HMETAFILE metafile)
{
    ++deletedMetafiles;
    return Handles::Remove(metafile, HandleKind::Metafile) != nullptr ? TRUE : FALSE;
}

BOOL DeleteFakeEnhMetafile(HENHMETAFILE metafile)
{
    ++deletedEnhMetafiles;
    return Handles::Remove(metafile, HandleKind::EnhMetafile) != nullptr ? TRUE : FALSE;
}

// The kind must be the one the matching deleter passes to Handles::Remove; the template argument
// only changes the type the table handle is cast to.
template <class Handle>
Handle FakeMetafile(HandleKind kind)
{
    return reinterpret_cast<Handle>(Handles::Add(kind, std::make_unique<HandleObject>()));
}

// A movable block holding text as UTF-16 with its terminating 0.
HGLOBAL TextBlock(const std::u16string& text)
{
    // The size is in bytes and includes the terminator: "x" gives (1 + 1) * 2 = 4, the size
    // ARefusedBlockStaysTheCallers checks.
    const SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(block), text.c_str(), bytes);
    GlobalUnlock(block);
    return block;
}

class ClipboardTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Reset before the baseline is taken, so that blocks held over from an earlier test do not
        // enter liveBlocks_.
        platform::ResetClipboard();
        platform::detail::SetClipboardMetafileDeleters(&DeleteFakeMetafile, &DeleteFakeEnhMetafile);
        deletedMetafiles = 0;
        deletedEnhMetafiles = 0;
        liveBlocks_ = platform::LiveGlobalCount();
        window = Popup({0, 0, 100, 100});
        other = Popup({200, 0, 300, 100});
    }
    void TearDown() override
    {
        // The reset runs while the fake deleters are still installed and before the count is
        // compared. A block still live after it fails the test that left it behind.
        platform::ResetClipboard();
        platform::detail::SetClipboardMetafileDeleters(nullptr, nullptr);
        EXPECT_EQ(platform::LiveGlobalCount(), liveBlocks_) << "a global block leaked";
        WindowFixture::TearDown();
    }

    HWND window = nullptr;
    HWND other = nullptr;

private:
    std::size_t liveBlocks_ = 0;
};

TEST_F(ClipboardTest, EmptyingFreesEverythingItOwns)
{
    const std::size_t before = platform::LiveGlobalCount();
    const HMETAFILE metafile = FakeMetafile<HMETAFILE>(HandleKind::Metafile);
    const HENHMETAFILE enhanced = FakeMetafile<HENHMETAFILE>(HandleKind::EnhMetafile);
    // The block holds only the handle of the metafile, so emptying has two things to release here:
    // the block itself and the metafile named inside it.
    const HGLOBAL picture = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    *static_cast<METAFILEPICT*>(GlobalLock(picture)) = METAFILEPICT{8, 2540, 1270, metafile};
    GlobalUnlock(picture);
    const HGLOBAL text = TextBlock(u"Hi");

    ASSERT_TRUE(OpenClipboard(window));
    // Emptying is what makes the opening window the owner. The second half relies on this too: the
    // owner becomes the other window once that one has emptied the clipboard.
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), window);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
    EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, enhanced), enhanced);
    EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, picture), picture);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), text);
    const auto* units = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    EXPECT_EQ(std::u16string(units), u"Hi");
    GlobalUnlock(text);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT)) << "readable without opening";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    // Reading the data needs an open clipboard, unlike the availability queries just above.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

    ASSERT_TRUE(OpenClipboard(other));
    const HGLOBAL replacement = TextBlock(u"Ho");
    // Set without emptying first, so the "Hi" block is still held for this format and must be
    // freed by the call itself.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, replacement), replacement);
    EXPECT_EQ(GlobalSize(text), 0u) << "setting a format again frees what it held";
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(platform::LiveGlobalCount(), before) << "both text blocks and the picture block are freed";
    EXPECT_EQ(deletedMetafiles, 1) << "the metafile inside the picture";
    EXPECT_EQ(deletedEnhMetafiles, 1);
    EXPECT_EQ(Handles::Find(metafile, HandleKind::Metafile), nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(GetClipboardOwner(), other);
    CloseClipboard();
}

TEST_F(ClipboardTest, ARefusedBlockStaysTheCallers)
{
    const HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT) - 1);
    const HGLOBAL text = TextBlock(u"x");
    const HGLOBAL freed = TextBlock(u"y");
    // The variable keeps the stale handle value for the table below, where it has to be refused as
    // a handle and not as missing data.
    GlobalFree(freed);
    struct Case {
        const char* what;
        bool open;
        UINT format;
        HANDLE data;
        DWORD error;
    };
    // The expected error tells which check refused the call: the open state, then the format or a
    // null handle, then the block behind the handle.
    const Case cases[] = {
        {"clipboard not open", false, CF_UNICODETEXT, text, ERROR_CLIPBOARD_NOT_OPEN},
        {"another format", true, CF_TEXT, text, ERROR_INVALID_PARAMETER},
        {"no data", true, CF_UNICODETEXT, nullptr, ERROR_INVALID_PARAMETER},
        {"a freed block", true, CF_UNICODETEXT, freed, ERROR_INVALID_HANDLE},
        {"a block too small for a picture", true, CF_METAFILEPICT, small, ERROR_INVALID_HANDLE},
        {"a block for a metafile", true, CF_ENHMETAFILE, text, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        if (c.open) {
            ASSERT_TRUE(OpenClipboard(window)) << c.what;
        }
        // Cleared for each row, so that an error left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(SetClipboardData(c.format, c.data), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        if (c.open) {
            // If the clipboard had wrongly kept a refused block, emptying would free it and the
            // size checks after the loop would see 0.
            EmptyClipboard();
            CloseClipboard();
        }
    }
    EXPECT_EQ(GlobalSize(small), sizeof(METAFILEPICT) - 1) << "emptying left the refused blocks alone";
    EXPECT_EQ(GlobalSize(text), 4u);
    // GlobalFree returns null on success. The clipboard never owned these blocks, so the test has
    // to free them or the leak check in TearDown fails.
    EXPECT_EQ(GlobalFree(small), nullptr);
    EXPECT_EQ(GlobalFree(text), nullptr);
}

TEST_F(ClipboardTest, OnlyOneHolderAtATime)
{
    platform::SetClipboardBusy(true);
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(window)) << "another program holds it";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    platform::SetClipboardBusy(false);

    ASSERT_TRUE(OpenClipboard(window));
    // Opening again does not nest: the single CloseClipboard below releases the clipboard, and the
    // next one already fails.
    EXPECT_TRUE(OpenClipboard(window)) << "the holder may open it again";
    EXPECT_FALSE(OpenClipboard(other));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(OpenClipboard(nullptr));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

    ASSERT_TRUE(OpenClipboard(other));
    // The holder goes away without calling CloseClipboard, and that alone must let another window
    // in.
    DestroyWindow(other);
    EXPECT_TRUE(OpenClipboard(window)) << "a destroyed window holds nothing";
    CloseClipboard();
    // The stale handle value is refused with an error of its own, different from the one for a
    // clipboard held by somebody else.
    const HWND gone = other;
    EXPECT_FALSE(OpenClipboard(gone));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(GlobalMemoryTest, BlocksCountLocksAndFailCleanlyOnceFreed)
{
    const std::size_t live = platform::LiveGlobalCount();
    const HGLOBAL block = GlobalAlloc(GHND, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 10u);
    // Two locks are taken and three unlocks follow. The first leaves one lock and returns TRUE,
    // the second reaches zero and the third finds nothing to unlock.
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[9], 0) << "zeroed";
    EXPECT_EQ(GlobalLock(block), bytes) << "the same memory";
    EXPECT_TRUE(GlobalUnlock(block)) << "one lock left";
    // Reaching zero also returns FALSE, so only the last error separates it from a failure. The 5
    // set here shows that the call really writes ERROR_SUCCESS.
    SetLastError(5);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "unlocked";
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(block), nullptr);
    // A failing GlobalFree hands the handle back, where success gives null.
    EXPECT_EQ(GlobalFree(block), block) << "freed twice";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 4), nullptr) << "only movable blocks";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(platform::LiveGlobalCount(), live);
}

} // namespace
