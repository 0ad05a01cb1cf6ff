// The command line's way into the module's Settings dialog: --channel, --preset and --set NAME=VALUE fill in
// the dialog as a user would, in a fixed order whatever the order of the arguments (channel, preset, then
// each --set as given), and then press OK, whose re-analysis is the run.
#pragma once

#include "host/cli/HostDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

// One --set NAME=VALUE.
struct SettingsAssignment {
    std::string name;
    std::string value;
};

struct SettingsRequest {
    std::optional<int> channel;
    std::optional<std::string> preset;
    std::vector<SettingsAssignment> assignments;

    bool Any() const { return channel.has_value() || preset.has_value() || !assignments.empty(); }
};

// The value of --set: UsageError for a text without '=', a NAME the dialog has no field for (listing the
// names) and a value a radio or check field does not take (listing the values it takes).
SettingsAssignment ParseSettingsAssignment(const std::string& text);

// Runs the document's "&Settings..." command and fills in its dialog from request, then presses OK. A
// refusal is a UsageError: the dialog's last message box when OK did not close it, or what the dialog did
// not take (an item its list does not have, a text that reads back differently).
void RunSettingsDialog(HostDocument& documents, ICustomDocument2* ecg, const SettingsRequest& request);

// The options' lines of the help texts.
const char* SettingsUsage();

} // namespace cli
