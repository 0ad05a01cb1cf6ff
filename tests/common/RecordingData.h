// The shared ECG recordings that tests read, and what a test does when one is missing.
//
// The folder is CARDIVUE_TEST_DATA when that environment variable is set, else the shared data folder
// beside the source tree. A missing recording skips the test on a developer's quick run; with
// CARDIVUE_REQUIRE_DATA=1 (scripts/test.sh, and so CI) it fails the test and names the file, so a green
// run never hides recordings that went missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace testdata {

inline std::filesystem::path Folder()
{
    if (const char* folder = std::getenv("CARDIVUE_TEST_DATA"); folder != nullptr && *folder != '\0')
        return folder;
    return CARDIVUE_DATA_DIR;
}

// A file of the recordings folder ("100.hea"), or a record's path without extension ("100").
inline std::filesystem::path File(std::string_view name) { return Folder() / name; }

inline bool Required()
{
    const char* value = std::getenv("CARDIVUE_REQUIRE_DATA");
    return value != nullptr && std::string_view(value) == "1";
}

// The files of `files` that are not in the folder, as one line naming each; empty when all are there.
inline std::string Missing(std::initializer_list<std::string_view> files)
{
    std::string missing;
    for (std::string_view name : files)
        if (!std::filesystem::is_regular_file(File(name)))
            missing += (missing.empty() ? "missing recording " : ", ") + File(name).string();
    return missing;
}

} // namespace testdata

// Leaves the test (or the fixture's SetUp, and so the test) unless every named file of the recordings
// folder is there: a skip, or a fatal failure that names the missing files when recordings are required.
#define CARDIVUE_NEED_RECORDINGS(...)                                                                          \
    if (const std::string missing_ = ::testdata::Missing({__VA_ARGS__}); missing_.empty()) {                   \
    } else if (::testdata::Required())                                                                         \
        GTEST_FAIL() << missing_ << " (CARDIVUE_REQUIRE_DATA=1 requires it)";                                  \
    else                                                                                                       \
        GTEST_SKIP() << missing_
