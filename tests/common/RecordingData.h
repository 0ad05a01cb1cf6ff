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
#include <source_location>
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

// True when every file is in the folder. Otherwise false, and when recordings are required a failure of
// the running test, reported at the caller's line, names each missing file.
inline bool Available(std::initializer_list<std::string_view> files,
                      std::source_location where = std::source_location::current())
{
    bool all = true;
    for (std::string_view name : files) {
        if (std::filesystem::is_regular_file(File(name)))
            continue;
        all = false;
        if (Required())
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "missing recording " << File(name) << " (CARDIVUE_REQUIRE_DATA=1 requires it)";
    }
    return all;
}

} // namespace testdata

// Leaves the test (or the fixture's SetUp) unless every named file of the recordings folder is there: a
// skip, or a failure when recordings are required.
#define CARDIVUE_NEED_RECORDINGS(...)                                                                          \
    if (!::testdata::Available({__VA_ARGS__}))                                                                 \
    GTEST_SKIP() << "recordings missing from " << ::testdata::Folder()
