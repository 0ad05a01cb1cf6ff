// The dialog base, the message-box owner, the version tests and the metafile and printer helpers.
#include "ControlsHost.h"

#include "../common/MessageLog.h"
#include "controls/DialogBase.h"
#include "controls/MessageBoxParent.h"
#include "controls/PrintHelpers.h"
#include "controls/WindowsVersion.h"
#include "host/app/HostApplication.h"
#include "platform/owl/Application.h"
#include "platform/owl/PrintDc.h"
#include "platform/win32/Profile.h"

#include <gtest/gtest.h>

namespace {

using testing_support::WindowFixture;

TEST(WindowsVersionTest, VisualStylesFromXpAndNt6FromVista)
{
    struct Case {
        DWORD platformId, major, minor;
        bool themed, nt6;
    };
    // Both answers need the NT platform id: 6.1 on VER_PLATFORM_WIN32_WINDOWS gives false twice.
    // Themes are no plain "5.1 or later" check either, since 5.2 lies between two themed versions
    // and is not themed itself.
    const Case cases[] = {
        {VER_PLATFORM_WIN32_NT, 5, 0, false, false},
        {VER_PLATFORM_WIN32_NT, 5, 1, true, false},
        {VER_PLATFORM_WIN32_NT, 5, 2, false, false},
        {VER_PLATFORM_WIN32_NT, 6, 0, true, true},
        {VER_PLATFORM_WIN32_NT, 6, 1, true, true},
        {VER_PLATFORM_WIN32_WINDOWS, 6, 1, false, false},
        {0, 0, 0, false, false}, // a failed query leaves the record zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.platformId << " " << c.major << "." << c.minor);
        OSVERSIONINFOW os{};
        os.dwPlatformId = c.platformId;
        os.dwMajorVersion = c.major;
        os.dwMinorVersion = c.minor;
        EXPECT_EQ(KVT::IsThemedWindowsVersion(os), c.themed);
        EXPECT_EQ(KVT::IsNT6OrLater(os), c.nt6);
    }
}

TEST(WindowsVersionTest, TheSystemIsReadOnceAndKept)
{
    // The platform reports NT 6.1 unless the host says otherwise; later changes are not seen.
    EXPECT_TRUE(KVT::IsThemedWindowsVersion());
    // Read afresh, 5.2 would be neither themed nor NT 6, so the two true answers below can only
    // come from the record kept since the first query. That also means the first query has to
    // happen while the default 6.1 is still reported.
    platform::SetWindowsVersion(platform::WindowsVersion{5, 2, 3790, VER_PLATFORM_WIN32_NT, L""});
    EXPECT_TRUE(KVT::IsThemedWindowsVersion());
    EXPECT_TRUE(KVT::IsNT6OrLater());
    EXPECT_EQ(KVT::GetSystemVersionInfo().os.dwMinorVersion, 1u);
    platform::SetWindowsVersion(platform::WindowsVersion{});
}

class MessageBoxParentTest : public WindowFixture {
protected:
    void TearDown() override
    {
        // The application object is shared by the whole test program, so a main window left set
        // would decide the owner in later tests as well.
        TestApplication().SetMainWindow(nullptr);
        WindowFixture::TearDown();
    }
};

TEST_F(MessageBoxParentTest, TheHostMainWindowComesFirst)
{
    // A second top-level window lower in the z-order. Without a main window the lowest one is
    // chosen, so getting main below shows that the host's setting wins over the z-order search.
    Popup({0, 0, 50, 50});
    const HWND main = Popup({10, 10, 60, 60});
    TestApplication().SetMainWindow(main);
    EXPECT_EQ(KVT::GetMessageBoxParent(), main);
}

TEST_F(MessageBoxParentTest, WithoutMainWindowTheLowestOwnTopLevelWindow)
{
    EXPECT_EQ(KVT::GetMessageBoxParent(), nullptr) << "no window at all";

    const HWND first = Popup({0, 0, 50, 50});
    const HWND second = Popup({10, 10, 60, 60});
    Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, second); // children are never owners
    // With NOMOVE and NOSIZE the call changes nothing but the z-order. Creation order alone would
    // leave first at the bottom, so this tells "lowest" apart from "oldest".
    ASSERT_TRUE(SetWindowPos(second, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(KVT::GetMessageBoxParent(), second);
    ASSERT_TRUE(SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(KVT::GetMessageBoxParent(), first);

    // The list runs from top to bottom. After the two moves second lies above first, so it is
    // entry 0. A disabled window stays in the list and is only marked as such, and the child of
    // second is not counted, hence two entries.
    EnableWindow(second, FALSE);
    const KVT::TopmostWindow list;
    ASSERT_EQ(list.Windows().size(), 2u);
    EXPECT_EQ(list.Windows()[0].window, second);
    EXPECT_FALSE(list.Windows()[0].enabled);
    EXPECT_TRUE(list.Windows()[1].enabled);
}

// The caption shows which language's version of template 62000 was loaded. The application object
// is made anew in each pass, so one case's language cannot carry over into the next.
TEST_F(WindowFixture, DialogTemplateFollowsTheApplicationsLanguage)
{
    struct Case {
        LANGID language;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {MAKELANGID(0x0A, SUBLANG_DEFAULT), L"Spanish"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), L"English"},
    };
    for (const Case& c : cases) {
        owl::TApplication application(L"Test");
        application.SetLangId(c.language);
        owl::TWindow parent(nullptr, L"Parent");
        ASSERT_TRUE(parent.Create());
        auto dialog = std::make_unique<KVT::DialogBase>(&parent, 62000);
        ASSERT_TRUE(dialog->Create());
        wchar_t caption[32] = {};
        GetWindowTextW(dialog->GetHandle(), caption, 32);
        EXPECT_STREQ(caption, c.caption);
        // The caller owns the dialog: destroying its window leaves the object to be deleted here.
        dialog->Destroy();
        // The dialog was given a pointer to parent, a local of this pass, so the dialog object is
        // deleted while parent still exists.
        dialog.reset();
        parent.Destroy();
    }
}

// A DC whose physical size and resolution are given.
class SizedDc : public owl::TDC {
public:
    // The base gets a null handle: there is no device behind this object, and the four figures
    // come from caps_ alone. Sizes are in millimetres, as GetDeviceCaps reports them.
    SizedDc(int horzRes, int horzSize, int vertRes, int vertSize)
        : owl::TDC(nullptr), caps_{horzRes, horzSize, vertRes, vertSize}
    {}
    int GetDeviceCaps(int index) const override
    {
        switch (index) {
        case HORZRES: return caps_[0];
        case HORZSIZE: return caps_[1];
        case VERTRES: return caps_[2];
        case VERTSIZE: return caps_[3];
        default: return 96; // pixels per inch, which must not count
        }
    }

private:
    int caps_[4];
};

// HIMETRIC units are hundredths of a millimetre, so 510 mm is 51000 units. By the 96 pixels per
// inch of the fake's default answer the width would be 10000 * 96 / 2540 = 377.9, so the expected
// 376 proves that the physical size was used.
TEST(PrintHelpersTest, HiMetricUsesThePhysicalSizeAndTruncates)
{
    // 10000 * 1920 / 51000 = 376.47; 5000 * 1080 / 28700 = 188.15.
    const owl::TSize pixels = KVT::HiMetricToPixels(owl::TSize(10000, 5000), SizedDc(1920, 510, 1080, 287));
    EXPECT_EQ(pixels.cx, 376);
    EXPECT_EQ(pixels.cy, 188);
}

TEST(PrintHelpersTest, DefaultPrinterNeedsDeviceDriverAndPortElseTheScreen)
{
    struct Case {
        const wchar_t* entry;
        bool printer;
    };
    // The entry has the form "device,driver,port". The last row also shows that the driver name is
    // matched without regard to case and that a fourth field does no harm.
    const Case cases[] = {
        {L"", false},
        {L"P", false},
        {L"P,pdf", false},              // no port: not a full entry
        {L"P,nosuchdriver,FILE:", false}, // a printer that cannot be opened
        {L"P,pdf,FILE:", true},
        {L"Office,PDF,LPT1:,extra", true}, // the port and anything after it are not used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry \"" << std::string(c.entry, c.entry + wcslen(c.entry)) << "\"");
        platform::SetProfileString(L"windows", L"device", c.entry);
        const std::unique_ptr<owl::TDC> dc = KVT::GetDefaultPrinterDC();
        // A missing or unusable printer must still give a DC, so callers can measure with the
        // screen instead of handling null.
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(dynamic_cast<owl::TPrintDC*>(dc.get()) != nullptr, c.printer);
        EXPECT_EQ(dc->GetDeviceCaps(TECHNOLOGY), c.printer ? DT_RASPRINTER : DT_RASDISPLAY);
    }
    // The profile entry is process-wide and would otherwise stay for later tests.
    platform::ResetProfile();
}

TEST(PrintHelpersTest, MetafileConversionAndOwnership)
{
    // Taken before anything is recorded, so the comparison at the end covers the enhanced metafile
    // and both conversions.
    const std::size_t before = platform::LiveMetafileCount();
    EXPECT_EQ(KVT::EnhToWinMetaFile(nullptr, nullptr), nullptr);

    const HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(recorder, nullptr);
    Rectangle(recorder, 1, 2, 30, 40);
    const HENHMETAFILE enhanced = CloseEnhMetaFile(recorder);
    {
        KVT::ScopedMetaFile converted(KVT::EnhToWinMetaFile(nullptr, enhanced));
        ASSERT_NE(converted.metafile, nullptr);
        const std::vector<std::string> calls = platform::DescribeMetafile(converted.metafile);
        ASSERT_FALSE(calls.empty());
        // Only the last record is checked, because the conversion may put set-up records ahead of
        // the drawing.
        EXPECT_NE(calls.back().find("Rectangle"), std::string::npos) << calls.back();
    }
    HMETAFILE handedOn = nullptr;
    {
        KVT::ScopedMetaFile kept(KVT::EnhToWinMetaFile(nullptr, enhanced));
        // With owns cleared the destructor leaves the handle alone, and whoever took the copy must
        // delete it. The successful DeleteMetaFile below does so and proves at once that the
        // handle was still valid.
        kept.owns = false;
        handedOn = kept.metafile;
    }
    EXPECT_TRUE(DeleteMetaFile(handedOn)) << "a metafile handed on stays alive";
    DeleteEnhMetaFile(enhanced);
    EXPECT_EQ(KVT::EnhToWinMetaFile(nullptr, enhanced), nullptr) << "a dead metafile has no Windows form";
    EXPECT_EQ(platform::LiveMetafileCount(), before);
}

} // namespace
