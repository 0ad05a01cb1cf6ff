// The stand-in framework's test exports as the graph tests use them: the axis-scale call log, live
// scale counts and withholding the scale factory.
#pragma once

#include "host/framework/HfwTestHooks.h"
#include "platform/com/Bstr.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace graphtest {

template <class Proc>
Proc Hook(const char* name)
{
    HMODULE library = GetModuleHandleW(L"Hfw.dll");
    return library != nullptr ? reinterpret_cast<Proc>(GetProcAddress(library, name)) : nullptr;
}

// The scale calls since the last clear, one line each ("<axis id> <call>").
inline std::string ScaleLog()
{
    BSTR text = nullptr;
    Hook<HfwTestAxisScaleLogProc>(HfwTestAxisScaleLogName)(&text);
    std::string log;
    for (UINT i = 0; text != nullptr && i < SysStringLen(text); ++i)
        log += static_cast<char>(text[i]);
    SysFreeString(text);
    return log;
}

inline void ClearScaleLog() { Hook<HfwTestClearAxisScaleLogProc>(HfwTestClearAxisScaleLogName)(); }

inline ULONG LiveScales() { return Hook<HfwTestLiveAxisScaleCountProc>(HfwTestLiveAxisScaleCountName)(); }

inline void WithholdScaleFactory(bool withhold)
{
    Hook<HfwTestWithholdAxisScaleFactoryProc>(HfwTestWithholdAxisScaleFactoryName)(withhold ? TRUE : FALSE);
}

// Runs checks in a new run of this test program that runs only the current test: its host is started, but
// no scale factory was looked up in it yet. The graph library keeps the factory for the process once found,
// so what happens before that cannot be checked after any other test. A failed check fails the test and is
// shown.
inline void InAFreshProcess(const std::function<void()>& checks)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts the program again, not a fork of this one
    EXPECT_EXIT(
        {
            checks();
            // The parent shows what the new run wrote to standard error.
            const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
            for (int i = 0; i < result.total_part_count(); ++i)
                if (const testing::TestPartResult& part = result.GetTestPartResult(i); part.failed())
                    std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                                 part.message());
            std::fflush(stderr);
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "")
        << "a check failed in the new run";
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace graphtest
