/*
 * Checks that debug output, wide or narrow, reaches the installed sink as wide text, that a null
 * string adds no line, and that putting the previous sink back ends the recording.
 */
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DebugOutput, ReachesTheInstalledSinkInBothCharacterForms)
{
    std::vector<std::wstring> lines;
    auto previous = platform::SetDebugOutputSink([&](const std::wstring& text) { lines.push_back(text); });
    OutputDebugStringW(L"Cardivue ran out of memory\n");
    // The two bytes are one UTF-8 character, expected below as the single unit U+00E4.
    OutputDebugStringA("plain \xC3\xA4\n");
    OutputDebugStringW(nullptr);
    platform::SetDebugOutputSink(std::move(previous));
    OutputDebugStringW(L"after the sink is gone\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"Cardivue ran out of memory\n");
    EXPECT_EQ(lines[1], L"plain \u00E4\n");
}
