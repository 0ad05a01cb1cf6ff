/*
 * Parses a dialog script and installs a process-wide responder that plays it on the first modal
 * dialog, keeping the caption, the refusals and whether the dialog still ran. Check turns that
 * report into a UsageError, so it is of use only once the dialog has ended. The destructor puts
 * the responder found at construction back.
 */
#include "host/cli/DialogScriptHook.h"

#include "host/cli/CliError.h"
#include "platform/win32/CodePage.h"

#include <variant>

namespace cli {

DialogScriptHook::DialogScriptHook(std::string_view what, std::wstring_view script) : what_(what)
{
    auto parsed = platform::ParseDialogScript(script);
    if (const std::wstring* error = std::get_if<std::wstring>(&parsed))
        throw UsageError(what_ + ": " + platform::WideToUtf8(*error));
    script_ = std::move(std::get<platform::DialogScript>(parsed));
    previous_ = platform::SetDialogResponder([this](platform::DialogSession& session) {
        if (report_)
            return; // the script was for one dialog
        // Filled before the script runs, so a dialog that the script itself opens finds a report
        // and returns at once.
        report_.emplace();
        report_->caption = session.Caption();
        platform::RunDialogScript(session, script_);
        report_->refusals = session.Refusals();
        report_->leftOpen = session.Running();
    });
}

DialogScriptHook::~DialogScriptHook() { platform::SetDialogResponder(std::move(previous_)); }

void DialogScriptHook::Check() const
{
    // No dialog has started: that is no error here, and Used tells the caller.
    if (!report_)
        return;
    const std::string dialog = "dialog \"" + platform::WideToUtf8(report_->caption) + "\": ";
    if (!report_->refusals.empty())
        throw UsageError(what_ + ": " + dialog + platform::WideToUtf8(report_->refusals.front()));
    if (report_->leftOpen)
        throw UsageError(what_ + ": " + dialog + "the script left the dialog open");
}

} // namespace cli
