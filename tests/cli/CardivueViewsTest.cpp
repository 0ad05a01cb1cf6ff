// The module's views in the stand-in host: the document's view commands open frames with the module's
// windows, the host closes them as a user would, and the end of a session closes what is still open.
#include "core/String.h"
#include "host/cli/CardivueSession.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/gdi/Snapshot.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Hook.h"
#include "platform/win32/Library.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"
#include "tests/common/RecordingCommandUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

template <class Proc>
Proc FrameworkExport(const char* name)
{
    HMODULE library = GetModuleHandleW(L"Hfw.dll");
    return library != nullptr ? reinterpret_cast<Proc>(GetProcAddress(library, name)) : nullptr;
}

std::shared_ptr<hostrec::Recording> OneChannelRecording()
{
    auto recording = std::make_shared<hostrec::Recording>();
    recording->name = L"tiny";
    hostrec::Block block;
    block.sampleInterval = 0.001;
    block.channels.push_back({L"ECG", L"mV", {}, std::vector<float>(100, 0.0f)});
    recording->blocks.push_back(std::move(block));
    return recording;
}

void OpenDocument(cli::CardivueSession& session)
{
    session.LoadModule(cli::ProgramFolder() / "Cardivue.zfwext");
    session.OpenRecording(OneChannelRecording());
    session.OpenEcgDocument();
}

std::wstring TextOf(HWND window)
{
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

// The host document's title as a view reads it.
std::wstring DocumentTitle(IUnknown* document)
{
    IHostDocumentTitle* title = nullptr;
    if (FAILED(document->QueryInterface(IID_IHostDocumentTitle, reinterpret_cast<void**>(&title))))
        return L"<no title interface>";
    BSTR text = nullptr;
    title->GetTitle(&text);
    title->Release();
    std::wstring result = text != nullptr ? text : L"<null>";
    SysFreeString(text);
    return result;
}

// The windows below parent, in order.
std::vector<HWND> Descendants(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void OpenEveryViewAndCloseThemAll(cli::CardivueSession& session, HfwViewCountProc count, HfwViewProc view,
                                  HfwCloseViewProc close)
{
    const struct {
        USHORT command;
        const wchar_t* name;
    } commands[] = {
        {4, L"ECG Beat Classifier View"}, {5, L"ECG Averaging View"}, {24, L"Cardivue Table View"},
        {7, L"ECG QT/RR Plot"},           {8, L"ECG QT/Time Plot"},   {9, L"ECG RR/Time Plot"},
        {10, L"ECG Waterfall Plot"},
    };
    ULONG opened = 0;
    for (const auto& c : commands) {
        SCOPED_TRACE(testing::Message() << c.command);
        session.RunCommand(session.DocumentCommandId(c.command), "view command");
        ASSERT_EQ(count(), ++opened);
        HWND frame = nullptr;
        ASSERT_EQ(view(opened - 1, &frame, nullptr, nullptr), S_OK);
        EXPECT_EQ(TextOf(frame), c.name);
        std::vector<HWND> below = Descendants(frame);
        // The views' own windows (plots, bars) lie below the view.
        std::erase_if(below, [frame](HWND w) { return GetParent(w) != frame; });
        ASSERT_EQ(below.size(), 1u) << "the module's window is the frame's only child";
        EXPECT_EQ(TextOf(below[0]), c.name);
    }

    // The host's Copy command through the first view's proxy reaches the view window's enabler.
    IUnknown* first = nullptr;
    ASSERT_EQ(view(0, nullptr, &first, nullptr), S_OK);
    IHFWCommandHandler* handler = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IHFWCommandHandler, reinterpret_cast<void**>(&handler)), S_OK);
    RecordingCommandUI state;
    EXPECT_EQ(handler->Update(0x80170004u, &state), S_OK);
    EXPECT_EQ(state.calls, (std::vector<std::wstring>{L"text Copy Beat Classifier View", L"enable -1"}));
    handler->Release();

    // Closed as the user closes them: each view class is left with no open view.
    IDocView2* anyView = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IDocView2, reinterpret_cast<void**>(&anyView)), S_OK);
    IDocViewClass* classifier = nullptr;
    ASSERT_EQ(anyView->GetViewClass(&classifier), S_OK);
    anyView->Release();
    auto classCounts = FrameworkExport<HfwViewClassCountsProc>(HfwViewClassCountsName);
    ULONG initialised = 0, activated = 0;
    ASSERT_EQ(classCounts(classifier, &initialised, &activated), S_OK);
    EXPECT_EQ(initialised, 1u) << "the host initialises a view class once, when it first opens a view of it";
    EXPECT_EQ(activated, 1u);
    auto hostCounts = FrameworkExport<HfwViewHostCountsProc>(HfwViewHostCountsName);
    ULONG closed = 0;
    ASSERT_EQ(hostCounts(0, &closed, &activated), S_OK);
    EXPECT_EQ(activated, 1u);
    EXPECT_EQ(closed, 0u);

    // The host's veto and the frame's refusal keep the view open.
    auto refusals = FrameworkExport<HfwSetViewRefusalsProc>(HfwSetViewRefusalsName);
    HWND firstFrame = nullptr;
    view(0, &firstFrame, nullptr, nullptr);
    ASSERT_EQ(refusals(0, TRUE, S_OK), S_OK);
    EXPECT_EQ(close(0), S_FALSE);
    ASSERT_EQ(refusals(0, FALSE, 1), S_OK);
    EXPECT_EQ(close(0), S_FALSE);
    EXPECT_EQ(count(), 7u);
    EXPECT_TRUE(IsWindow(firstFrame));
    ASSERT_EQ(refusals(0, FALSE, S_OK), S_OK);

    while (count() > 0) {
        HWND frame = nullptr;
        view(count() - 1, &frame, nullptr, nullptr);
        ASSERT_EQ(close(count() - 1), S_OK);
        EXPECT_FALSE(IsWindow(frame));
    }
    LONG open = -1;
    EXPECT_EQ(classifier->GetOpenViewCount(0, &open), S_OK);
    EXPECT_EQ(open, 0);
    classifier->Release();
}

// Pixels of colour in the windows below window, on every other row.
int PixelsOfColour(HWND window, COLORREF colour)
{
    int n = 0;
    for (HWND w : Descendants(window)) {
        RECT r{};
        GetClientRect(w, &r);
        for (int y = 0; y < r.bottom; y += 2)
            for (int x = 0; x < r.right; ++x)
                n += platform::PixelAt(w, x, y) == colour ? 1 : 0;
    }
    return n;
}

// A view that the host opens hears its data document's notifications until it is closed: the display
// settings the user changes in the host reach the Averaging View's grid.
void OpenViewsHearTheirDataDocument(cli::CardivueSession& session, HfwViewCountProc count, HfwViewProc view,
                                    HfwCloseViewProc close)
{
    auto observers = FrameworkExport<HfwTestObserverCountProc>(HfwTestObserverCountName);
    ASSERT_NE(observers, nullptr);
    void* subject = static_cast<ISubject*>(&session.Data());
    const ULONG before = observers(subject);
    session.RunCommand(session.DocumentCommandId(5), "Averaging View");
    ASSERT_EQ(count(), 1u);
    EXPECT_GT(observers(subject), before) << "the view is attached to its data document";
    HWND frame = nullptr;
    ASSERT_EQ(view(0, &frame, nullptr, nullptr), S_OK);
    // The stand-in frame does not lay out its child: the view is given its size as the view command does.
    std::vector<HWND> below = Descendants(frame);
    std::erase_if(below, [frame](HWND w) { return GetParent(w) != frame; });
    ASSERT_EQ(below.size(), 1u);
    HWND module = below[0];
    SetWindowPos(frame, nullptr, 0, 0, 440, 360, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(module, nullptr, 0, 0, 400, 300, SWP_NOZORDER);
    session.Pump();
    constexpr COLORREF grid = 0x00C000C0; // the host's display colour 11
    EXPECT_EQ(PixelsOfColour(frame, grid), 0);
    session.Data().SetChannelDisplayProperty(0, 0x800c000a, 11);
    session.Data().SetChannelDisplayProperty(0, 0x800c0009, 1);
    EXPECT_EQ(session.Data().DisplaySettingsChanged().hr, S_OK);
    session.Pump();
    EXPECT_GT(PixelsOfColour(frame, grid), 100) << "the grid in the host's colour";
    ASSERT_EQ(close(0), S_OK);
    EXPECT_EQ(observers(subject), before) << "a closed view is detached";
    EXPECT_NE(session.Data().DisplaySettingsChanged().hr, E_ABORT);
    session.Data().SetChannelDisplayProperty(0, 0x800c0009, 0);
}

// The view's host object leads to the document: its title (the recording's name, which the host may change)
// and the ECG document itself.
void ExpectTheViewsDocument(cli::CardivueSession& session, HfwViewProc view)
{
    IUnknown* docView = nullptr;
    ASSERT_EQ(view(0, nullptr, &docView, nullptr), S_OK);
    IDocView2* asView = nullptr;
    ASSERT_EQ(docView->QueryInterface(IID_IDocView2, reinterpret_cast<void**>(&asView)), S_OK);
    IUnknown* hostView = nullptr;
    ASSERT_EQ(asView->GetHostView(&hostView), S_OK);
    asView->Release();
    IHostView* host = nullptr;
    ASSERT_EQ(hostView->QueryInterface(IID_IHostView, reinterpret_cast<void**>(&host)), S_OK);
    hostView->Release();
    IUnknown* document = nullptr;
    ASSERT_EQ(host->GetRegistration(&document), S_OK);
    host->Release();
    ASSERT_NE(document, nullptr);

    EXPECT_EQ(DocumentTitle(document), L"tiny") << "the recording's name";
    auto setTitle = FrameworkExport<HfwSetDocumentTitleProc>(HfwSetDocumentTitleName);
    ASSERT_EQ(setTitle(session.EcgDocument(), L"renamed"), S_OK);
    EXPECT_EQ(DocumentTitle(document), L"renamed");
    IUnknown* ecg = nullptr;
    ASSERT_EQ(document->QueryInterface("{C3E53371-BA24-4FAE-AED2-87E573969344}"_guid, reinterpret_cast<void**>(&ecg)),
              S_OK);
    IUnknown* expected = nullptr;
    session.EcgDocument()->QueryInterface("{C3E53371-BA24-4FAE-AED2-87E573969344}"_guid,
                                          reinterpret_cast<void**>(&expected));
    EXPECT_EQ(ecg, expected) << "the ECG document answers through the host document object";
    ecg->Release();
    expected->Release();
    document->Release();
}

// The client size of each window that is sized or has its frame painted while it shows, as it opens.
std::vector<std::pair<HWND, SIZE>>& SizesSeen()
{
    static std::vector<std::pair<HWND, SIZE>> seen;
    return seen;
}

LRESULT CALLBACK RecordSizes(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code >= 0 && call != nullptr && IsWindowVisible(call->hwnd) &&
        (call->message == WM_SIZE || call->message == WM_NCPAINT || call->message == WM_NCACTIVATE)) {
        RECT client{};
        GetClientRect(call->hwnd, &client);
        SizesSeen().push_back({call->hwnd, SIZE{client.right, client.bottom}});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A view opened in a frame of a given client size (as the view command opens its pictures) shows at that
// size only, in a frame without caption or border (nothing of it is pictured): nothing is laid out or
// painted at the default size first. Frames opened afterwards have the default size again.
void AViewOpenedAtASizeShowsAtThatSizeOnly(cli::CardivueSession& session, HfwViewCountProc count, HfwViewProc view,
                                           HfwCloseViewProc close)
{
    auto frameSize = FrameworkExport<HfwSetViewFrameClientSizeProc>(HfwSetViewFrameClientSizeName);
    ASSERT_NE(frameSize, nullptr);
    SizesSeen().clear();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, RecordSizes, nullptr, GetCurrentThreadId());
    frameSize(640, 480);
    session.RunCommand(session.DocumentCommandId(9), "RR/Time Plot");
    frameSize(0, 0);
    UnhookWindowsHookEx(hook);
    ASSERT_EQ(count(), 1u);
    HWND frame = nullptr;
    ASSERT_EQ(view(0, &frame, nullptr, nullptr), S_OK);
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_EQ(GetWindowLongW(frame, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    std::vector<HWND> below = Descendants(frame);
    std::erase_if(below, [frame](HWND w) { return GetParent(w) != frame; });
    ASSERT_EQ(below.size(), 1u);
    int seen = 0;
    for (const auto& [window, size] : SizesSeen())
        if (window == frame || window == below[0]) {
            ++seen;
            EXPECT_EQ(size.cx, 640) << (window == frame ? "frame" : "view");
            EXPECT_EQ(size.cy, 480) << (window == frame ? "frame" : "view");
        }
    EXPECT_GT(seen, 1) << "the frame is activated and the view sized as they show";
    ASSERT_EQ(close(0), S_OK);

    session.RunCommand(session.DocumentCommandId(9), "RR/Time Plot");
    ASSERT_EQ(count(), 1u);
    ASSERT_EQ(view(0, &frame, nullptr, nullptr), S_OK);
    RECT outer{};
    GetWindowRect(frame, &outer);
    EXPECT_EQ(outer.right - outer.left, 400) << "the default frame";
    EXPECT_EQ(outer.bottom - outer.top, 300);
    ASSERT_EQ(close(0), S_OK);
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The Table View's grids, the main one (at the top) first.
std::vector<HWND> Grids(HWND frame)
{
    std::vector<HWND> grids = Descendants(frame);
    std::erase_if(grids, [](HWND w) { return ClassOf(w) != L"GridControl"; });
    std::sort(grids.begin(), grids.end(), [](HWND a, HWND b) {
        RECT ra{}, rb{};
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top < rb.top;
    });
    return grids;
}

// A view chosen again while it is open comes forward in its frame instead of opening a second one:
// restored when minimised, activated when another frame is, with the focus where the user left it (a new
// Table View's is in its main grid); a frame the user closed is gone, and the command opens a new one.
void AViewChosenAgainComesForward(cli::CardivueSession& session, HfwViewCountProc count, HfwViewProc view,
                                  HfwCloseViewProc close)
{
    session.RunCommand(session.DocumentCommandId(24), "Table View");
    ASSERT_EQ(count(), 1u);
    HWND table = nullptr;
    ASSERT_EQ(view(0, &table, nullptr, nullptr), S_OK);
    const std::vector<HWND> grids = Grids(table);
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(GetFocus(), grids[0]) << "a new Table View's keys reach its main grid";
    session.RunCommand(session.DocumentCommandId(5), "Averaging View");
    ASSERT_EQ(count(), 2u);
    HWND averaging = nullptr;
    ASSERT_EQ(view(1, &averaging, nullptr, nullptr), S_OK);
    EXPECT_EQ(GetActiveWindow(), averaging);

    struct Case {
        const char* what;
        std::function<void()> before;
        HWND focus; // where the focus lands
    };
    const Case cases[] = {
        {"behind another frame", [] {}, grids[0]},
        {"minimised", [&] { ShowWindow(table, SW_MINIMIZE); }, grids[0]},
        {"with the focus left in the second grid",
         [&] {
             SetFocus(grids[1]);
             SetActiveWindow(averaging);
         },
         grids[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetActiveWindow(averaging);
        c.before();
        ASSERT_NE(GetActiveWindow(), table);
        session.RunCommand(session.DocumentCommandId(24), "Table View");
        EXPECT_EQ(count(), 2u) << "one frame a view";
        HWND shown = nullptr;
        view(0, &shown, nullptr, nullptr);
        EXPECT_EQ(shown, table);
        EXPECT_FALSE(IsIconic(table));
        EXPECT_TRUE(IsWindowVisible(table));
        EXPECT_EQ(GetActiveWindow(), table);
        EXPECT_EQ(GetFocus(), c.focus);
    }

    SendMessageW(averaging, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(averaging)) << "the user closed it";
    session.RunCommand(session.DocumentCommandId(5), "Averaging View");
    ASSERT_EQ(count(), 2u);
    HWND reopened = nullptr;
    ASSERT_EQ(view(1, &reopened, nullptr, nullptr), S_OK);
    EXPECT_TRUE(IsWindow(reopened) && IsWindowVisible(reopened));
    EXPECT_EQ(GetActiveWindow(), reopened);
    while (count() > 0)
        ASSERT_EQ(close(count() - 1), S_OK);
}

// The module's class objects hold the host's services for the whole process, so the module is loaded and
// registered by one session only: this test.
TEST(CardivueViewsTest, ViewCommandsOpenFramesThatTheUserAndTheEndOfTheSessionClose)
{
    const std::size_t windowsBefore = platform::LiveWindowCount();
    HfwViewCountProc count = nullptr;
    HfwViewProc view = nullptr;
    HfwCloseViewProc close = nullptr;
    {
        cli::CardivueSession session;
        OpenDocument(session);
        count = FrameworkExport<HfwViewCountProc>(HfwViewCountName);
        view = FrameworkExport<HfwViewProc>(HfwViewName);
        close = FrameworkExport<HfwCloseViewProc>(HfwCloseViewName);
        ASSERT_TRUE(count != nullptr && view != nullptr && close != nullptr);
        ASSERT_EQ(count(), 0u);
        OpenEveryViewAndCloseThemAll(session, count, view, close);
        OpenViewsHearTheirDataDocument(session, count, view, close);
        AViewOpenedAtASizeShowsAtThatSizeOnly(session, count, view, close);
        AViewChosenAgainComesForward(session, count, view, close);

        // Views still open when the session ends are closed with it.
        session.RunCommand(session.DocumentCommandId(4), "Beat Classifier View");
        ExpectTheViewsDocument(session, view);
        session.RunCommand(session.DocumentCommandId(24), "Table View");
        ASSERT_EQ(count(), 2u);
    }
    EXPECT_EQ(count(), 0u) << "the framework library stays loaded for the process";
    EXPECT_EQ(platform::LiveWindowCount(), windowsBefore) << "frames and view windows are gone";
}

} // namespace
