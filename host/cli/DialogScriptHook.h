// Drives the next modal dialog by a dialog script, as the command line's settings do: the script acts
// on the first modal dialog that starts while the hook lives (later ones, and dialogs it opens, cancel
// at once). A refused action or a dialog the script leaves open is a usage error (exit code 2).
#pragma once

#include "platform/win32/DialogSession.h"

#include <optional>
#include <string>
#include <string_view>

namespace cli {

class DialogScriptHook {
public:
    // Throws UsageError naming the line of a script that does not parse; what names the option.
    DialogScriptHook(std::string_view what, std::wstring_view script);
    ~DialogScriptHook();
    DialogScriptHook(const DialogScriptHook&) = delete;
    DialogScriptHook& operator=(const DialogScriptHook&) = delete;

    // Whether a dialog has run the script.
    bool Used() const { return report_.has_value(); }
    // Throws UsageError for the first refusal of the script, or for a dialog it left open.
    void Check() const;

private:
    std::string what_;
    platform::DialogScript script_;
    std::optional<platform::DialogSessionReport> report_;
    platform::DialogResponder previous_;
};

} // namespace cli
