/*
 * Wraps the installed dialog responder so that a module's save lands in a temporary file. Answer
 * asks the user through the earlier responder, keeps the checked target in pending_ and returns
 * the temporary path; Finish later commits it or returns the error text. Until Finish runs,
 * Waiting() holds and further save answers pass through unchanged.
 */
#include "host/cli/ModuleSaves.h"

namespace cli {

namespace fs = std::filesystem;

ModuleSaves::ModuleSaves(std::function<std::vector<RunFile>()> inputs)
    : inputs_(std::move(inputs)), user_(platform::SetFileDialogResponder({}))
{
    platform::SetFileDialogResponder([this](const platform::FileDialogRequest& request) { return Answer(request); });
}

ModuleSaves::~ModuleSaves() { platform::SetFileDialogResponder(user_); }

std::optional<std::string> ModuleSaves::Finish()
{
    if (refused_) {
        std::optional<std::string> refused = std::move(refused_);
        // A moved-from optional still holds a value, so without the reset Waiting() would stay
        // true.
        refused_.reset();
        return refused;
    }
    if (!pending_)
        return std::nullopt;
    // Emptying pending_ first ends the wait even when the commit throws.
    const std::unique_ptr<Pending> pending = std::move(pending_);
    try {
        // The program's loop ran since the module wrote: errno no longer tells why a file is missing.
        pending->files.Written(pending->target, fs::exists(pending->temporary));
        pending->files.Commit();
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::optional<platform::FileDialogAnswer> ModuleSaves::Answer(const platform::FileDialogRequest& request)
{
    std::optional<platform::FileDialogAnswer> answer = user_ ? user_(request) : std::nullopt;
    if (hostAsking_ > 0 || !request.save || !answer || Waiting())
        return answer;
    fs::path target(answer->path);
    // Done before the check, so that the final name is the one checked: "results" with default
    // "txt" becomes "results.txt".
    if (!target.has_extension() && !request.defaultExtension.empty())
        target += L"." + request.defaultExtension;
    auto pending = std::make_unique<Pending>();
    pending->target = target;
    pending->files.Add(target, "the file");
    try {
        pending->files.Check(inputs_());
        pending->temporary = pending->files.ModulePath(target);
    } catch (const std::exception& error) {
        refused_ = error.what();
        return std::nullopt; // the module sees a cancel
    }
    answer->path = pending->temporary.wstring();
    pending_ = std::move(pending);
    return answer;
}

} // namespace cli
