// Window objects: response-table dispatch (derived tables first, commands, child notifications,
// messages), creation of children, the order of clean-up, aliases of existing windows and the pump's
// pre-processing and idle pass.
#include "platform/owl/Application.h"
#include "platform/owl/Window.h"
#include "platform/win32/Paint.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::MessageLog;
using testing_support::WindowFixture;
using OwlWindowTest = WindowFixture;

// What the windows of a test did, in order.
std::vector<std::string>& Trace()
{
    // Built at the first call and kept for the whole process, so entries of an earlier test stay
    // until someone clears them. A test that compares the trace calls clear() shortly before the
    // step it watches.
    static std::vector<std::string> trace;
    return trace;
}

// The lower of the two tables under test. Command 100 is in this table and in the derived one,
// while 101 and WM_SIZE are only here, so a trace line shows which table gave the answer.
class BaseWindow : public owl::TWindow {
public:
    using TWindow::TWindow;
    void CmShared() { Trace().push_back("base shared"); }
    void CmBaseOnly() { Trace().push_back("base only"); }
    void EvSize(UINT, const owl::TSize& size)
    {
        // The size arrives already unpacked from the message's lParam: MAKELPARAM(30, 20) is
        // recorded as "base size 30x20".
        Trace().push_back("base size " + std::to_string(size.cx) + "x" + std::to_string(size.cy));
    }
    DECLARE_RESPONSE_TABLE(BaseWindow);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(BaseWindow, owl::TWindow)
    EV_COMMAND(100, CmShared),
    EV_COMMAND(101, CmBaseOnly),
    EV_WM_SIZE,
END_RESPONSE_TABLE;
// clang-format on

class DerivedWindow : public BaseWindow {
public:
    using BaseWindow::BaseWindow;
    // This hides the base's method and does not override it, as CmShared is not virtual. Which of
    // the two runs for command 100 therefore depends on whose table entry is found first.
    void CmShared() { Trace().push_back("derived shared"); }
    LRESULT EvUser(WPARAM wParam, LPARAM lParam)
    {
        Trace().push_back("user " + std::to_string(wParam) + " " + std::to_string(lParam));
        // A value no default processing would give by accident, so the test can tell that the
        // handler's result travels back through SendMessageW.
        return 42;
    }
    DECLARE_RESPONSE_TABLE(DerivedWindow);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(DerivedWindow, BaseWindow)
    EV_COMMAND(100, CmShared),
    EV_MESSAGE(WM_USER + 1, EvUser),
END_RESPONSE_TABLE;
// clang-format on

TEST_F(OwlWindowTest, DerivedTableAnswersFirstAndFallsBackToItsBase)
{
    Trace().clear();
    DerivedWindow window(nullptr, L"Derived");
    window.GetWindowAttr().Style = WS_POPUP;
    ASSERT_TRUE(window.Create());
    Trace().clear(); // creation's WM_SIZE

    struct Case {
        const char* what;
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        // An empty trace means that none of the recording handlers ran for the message.
        std::vector<std::string> trace;
    };
    // WM_COMMAND carries the id in the low word of wParam and the source in the high word.
    // MAKEWPARAM(100, 1) is 65636, so the accelerator case matches entry 100 only if the high word
    // is left out of the comparison.
    const Case cases[] = {
        {"an id in both tables", WM_COMMAND, 100, 0, 0, {"derived shared"}},
        {"an id only in the base", WM_COMMAND, 101, 0, 0, {"base only"}},
        {"an accelerator's command", WM_COMMAND, MAKEWPARAM(100, 1), 0, 0, {"derived shared"}},
        {"an id in no table", WM_COMMAND, 102, 0, 0, {}},
        {"a message entry", WM_USER + 1, 7, 9, 42, {"user 7 9"}},
        {"a cracked message of the base", WM_SIZE, SIZE_RESTORED, MAKELPARAM(30, 20), 0, {"base size 30x20"}},
        {"a message in no table", WM_USER + 2, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Trace().clear();
        EXPECT_EQ(SendMessageW(window.GetHandle(), c.msg, c.wParam, c.lParam), c.answer) << c.what;
        EXPECT_EQ(Trace(), c.trace) << c.what;
    }
}

// A control's own object handles its notification 0x300; its parent handles its click as a command.
class NotifyingChild : public owl::TWindow {
public:
    // The id must stand before the window is created. It is the 7 in the low word of the test's
    // WM_COMMAND and in the parent's EV_COMMAND entry.
    NotifyingChild(owl::TWindow* parent) : TWindow(parent) { Attr.Id = 7; }
    void OnEdited() { Trace().push_back("child edited"); }
    DECLARE_RESPONSE_TABLE(NotifyingChild);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(NotifyingChild, owl::TWindow)
    EV_NOTIFY_AT_CHILD(0x300, OnEdited),
END_RESPONSE_TABLE;
// clang-format on

class NotifiedParent : public owl::TWindow {
public:
    NotifiedParent() : TWindow(nullptr) { Attr.Style = WS_POPUP; }
    void CmSeven() { Trace().push_back("parent command 7"); }
    DECLARE_RESPONSE_TABLE(NotifiedParent);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(NotifiedParent, owl::TWindow)
    EV_COMMAND(7, CmSeven),
END_RESPONSE_TABLE;
// clang-format on

TEST_F(OwlWindowTest, ControlNotificationsReachTheControlAndClicksTheParentsCommand)
{
    NotifiedParent parent;
    auto* child = new NotifyingChild(&parent); // owned by parent
    // Creating the parent creates its child objects' windows too, and the next assertion relies on
    // that: the child is never created by itself.
    ASSERT_TRUE(parent.Create());
    ASSERT_NE(child->GetHandle(), nullptr);
    // Sends the parent what a control would send: id 7 and the notification code in wParam, the
    // control's handle in lParam. The trace is returned as a copy, so the clear() of the next call
    // does not touch an earlier result.
    const auto fromChild = [&](WORD code) {
        Trace().clear();
        SendMessageW(parent.GetHandle(), WM_COMMAND, MAKEWPARAM(7, code), reinterpret_cast<LPARAM>(child->GetHandle()));
        return Trace();
    };
    EXPECT_EQ(fromChild(0x300), std::vector<std::string>{"child edited"});
    EXPECT_EQ(fromChild(0), std::vector<std::string>{"parent command 7"}) << "BN_CLICKED is the parent's command";
    EXPECT_EQ(fromChild(0x400), std::vector<std::string>{}) << "another notification is neither";
}

// Life-cycle steps of a family of windows.
class LifeWindow : public owl::TWindow {
public:
    // The counter is optional. When given, it must outlive the window object, because the
    // destructor writes to it.
    LifeWindow(owl::TWindow* parent, std::string name, int* deleted = nullptr)
        : TWindow(parent, nullptr), name_(std::move(name)), deleted_(deleted)
    {
        // A window without a parent cannot be a child window, so the top of a family becomes a
        // popup; the others keep the style their base class chose.
        if (parent == nullptr)
            Attr.Style = WS_POPUP;
    }
    // Counts deleted objects, which lets a test tell the end of a window (Destroy) from the end of
    // its object.
    ~LifeWindow() override
    {
        if (deleted_ != nullptr)
            ++*deleted_;
    }
    void SetupWindow() override
    {
        // Recorded before the base class does its part, so a child created during that part is
        // listed after its parent.
        Trace().push_back(name_ + " setup");
        TWindow::SetupWindow();
    }
    // Adds one mark for each child object: " +" while its window still exists, " -" when it does
    // not. "parent cleanup +" thus means one child, still alive, and a bare "grandchild cleanup"
    // means no children at all.
    void CleanupWindow() override
    {
        std::string children;
        for (owl::TWindow* child : GetChildren())
            children += IsWindow(child->GetHandle()) ? " +" : " -";
        Trace().push_back(name_ + " cleanup" + children);
        TWindow::CleanupWindow();
    }

private:
    std::string name_;
    int* deleted_;
};

// The child without the flag sits between two ordinary ones, so the trace also shows that skipping
// it does not stop the creation of those after it.
TEST_F(OwlWindowTest, SetupCreatesTheAutoCreateChildrenInOrder)
{
    Trace().clear();
    LifeWindow parent(nullptr, "parent");
    auto* first = new LifeWindow(&parent, "first");
    auto* manual = new LifeWindow(&parent, "manual");
    // Has to come before Create, which is when the flag counts. The object stays a child of the
    // parent but gets no window.
    manual->ClearFlag(owl::wfAutoCreate);
    auto* last = new LifeWindow(&parent, "last");
    ASSERT_TRUE(parent.Create());

    EXPECT_EQ(Trace(), (std::vector<std::string>{"parent setup", "first setup", "last setup"}));
    EXPECT_EQ(GetParent(first->GetHandle()), parent.GetHandle());
    EXPECT_EQ(GetParent(last->GetHandle()), parent.GetHandle());
    EXPECT_EQ(manual->GetHandle(), nullptr);
    EXPECT_TRUE(first->IsFlagSet(owl::wfFullyCreated));
    EXPECT_EQ(owl::GetWindowPtr(first->GetHandle()), first);
    // Masking with both bits and comparing with both demands that each is set; a plain non-zero
    // check would pass with one of them.
    EXPECT_EQ(GetWindowLongPtrW(first->GetHandle(), GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE)
        << "children start as visible child windows";
}

// Takes one family through create, destroy, create again and delete. The trace is cleared between
// the phases so that each comparison sees only its own steps.
TEST_F(OwlWindowTest, DestroyCleansUpParentsFirstWhileTheChildrenExistAndKeepsTheObjects)
{
    Trace().clear();
    // Declared before the parent so that it is still there when the last destructor counts.
    int deleted = 0;
    auto parent = std::make_unique<LifeWindow>(nullptr, "parent", &deleted);
    auto* child = new LifeWindow(parent.get(), "child", &deleted);
    new LifeWindow(child, "grandchild", &deleted);
    ASSERT_TRUE(parent->Create());
    // Saved now because the object's own handle is null after Destroy, and the checks below need
    // the old value.
    const HWND childHandle = child->GetHandle();
    Trace().clear();

    parent->Destroy();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"parent cleanup +", "child cleanup +", "grandchild cleanup"}));
    EXPECT_EQ(parent->GetHandle(), nullptr);
    EXPECT_EQ(child->GetHandle(), nullptr);
    EXPECT_FALSE(IsWindow(childHandle));
    EXPECT_EQ(owl::GetWindowPtr(childHandle), nullptr);
    EXPECT_FALSE(child->IsFlagSet(owl::wfFullyCreated));
    EXPECT_EQ(deleted, 0) << "Destroy keeps the objects";

    Trace().clear();
    ASSERT_TRUE(parent->Create()) << "the objects can make their windows again";
    EXPECT_EQ(Trace(), (std::vector<std::string>{"parent setup", "child setup", "grandchild setup"}));

    Trace().clear();
    // The children's lines still appear, so their windows are taken down while the children are
    // complete LifeWindow objects whose override can run.
    parent.reset();
    EXPECT_EQ(deleted, 3) << "deleting a window deletes the child objects it still has";
    EXPECT_EQ(Trace(), (std::vector<std::string>{"child cleanup +", "grandchild cleanup"}))
        << "the parent's own clean-up is its derived class's, gone by then";
}

class SelfDeletingWindow : public owl::TWindow {
public:
    SelfDeletingWindow() : TWindow(nullptr) { Attr.Style = WS_POPUP | WS_VISIBLE; }
    // The object must come from new, and nothing may use its members once this statement has run.
    // Control still returns through the dispatch code that called the handler, which is the
    // situation being tested.
    void EvLButtonDown(UINT, const owl::TPoint&) { delete this; }
    DECLARE_RESPONSE_TABLE(SelfDeletingWindow);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(SelfDeletingWindow, owl::TWindow)
    EV_WM_LBUTTONDOWN,
END_RESPONSE_TABLE;
// clang-format on

TEST_F(OwlWindowTest, WindowDeletedByItsOwnHandlerIsGoneCleanly)
{
    // There is no matching delete in the test: the click handler frees the object. After the pump
    // the pointer dangles, so the later checks use the saved handle only.
    auto* window = new SelfDeletingWindow;
    ASSERT_TRUE(window->Create());
    const HWND handle = window->GetHandle();
    PostMessageW(handle, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
    // Queued behind the click, so its window is already gone when its turn would come. The pump
    // has to cope with that as well.
    PostMessageW(handle, WM_USER, 0, 0);
    EXPECT_TRUE(platform::PumpMessages());
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(owl::GetWindowPtr(handle), nullptr);
}

class AliasWindow : public owl::TWindow {
public:
    using TWindow::TWindow;
    LRESULT EvUser(WPARAM, LPARAM)
    {
        Trace().push_back("alias user");
        // Adding 1 to the default result makes both steps visible in one number: the window's own
        // procedure answers 10, so the sender gets 11.
        return DefaultProcessing() + 1;
    }
    DECLARE_RESPONSE_TABLE(AliasWindow);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(AliasWindow, owl::TWindow)
    EV_MESSAGE(WM_USER, EvUser),
END_RESPONSE_TABLE;
// clang-format on

TEST_F(OwlWindowTest, AliasStandsForAnExistingWindowAndLetsItGo)
{
    // Left 10 and right 310 give the X of 10 and the W of 310 - 10 = 300 that the alias must
    // report below.
    const HWND frame = Popup({10, 20, 310, 220});
    SetWindowTextW(frame, L"Host frame");
    log.On(WM_USER, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{10}; });
    owl::TApplication application(L"Wavemill");
    {
        Trace().clear();
        // From here the alias sees the frame's messages first. Its destructor at the end of the
        // block undoes this, which the checks after the block depend on.
        AliasWindow alias(frame);
        EXPECT_EQ(owl::GetWindowPtr(frame), &alias);
        EXPECT_EQ(alias.GetHandle(), frame);
        EXPECT_TRUE(alias.IsFlagSet(owl::wfAlias | owl::wfFullyCreated));
        EXPECT_EQ(std::wstring(alias.GetCaption()), L"Host frame");
        EXPECT_EQ(alias.GetWindowAttr().X, 10);
        EXPECT_EQ(alias.GetWindowAttr().W, 300);
        EXPECT_EQ(alias.GetApplication(), &application) << "an alias answers the process's application";

        log.Clear();
        EXPECT_EQ(SendMessageW(frame, WM_USER, 0, 0), 11) << "the alias first, then the window's own procedure";
        EXPECT_EQ(Trace(), std::vector<std::string>{"alias user"});
        EXPECT_EQ(log.Messages(frame), std::vector<UINT>{WM_USER});
    }
    EXPECT_TRUE(IsWindow(frame)) << "the alias never destroys the window it stands for";
    EXPECT_EQ(owl::GetWindowPtr(frame), nullptr);
    // Cleared again so that an empty trace afterwards proves the alias's handler no longer runs;
    // the answer is back to 10 without the added 1.
    Trace().clear();
    EXPECT_EQ(SendMessageW(frame, WM_USER, 0, 0), 10) << "the window's own procedure is back";
    EXPECT_TRUE(Trace().empty());
}

// A window that asks for command 1000's state in its idle action, as button bars do.
class EnablingBar : public owl::TWindow {
public:
    using TWindow::TWindow;
    bool IdleAction(long idleCount) override
    {
        owl::TCommandEnabler enabler(1000, GetHandle());
        // The message carries a pointer to a local object, so it has to be sent and not posted:
        // the answer is written into the enabler before SendMessageW returns, and is read right
        // after.
        SendMessageW(GetHandle(), owl::WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&enabler));
        handled = enabler.GetHandled();
        enabled = enabler.GetEnabled();
        owl::TCommandEnabler unknown(1001, GetHandle());
        SendMessageW(GetHandle(), owl::WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&unknown));
        unknownHandled = unknown.GetHandled();
        return TWindow::IdleAction(idleCount);
    }
    // The three flags start at the opposite of what the test expects, so an idle pass that never
    // happens fails the checks.
    bool handled = false;
    bool enabled = true;
    bool unknownHandled = true;
};

// Has an entry for command 1000 only; a question about 1001 passes it by without raising the
// counter.
class EnablingView : public owl::TWindow {
public:
    using TWindow::TWindow;
    void CeCommand(owl::TCommandEnabler& enabler)
    {
        ++asked;
        enabler.Enable(false);
    }
    int asked = 0;
    DECLARE_RESPONSE_TABLE(EnablingView);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(EnablingView, owl::TWindow)
    EV_COMMAND_ENABLE(1000, CeCommand),
END_RESPONSE_TABLE;
// clang-format on

TEST_F(OwlWindowTest, IdlePassReachesAChildsEnablerThroughWindowsOfOtherKinds)
{
    // A host frame with a plain window inside, the view an OWL child of an alias of that window.
    const HWND frame = Popup({0, 0, 400, 300});
    const HWND client = Child(frame, {0, 0, 400, 300});
    // The chain upwards is bar, view, alias, and then the frame, which has no window object of its
    // own.
    auto alias = std::make_unique<owl::TWindow>(client);
    auto* view = new EnablingView(alias.get());
    auto* bar = new EnablingBar(view);
    // Creating the view makes the bar's window as well, and the bar needs that handle to ask its
    // question.
    ASSERT_TRUE(view->Create());

    EXPECT_TRUE(platform::PumpMessages());
    EXPECT_EQ(view->asked, 1);
    EXPECT_TRUE(bar->handled);
    EXPECT_FALSE(bar->enabled);
    EXPECT_FALSE(bar->unknownHandled) << "an id no window answers goes up to the host's windows unanswered";

    EXPECT_TRUE(platform::PumpMessages());
    EXPECT_EQ(view->asked, 2) << "one idle pass per pump";
    // Frees the view, and the bar with it, while the alias they hang from still exists.
    delete view;
}

class FilteringParent : public owl::TWindow {
public:
    FilteringParent() : TWindow(nullptr) { Attr.Style = WS_POPUP; }
    // True means the message is consumed and is not dispatched. WM_USER + 5 is held back; WM_USER
    // + 6 goes through.
    bool PreProcessMsg(MSG& msg) override { return msg.message == WM_USER + 5; }
};

TEST_F(OwlWindowTest, QueuedMessagesArePreProcessedByTheWindowAndItsParents)
{
    FilteringParent parent;
    ASSERT_TRUE(parent.Create());
    // A plain window without an object of its own, so the filter can only be found by going up to
    // its parent.
    const HWND plainChild = Child(parent.GetHandle(), {0, 0, 10, 10});
    log.Clear();
    // Posted because the filter works on messages taken from the queue; a sent message would go
    // straight to the window procedure.
    PostMessageW(plainChild, WM_USER + 5, 0, 0);
    PostMessageW(plainChild, WM_USER + 6, 0, 0);
    EXPECT_TRUE(platform::PumpMessages());
    EXPECT_EQ(log.Messages(plainChild, {WM_USER + 5, WM_USER + 6}), std::vector<UINT>{WM_USER + 6})
        << "the parent object consumed the first";
}

TEST_F(OwlWindowTest, MessageBoxIsOwnedByTheWindowAndTitledWithTheApplicationsName)
{
    owl::TApplication application(L"Wavemill");
    owl::TWindow window(nullptr, L"View");
    window.GetWindowAttr().Style = WS_POPUP;
    ASSERT_TRUE(window.Create());
    // Declared before the responder, whose callback refers to it, so it is destroyed after the
    // responder.
    std::vector<platform::MessageBoxRequest> requests;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& request) {
        requests.push_back(request);
        return IDCANCEL;
    });
    EXPECT_EQ(window.MessageBox(L"Text", nullptr, MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(window.MessageBox(L"Text", L"Caption"), IDCANCEL);
    // Stops the test here if a box was not requested, as the lines below index both entries.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].owner, window.GetHandle());
    EXPECT_EQ(requests[0].caption, L"Wavemill");
    EXPECT_EQ(requests[0].flags, MB_OKCANCEL);
    EXPECT_EQ(requests[1].caption, L"Caption");
}

// A window type that redraws all of itself when its width changes.
class RedrawingWindow : public owl::TWindow {
public:
    RedrawingWindow() : TWindow(nullptr) { Attr.Style = WS_POPUP | WS_VISIBLE; }
    void GetWindowClass(WNDCLASSW& windowClass) override
    {
        // The base class fills in the structure first. The flags are then added with |= so that
        // the styles it chose are kept.
        TWindow::GetWindowClass(windowClass);
        windowClass.style |= CS_HREDRAW | CS_VREDRAW;
    }
};

TEST_F(OwlWindowTest, WindowTypesWithTheirOwnClassStylesKeepThem)
{
    owl::TWindow plain(nullptr);
    plain.GetWindowAttr().Style = WS_POPUP | WS_VISIBLE;
    RedrawingWindow redrawing;
    for (owl::TWindow* window : {&plain, static_cast<owl::TWindow*>(&redrawing)}) {
        window->GetWindowAttr().X = window->GetWindowAttr().Y = 0;
        window->GetWindowAttr().W = window->GetWindowAttr().H = 100;
        ASSERT_TRUE(window->Create());
    }
    // Lets the first painting finish. Otherwise the area still waiting from creation would mix
    // with the area the resize adds.
    platform::PumpMessages();
    struct Case {
        const char* what;
        owl::TWindow* window;
        RECT expected;
    };
    // The width grows from 100 to 120 and the height stays 100. A popup without a border has a
    // client area of the same size, so only x 100 to 120 is newly uncovered, while CS_HREDRAW
    // invalidates from x 0.
    const Case cases[] = {
        {"the default class: the uncovered band", &plain, {100, 0, 120, 100}},
        {"CS_HREDRAW: all of it", &redrawing, {0, 0, 120, 100}},
    };
    for (const Case& c : cases) {
        c.window->MoveWindow(0, 0, 120, 100, true);
        RECT update{};
        // Read before messages are pumped again, since painting would empty the update area. FALSE
        // asks for the rectangle without erasing the background.
        GetUpdateRect(c.window->GetHandle(), &update, FALSE);
        EXPECT_EQ(update, c.expected) << c.what;
    }
}

TEST_F(OwlWindowTest, DefaultWindowClassTakesDoubleClicks)
{
    // Calls GetWindowClass from within a derived type, so the class can be inspected without
    // creating a window.
    struct ClassProbe : owl::TWindow {
        ClassProbe() : TWindow(nullptr) {}
        WNDCLASSW Class()
        {
            // Starts from zeros, so each bit found set afterwards was put there by GetWindowClass.
            WNDCLASSW wc{};
            GetWindowClass(wc);
            return wc;
        }
    } probe;
    const WNDCLASSW wc = probe.Class();
    EXPECT_EQ(wc.style & CS_DBLCLKS, CS_DBLCLKS);
    EXPECT_NE(wc.lpfnWndProc, nullptr);
}

} // namespace
