// The module's own save dialogs on the desktop (Save Results as Text, the Table View's Export). The module
// tells no failure of these writes, so the host takes the user's answer, checks it as it checks every output
// of the program, and hands the module a temporary file beside it; once the module is done, the host checks
// that file and renames it over the target. The host's own dialogs go to the user as they are.
#pragma once

#include "host/cli/OutputFiles.h"
#include "platform/comdlg/FileNameDialog.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class ModuleSaves {
public:
    // Stands between the file dialogs and the responder installed now (the user's); inputs gives the files
    // no output may replace.
    explicit ModuleSaves(std::function<std::vector<RunFile>()> inputs);
    // Puts the user's responder back; a save not finished leaves the target as it was.
    ~ModuleSaves();
    ModuleSaves(const ModuleSaves&) = delete;
    ModuleSaves& operator=(const ModuleSaves&) = delete;

    // Marks the host's own dialogs for its lifetime.
    class HostAsks {
    public:
        explicit HostAsks(ModuleSaves& saves) : saves_(saves) { ++saves_.hostAsking_; }
        ~HostAsks() { --saves_.hostAsking_; }
        HostAsks(const HostAsks&) = delete;
        HostAsks& operator=(const HostAsks&) = delete;

    private:
        ModuleSaves& saves_;
    };

    // Whether a module's save waits for its check (or a refused target for its message).
    bool Waiting() const { return pending_ != nullptr || refused_.has_value(); }
    // Checks what the module wrote and renames it over the target: what to tell the user when the target
    // was refused or the write failed ("cannot write FILE: reason"), nothing when it is done.
    std::optional<std::string> Finish();

private:
    struct Pending {
        OutputFiles files;
        std::filesystem::path target;
        std::filesystem::path temporary;
    };

    std::optional<platform::FileDialogAnswer> Answer(const platform::FileDialogRequest& request);

    std::function<std::vector<RunFile>()> inputs_;
    platform::FileDialogResponder user_;
    int hostAsking_ = 0;
    std::unique_ptr<Pending> pending_;
    std::optional<std::string> refused_;
};

} // namespace cli
