/*
 * Answers questions about the machine from one SystemState: the setters at the end change its
 * settings and the Win32 calls that use them read them afresh, so a change shows at the next call.
 * Colours come from a fixed table instead, and the processor count, process id and thread id from
 * the real machine. The MonitorFrom calls lead to ByOverlap, which hands out the single monitor;
 * GetMonitorInfoW takes that handle back and describes it from the current screen settings.
 */
#include "platform/win32/System.h"

#include "platform/gdi/ObjectInternal.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Message.h"
#include "platform/win32/WindowInternal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <thread>

using namespace platform::detail;

namespace {

struct SystemState {
    platform::ScreenSettings screen;
    bool swapButtons = false;
    bool tooltipAnimation = true;
    bool tooltipFade = true;
    platform::WindowsVersion version;
    HMONITOR monitor = nullptr;
};

SystemState& System()
{
    static SystemState state;
    return state;
}

// Holds no data of its own: the monitor's rectangles are taken from the screen settings when asked
// for, so SetScreen need not touch it.
struct MonitorObject : HandleObject {};
using MonitorHandles = HandleTable<MonitorObject, HandleKind::Monitor>;

HMONITOR TheMonitor()
{
    SystemState& state = System();
    // Made at the first request and kept, so callers can compare monitor handles for equality.
    if (state.monitor == nullptr)
        state.monitor = MonitorHandles::Add<HMONITOR>(std::make_unique<MonitorObject>());
    return state.monitor;
}

RECT ScreenRect()
{
    const platform::ScreenSettings& s = System().screen;
    return RECT{0, 0, s.width, s.height};
}

// With a single monitor, "primary" and "nearest" come to the same, so a flag other than
// MONITOR_DEFAULTTONULL yields it even without an overlap.
HMONITOR ByOverlap(bool overlaps, DWORD flags)
{
    return overlaps || flags != MONITOR_DEFAULTTONULL ? TheMonitor() : nullptr;
}

// The classic system colours, by COLOR_ index.
struct SysColour {
    int index;
    COLORREF colour;
    // Null until GetSysColorBrush is first asked for this colour, then kept here for later calls.
    HBRUSH brush;
};

SysColour* FindColour(int index)
{
    // Static and not const because GetSysColorBrush stores its brushes in the entries; the
    // returned pointer stays valid for the whole run.
    static SysColour colours[] = {
        {COLOR_WINDOW, RGB(255, 255, 255), nullptr},       {COLOR_WINDOWTEXT, RGB(0, 0, 0), nullptr},
        {COLOR_HIGHLIGHT, RGB(10, 36, 106), nullptr},      {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255), nullptr},
        {COLOR_BTNFACE, RGB(212, 208, 200), nullptr},      {COLOR_BTNSHADOW, RGB(128, 128, 128), nullptr},
        {COLOR_GRAYTEXT, RGB(128, 128, 128), nullptr},     {COLOR_BTNTEXT, RGB(0, 0, 0), nullptr},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255), nullptr}, {COLOR_3DDKSHADOW, RGB(64, 64, 64), nullptr},
        {COLOR_3DLIGHT, RGB(212, 208, 200), nullptr},      {COLOR_INFOTEXT, RGB(0, 0, 0), nullptr},
        {COLOR_INFOBK, RGB(255, 255, 225), nullptr},       {COLOR_SCROLLBAR, RGB(212, 208, 200), nullptr},
        {COLOR_ACTIVECAPTION, RGB(10, 36, 106), nullptr},  {COLOR_INACTIVECAPTION, RGB(128, 128, 128), nullptr},
        {COLOR_WINDOWFRAME, RGB(0, 0, 0), nullptr},        {COLOR_CAPTIONTEXT, RGB(255, 255, 255), nullptr},
        {COLOR_INACTIVECAPTIONTEXT, RGB(212, 208, 200), nullptr},
    };
    for (SysColour& c : colours)
        if (c.index == index)
            return &c;
    return nullptr;
}

} // namespace

int WINAPI GetSystemMetrics(int index)
{
    const SystemState& state = System();
    const platform::ScreenSettings& s = state.screen;
    // Metrics are grouped by value, not by meaning: a case that must change alone has to leave its
    // group first.
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return s.width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return s.height;
    case SM_CXFULLSCREEN: return s.workArea.right - s.workArea.left;
    // The work area less one caption of 19 pixels (SM_CYCAPTION): 1040 - 19 = 1021 with the
    // default screen. The two numbers have to change together.
    case SM_CYFULLSCREEN: return s.workArea.bottom - s.workArea.top - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_SWAPBUTTON: return state.swapButtons ? 1 : 0;
    case SM_CMOUSEBUTTONS: return 3;
    // The only screen starts at the origin, so these two are truly 0, not unknown like the
    // default.
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    default: return 0;
    }
}

DWORD WINAPI GetSysColor(int index)
{
    const SysColour* c = FindColour(index);
    // 0 is also the colour of entries such as COLOR_WINDOWTEXT, so it does not show that an index
    // is missing; a null from GetSysColorBrush does.
    return c != nullptr ? c->colour : 0;
}

HBRUSH WINAPI GetSysColorBrush(int index)
{
    SysColour* c = FindColour(index);
    if (c == nullptr)
        return nullptr;
    if (c->brush == nullptr) {
        auto brush = std::make_unique<BrushObject>();
        brush->colour = c->colour;
        // Marks the brush as one DeleteObject leaves alone; otherwise a caller deleting it would
        // leave a dead handle in the table for the next caller.
        brush->stock = true;
        c->brush = BrushHandles::Add<HBRUSH>(std::move(brush));
    }
    return c->brush;
}

BOOL WINAPI SystemParametersInfoW(UINT action, UINT, PVOID pvParam, UINT)
{
    const SystemState& state = System();
    // A null pointer skips the switch and ends in the same error as an unknown action.
    if (pvParam != nullptr) {
        switch (action) {
        case SPI_GETWORKAREA: *static_cast<RECT*>(pvParam) = state.screen.workArea; return TRUE;
        case SPI_GETTOOLTIPANIMATION: *static_cast<BOOL*>(pvParam) = state.tooltipAnimation; return TRUE;
        case SPI_GETTOOLTIPFADE: *static_cast<BOOL*>(pvParam) = state.tooltipFade; return TRUE;
        default: break;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HMONITOR WINAPI MonitorFromPoint(POINT point, DWORD flags) { return ByOverlap(Contains(ScreenRect(), point), flags); }

HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags)
{
    // A null rectangle counts as overlapping nothing, so the flags alone decide.
    if (rect == nullptr)
        return ByOverlap(false, flags);
    const RECT s = ScreenRect();
    // The intersection must have width and height. A rectangle starting at x = 1920 on a 1920 wide
    // screen only touches it: max(1920, 0) < min(right, 1920) is false. An empty rectangle never
    // overlaps either.
    const bool overlaps = std::max(rect->left, s.left) < std::min(rect->right, s.right) &&
                          std::max(rect->top, s.top) < std::min(rect->bottom, s.bottom);
    return ByOverlap(overlaps, flags);
}

HMONITOR WINAPI MonitorFromWindow(HWND window, DWORD flags)
{
    // A bad window gives null whatever the flags say; the default monitor is only for windows that
    // exist.
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return nullptr;
    // The overload taking a Window gives that window's rectangle; the one without arguments above
    // gives the whole screen.
    const RECT r = ScreenRect(*w);
    return MonitorFromRect(&r, flags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    // Checked before info, so a bad handle together with a null info reports ERROR_INVALID_HANDLE.
    if (MonitorHandles::Find(monitor) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (info == nullptr || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = ScreenRect();
    info->rcWork = System().screen.workArea;
    info->dwFlags = MONITORINFOF_PRIMARY;
    // The size is the only sign that the caller's structure has room for szDevice; a plain
    // MONITORINFO must not be written past its end.
    if (info->cbSize == sizeof(MONITORINFOEXW))
        std::wcscpy(static_cast<MONITORINFOEXW*>(info)->szDevice, L"\\\\.\\DISPLAY1");
    return TRUE;
}

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info)
{
    if (info == nullptr || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                            info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const platform::WindowsVersion& v = System().version;
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = v.platformId;
    // szCSDVersion holds 128 characters: at most 127 of the text and the zero written after them.
    // A longer text is cut.
    const std::size_t n = std::min<std::size_t>(v.servicePack.size(), 127);
    std::wmemcpy(info->szCSDVersion, v.servicePack.c_str(), n);
    info->szCSDVersion[n] = L'\0';
    // As with the monitor, the size given by the caller decides whether the extra fields exist.
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = static_cast<OSVERSIONINFOEXW*>(info);
        ex->wServicePackMajor = v.servicePack.empty() ? 0 : 1;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = 1; // workstation
        ex->wReserved = 0;
    }
    return TRUE;
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO info)
{
    if (info == nullptr)
        return;
    *info = SYSTEM_INFO{};
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwPageSize = 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFF);
    // hardware_concurrency may answer 0 when the count is unknown; at least one processor is
    // reported.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    info->dwNumberOfProcessors = processors;
    // One bit per processor: 8 give (1 << 8) - 1 = 0xFF. Shifting a 64-bit value by 64 is
    // undefined, so from 64 processors on all bits are set directly.
    info->dwActiveProcessorMask = processors >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << processors) - 1;
    info->dwProcessorType = 8664;
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
}

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// The kernel's thread id, distinct for each live thread; in the process's main thread it equals
// GetCurrentProcessId.
DWORD WINAPI GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

namespace platform {

// Replaces all the screen settings at once. The work area is not derived from width and height, so
// the host passes a matching one.
void SetScreen(const ScreenSettings& screen) { System().screen = screen; }

ScreenSettings Screen() { return System().screen; }

void SetSwapMouseButtons(bool swapped) { System().swapButtons = swapped; }

void SetTooltipEffects(bool animation, bool fade)
{
    System().tooltipAnimation = animation;
    System().tooltipFade = fade;
}

void SetWindowsVersion(const WindowsVersion& version) { System().version = version; }

} // namespace platform
