// The system as the host sets it up: screen and monitor, metrics, classic colours, user settings,
// the Windows version, the processor and the shell's folder and requests.
#include "platform/Windows.h"

#include <gtest/gtest.h>

namespace {

// Indexes with no entry, such as 12345, must answer 0 like GetSystemMetrics on Windows, so callers
// get a harmless number instead of an error.
TEST(SystemTest, MetricsOfTheDefaultScreen)
{
    struct Case {
        int index;
        int expected;
    };
    const Case cases[] = {
        {SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17},
        {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4}, {SM_SWAPBUTTON, 0}, {SM_CMONITORS, 1},
        {SM_CXEDGE, 2},      {SM_CXBORDER, 1},    {SM_CYCAPTION, 19}, {12345, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSystemMetrics(c.index), c.expected) << "index " << c.index;
    // The setting is shared by the whole process. It is switched back at the end because the table
    // above expects SM_SWAPBUTTON to be 0.
    platform::SetSwapMouseButtons(true);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
    platform::SetSwapMouseButtons(false);
}

TEST(SystemTest, TheHostSetsTheScreenAndTheMonitorFollows)
{
    // Other tests count on the 1920 by 1080 screen, so the current settings are kept here and put
    // back as the last step.
    const platform::ScreenSettings saved = platform::Screen();
    // The work area ends at 984 on a 1024 line screen, leaving 40 lines at the bottom. The two
    // heights differ so that a mix-up of screen and work area shows.
    platform::SetScreen({1280, 1024, {0, 0, 1280, 984}, 32});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, 984);

    const HMONITOR monitor = MonitorFromPoint({100, 100}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(monitor, nullptr);
    // With a width of 1280 the last column is 1279, so x = 1300 lies outside. The flag decides the
    // answer: null, or the nearest monitor, which is the only one here.
    EXPECT_EQ(MonitorFromPoint({1300, 100}, MONITOR_DEFAULTTONULL), nullptr) << "off the screen";
    EXPECT_EQ(MonitorFromPoint({1300, 100}, MONITOR_DEFAULTTONEAREST), monitor);
    // Only columns 1200 to 1279 overlap the screen; a partial overlap is enough to find the
    // monitor.
    const RECT across{1200, 0, 1400, 10};
    EXPECT_EQ(MonitorFromRect(&across, MONITOR_DEFAULTTONULL), monitor);
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
    EXPECT_EQ(info.rcMonitor.right, 1280);
    EXPECT_EQ(info.rcWork.bottom, 984);
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    // GetMonitorInfoW tells the plain structure from the extended one by cbSize, and 3 matches
    // neither.
    info.cbSize = 3;
    EXPECT_FALSE(GetMonitorInfoW(monitor, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    MONITORINFO plain{sizeof(MONITORINFO), {}, {}, 0};
    // Both handle types are pointers, so the cast compiles and the kind must be checked at run
    // time. The size in plain is right, which leaves the handle as the only reason to fail.
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(GetSysColorBrush(COLOR_WINDOW)), &plain))
        << "a brush is no monitor";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    platform::SetScreen(saved);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

TEST(SystemTest, ClassicSystemColours)
{
    struct Case {
        int index;
        COLORREF expected;
    };
    const Case cases[] = {
        {COLOR_WINDOW, RGB(255, 255, 255)},       {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_HIGHLIGHT, RGB(10, 36, 106)},      {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_BTNFACE, RGB(212, 208, 200)},      {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},     {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_3DLIGHT, RGB(212, 208, 200)},
        {COLOR_INFOTEXT, RGB(0, 0, 0)},           {COLOR_INFOBK, RGB(255, 255, 225)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSysColor(c.index), c.expected) << "COLOR_ index " << c.index;
    // A COLORREF is laid out as 0x00BBGGRR: 212 is D4 in the low byte, 208 is D0 and 200 is C8.
    EXPECT_EQ(RGB(212, 208, 200), 0x00C8D0D4u) << "red in the low byte";
    // Asking twice must give the same handle, since system colour brushes belong to the system and
    // callers do not delete them.
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_NE(face, nullptr);
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face) << "one brush per colour";
    EXPECT_NE(GetSysColorBrush(COLOR_WINDOW), face);
    EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

TEST(SystemTest, UserSettingsVersionAndProcessor)
{
    BOOL on = FALSE;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETTOOLTIPANIMATION, 0, &on, 0));
    EXPECT_TRUE(on);
    // The second argument is what SPI_GETTOOLTIPFADE reports. The variable still holds TRUE from
    // the query before, so FALSE proves that the call wrote it.
    platform::SetTooltipEffects(true, false);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETTOOLTIPFADE, 0, &on, 0));
    EXPECT_FALSE(on);
    platform::SetTooltipEffects(true, true);
    EXPECT_FALSE(SystemParametersInfoW(0x9999, 0, &on, 0));

    // The caller states the structure's size before the call, which is how one function serves
    // both the extended and the plain form.
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    ASSERT_TRUE(GetVersionExW(&version));
    EXPECT_EQ(version.dwMajorVersion, 6u);
    EXPECT_EQ(version.dwMinorVersion, 1u);
    EXPECT_EQ(version.dwBuildNumber, 7601u);
    EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(std::wstring(version.szCSDVersion), L"Service Pack 1");
    platform::SetWindowsVersion({5, 2, 3790, VER_PLATFORM_WIN32_NT, L""});
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    ASSERT_TRUE(GetVersionExW(&plain));
    EXPECT_EQ(plain.dwMajorVersion, 5u);
    EXPECT_EQ(plain.dwMinorVersion, 2u);
    platform::SetWindowsVersion({});
    // Twelve bytes are too few for even the plain structure, so the call must fail instead of
    // filling it.
    plain.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&plain));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(info.dwPageSize, 4096u);
    // The processor count depends on the machine running the test, so only a lower bound can be
    // checked.
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_NE(GetCurrentProcessId(), 0u);
}

TEST(SystemTest, DocumentsFolderAndShellRequests)
{
    wchar_t path[MAX_PATH];
    platform::SetDocumentsFolder(L"/home/user/Documents");
    // The create flag is combined with the folder number in one argument, so the folder must still
    // be recognised with that extra bit set.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::wstring(path), L"/home/user/Documents");
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x001A, nullptr, 0, path), E_INVALIDARG) << "another folder";
    platform::SetDocumentsFolder(L"");
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, path), E_FAIL) << "no documents folder";

    // Requests add up in a shared list. Clearing it first makes the count of one below mean this
    // request alone.
    platform::ClearShellExecuteCalls();
    const HINSTANCE answer = ShellExecuteW(nullptr, L"open", L"https://example.org/help", nullptr, nullptr, 1);
    // ShellExecuteW returns a number dressed as a handle: values above 32 mean success, lower ones
    // are error codes.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(answer), 32u);
    const auto calls = platform::ShellExecuteCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, L"open");
    EXPECT_EQ(calls[0].file, L"https://example.org/help");
    EXPECT_EQ(calls[0].showCommand, 1);
    platform::ClearShellExecuteCalls();
}

} // namespace
