// Scripts and headers in memory for the resource compiler's tests.
#pragma once

#include "platform/rc/ResourceScript.h"
#include "platform/rc/ScriptParser.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace rc_test {

using Files = std::map<std::string, std::string>;

// Scripts and headers in memory; "main.rc" is the script.
class VirtualFiles
{
public:
    explicit VirtualFiles(Files files) : files_(std::move(files)) {}

    rc::FileReader Reader() const
    {
        return [this](const std::filesystem::path& path) -> std::optional<std::string> {
            auto found = files_.find(path.lexically_normal().string());
            if (found == files_.end())
                return std::nullopt;
            return found->second;
        };
    }

    rc::ResourceScript Parse() const { return rc::ParseResourceScript("main.rc", Reader(), {"inc"}); }

private:
    std::map<std::string, std::string> files_;
};

} // namespace rc_test
