// The view base window: the host's Copy, Print and Print Preview states, the print message, and the size
// grip with its hit test.
#include "HostedFramework.h"
#include "ViewTestObjects.h"

#include "host/app/HostPrintService.h"
#include "hostframework/HostServices.h"
#include "hostframework/OwlDocViewClass.h"
#include "platform/gdi/Snapshot.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowPos.h"
#include "tests/common/MessageLog.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Sets up a shown frame with a 200 by 150 view inside it. The pixel and hit-test numbers in the
// tests follow from that size: the grip is a 17 pixel square in the bottom right corner, so it
// starts at x = 200 - 17 = 183 and y = 150 - 17 = 133.
class ViewBaseTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        testing_support::WindowFixture::SetUp();
        viewClass = new HFWOwlDocViewClass<TestView>(L"", L"Test View", TestViewTypeId, &module);
        // The fixture's own reference, given back in TearDown after the view that was handed this
        // pointer is gone.
        viewClass->AddRef();
        frame.GetWindowAttr().W = 320;
        frame.GetWindowAttr().H = 260;
        ASSERT_TRUE(frame.Create());
        frame.Show(SW_SHOWNORMAL);
        view = new TestView(&frame, &module, viewClass, nullptr, &host);
        view->GetWindowAttr().W = 200;
        view->GetWindowAttr().H = 150;
        ASSERT_TRUE(view->Create());
    }
    void TearDown() override
    {
        // The view goes first, while its parent frame, view class and host object still exist. If
        // SetUp stopped early, view is still null and the delete does nothing.
        delete view;
        frame.Destroy();
        viewClass->Release();
        // The language belongs to the application and printText is static, so both outlast the
        // fixture. Resetting them keeps the Spanish cases from reaching later tests.
        CurrentHostApplication()->SetUILanguage(0x0409);
        TestView::printText = L"&Print Test View...";
        testing_support::WindowFixture::TearDown();
    }

    bool HostCanPrint()
    {
        // Starts as false, so a call that writes nothing counts as unable to print.
        VARIANT_BOOL canPrint = VARIANT_FALSE;
        CurrentHostApplication()->PrintService().CanPrint(&canPrint);
        return canPrint != VARIANT_FALSE;
    }
    LRESULT HitTest(int x, int y)
    {
        POINT point{x, y};
        // WM_NCHITTEST carries screen coordinates, while the tests give points relative to the
        // view's client area.
        ClientToScreen(view->GetHandle(), &point);
        return SendMessageW(view->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    }
    // Pixels of the grip square that are not the button face.
    int MarkedGripPixels()
    {
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        int marked = 0;
        // Covers x 183 to 199 and y 133 to 149, 289 pixels in all. The bounds must change together
        // with the view size in SetUp.
        for (int y = 133; y < 150; ++y)
            for (int x = 183; x < 200; ++x)
                marked += platform::PixelAt(view->GetHandle(), x, y) != face ? 1 : 0;
        return marked;
    }

    owl::TModule module{L"Test Module", nullptr};
    HFWOwlDocViewClass<TestView>* viewClass = nullptr;
    CountingHostView host;
    owl::TWindow frame{nullptr, L"Frame"};
    TestView* view = nullptr;
};

TEST_F(ViewBaseTest, TheTitleIsTheViewClassesDefaultName)
{
    EXPECT_EQ(std::wstring(view->Title().c_str()), L"Test View");
    EXPECT_EQ(std::wstring(view->GetCaption()), L"Test View");
}

TEST_F(ViewBaseTest, PrintReadsImprimirInSpanishOnly)
{
    struct Case {
        LANGID language;
        const wchar_t* text;
        const wchar_t* shown;
    };
    // Both 0x0C0A and 0x080A are Spanish, with different regions. Only a leading "&Print" is
    // exchanged and the rest is kept, so a text without the ampersand or one cut to "&Prin" stays
    // as it is even in Spanish.
    const Case cases[] = {
        {0x0C0A, L"&Print Test View...", L"&Imprimir Test View..."},
        {0x080A, L"&Print...", L"&Imprimir..."},
        {0x0409, L"&Print...", L"&Print..."},
        {0x0C0A, L"Print...", L"Print..."},
        {0x0C0A, L"&Prin", L"&Prin"},
    };
    // The expected state is asked of the host, so the test holds whether or not it can print. The
    // -1 is VARIANT_TRUE written as a number.
    const std::wstring enabled = HostCanPrint() ? L"enable -1" : L"enable 0";
    for (const Case& c : cases) {
        CurrentHostApplication()->SetUILanguage(c.language);
        TestView::printText = c.text;
        RecordingCommandUI state;
        ASSERT_EQ(view->Update(HostPrintCommand, &state), S_OK);
        EXPECT_EQ(state.calls, (std::vector<std::wstring>{std::wstring(L"text ") + c.shown, enabled}))
            << std::hex << c.language << " " << c.text;
    }
}

TEST_F(ViewBaseTest, CopyStatesItsTextBeforeEnablingAndPreviewIsOff)
{
    RecordingCommandUI copy;
    ASSERT_EQ(view->Update(HostCopyCommand, &copy), S_OK);
    EXPECT_EQ(copy.calls, (std::vector<std::wstring>{L"text Copy Test View", L"enable -1"}));
    RecordingCommandUI preview;
    ASSERT_EQ(view->Update(HostPrintPreviewCommand, &preview), S_OK);
    // Preview gets no text at all, only the disabled state.
    EXPECT_EQ(preview.calls, std::vector<std::wstring>{L"enable 0"});
}

TEST_F(ViewBaseTest, ThePrintMessageReachesThePrintServiceAndGoesOn)
{
    IMessage* message = nullptr;
    ASSERT_EQ(GetMessageCreator()->CreateMessage(HostPrintMessage, 0, 0, 0, 0, nullptr, &message), S_OK);
    // Other tests may have printed through the same application, so only the increase is checked.
    const int before = CurrentHostApplication()->PrintService().PrintRequests();
    EXPECT_EQ(view->MessageHandler()->HandleMessage(message), S_OK) << "answered 1: the message goes on";
    EXPECT_EQ(CurrentHostApplication()->PrintService().PrintRequests(), before + 1);
    message->Release();
}

TEST_F(ViewBaseTest, TheGripSizesTheFrameUnlessTheFrameIsMaximised)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "viewbase";
    std::filesystem::create_directories(dir);
    const testfiles::RemovedAtEnd removed(dir);

    ASSERT_TRUE(platform::SaveWindowPng(view->GetHandle(), (dir / "normal.png").string()));
    EXPECT_GT(MarkedGripPixels(), 0) << "the grip's lines";
    // 17 * 17 / 2 is 144 in whole numbers, so fewer than half of the pixels may differ from the
    // face colour.
    EXPECT_LT(MarkedGripPixels(), 17 * 17 / 2) << "on the face colour";
    EXPECT_EQ(platform::PixelAt(view->GetHandle(), 100, 75), GetSysColor(COLOR_WINDOW)) << "the view's own face";
    EXPECT_EQ(HitTest(190, 140), HTBOTTOMRIGHT);
    EXPECT_EQ(HitTest(183, 133), HTBOTTOMRIGHT) << "the square's top-left pixel";
    // One pixel left of the square's edge at 183, which already belongs to the client area.
    EXPECT_EQ(HitTest(182, 140), HTCLIENT);
    EXPECT_EQ(HitTest(100, 75), HTCLIENT);

    ShowWindow(frame.GetHandle(), SW_MAXIMIZE);
    // Only the frame's state has changed, so the view is told to repaint before its grip is read
    // again.
    view->Invalidate();
    ASSERT_TRUE(platform::SaveWindowPng(view->GetHandle(), (dir / "maximised.png").string()));
    EXPECT_EQ(MarkedGripPixels(), 0) << "a flat face-coloured square";
    EXPECT_EQ(HitTest(190, 140), HTCLIENT);
}

} // namespace
