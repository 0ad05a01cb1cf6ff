// The dialogs' tests: a document over the stand-in host (tests/document/DocumentHost.h) and runs of a dialog
// with a responder acting as the user; windows, hooks and timers are checked for leaks.
#pragma once

#include "../document/DocumentHost.h"

#include "host/app/HostApplication.h"
#include "host/app/HostStartup.h"
#include "platform/ctl/ComboBox.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DialogSession.h"
#include "platform/win32/Hook.h"
#include "platform/win32/Timer.h"
#include "platform/win32/Window.h"

#include <functional>
#include <string>
#include <vector>

namespace viewtest {

using Act = std::function<void(platform::DialogSession&)>;

class DialogTest : public doctest::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        liveWindows_ = platform::LiveWindowCount();
        liveTimers_ = platform::LiveTimerCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(platform::LiveWindowCount(), liveWindows_) << "a window leaked";
        EXPECT_EQ(platform::LiveTimerCount(), liveTimers_) << "a timer leaked";
        DocumentTest::TearDown();
    }

    // Runs run() with act as the user of the first modal dialog; the session's report is kept in report.
    template <class Run>
    auto WithUser(Act act, Run run)
    {
        platform::ScopedDialogResponder responder(platform::DialogResponder(
            [act](platform::DialogSession& s) { act(s); },
            [this](const platform::DialogSessionReport& r) { report = r; }));
        return run();
    }

    // The help requests the host application recorded so far.
    static size_t HelpCount() { return CurrentHostApplication()->HelpRequests().size(); }
    static HostApplication::HelpRequest LastHelp() { return CurrentHostApplication()->HelpRequests().back(); }

    platform::DialogSessionReport report;

private:
    size_t liveWindows_ = 0;
    size_t liveTimers_ = 0;
};

// Message boxes answered by answer, their texts kept.
class BoxAnswers {
public:
    explicit BoxAnswers(int answer)
        : scope_([this, answer](const platform::MessageBoxRequest& r) {
              texts.push_back(r.text);
              captions.push_back(r.caption);
              return answer;
          })
    {
    }
    std::vector<std::wstring> texts;
    std::vector<std::wstring> captions;

private:
    platform::ScopedMessageBoxResponder scope_;
};

// The text of the module's string id.
inline std::wstring ModuleText(UINT id) { return KVT::String(GetModuleHandleW(nullptr), id, false).c_str(); }

} // namespace viewtest
