// A file or folder a test makes outside a folder of its own (pictures, exports in TMPDIR): removed when the
// test's scope ends, also when an assertion ends the test early. With CARDIVUE_KEEP_TEST_FILES set in the
// environment it stays, to look at the pictures the tests save.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace testfiles {

class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::filesystem::path path) : path_(std::move(path)) {}
    ~RemovedAtEnd()
    {
        if (std::getenv("CARDIVUE_KEEP_TEST_FILES") != nullptr)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    std::filesystem::path path_;
};

} // namespace testfiles
