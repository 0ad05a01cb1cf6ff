// Drives `cardivue show` on a private X display the way a user does: finds windows by the presenter's trace
// file (one line a window: class, text and screen box, tab-separated) and clicks and types with xdotool.
#pragma once

#include "tests/common/CommandOutput.h"
#include "tests/common/ProgramFixture.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace desktoptest {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

// Field (1-based) of line (1-based) of a tab-separated text.
inline std::string FieldOf(const std::string& text, int line, int field)
{
    std::istringstream lines(text);
    std::string row;
    for (int i = 0; i < line; ++i)
        std::getline(lines, row);
    std::istringstream fields(row);
    std::string value;
    for (int i = 0; i < field; ++i)
        std::getline(fields, value, '\t');
    return value;
}

// The boxes of every trace line that starts with linePrefix, in the trace's order.
inline std::vector<Box> TraceBoxes(const std::filesystem::path& trace, const std::string& linePrefix)
{
    std::vector<Box> boxes;
    std::istringstream lines(ReadFile(trace));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(linePrefix, 0) == 0) {
            Box b;
            std::istringstream(line.substr(line.rfind('\t') + 1)) >> b.left >> b.top >> b.right >> b.bottom;
            boxes.push_back(b);
        }
    return boxes;
}

// The box of the first trace line that starts with linePrefix ("class\ttext\t" for a window of exactly that
// text); waits up to patience for one to show. With present false: waits for none to be left (an empty box
// then). Nothing when the wait runs out.
inline std::optional<Box> WaitForTraceLine(const std::filesystem::path& trace, const std::string& linePrefix,
                                           bool present = true,
                                           std::chrono::seconds patience = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<Box> found = TraceBoxes(trace, linePrefix);
        if (found.empty() != present)
            return present ? found.front() : Box{};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// xdotool with the arguments on the display; its output.
inline std::string XdoTool(const std::string& display, const std::string& arguments)
{
    return CommandOutput("DISPLAY=" + display + " xdotool " + arguments);
}

// Whether the X window titled title has the keyboard within 10 s (a window the program has just mapped takes
// it a moment after it shows in the trace).
inline bool WaitForKeyboard(const std::string& display, const std::string& title)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (XdoTool(display, "getwindowfocus getwindowname") == title + "\n")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline void ClickAt(const std::string& display, int x, int y)
{
    XdoTool(display, "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

inline void ClickCentre(const std::string& display, const Box& box)
{
    ClickAt(display, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
}

// The clipboard as xclip reads it with the extra arguments ("-t TARGETS"), read up to 50 times a tenth of a
// second apart until it holds needle (the program answers the request a moment after the copy); the last reading.
inline std::string WaitForClipboard(const std::string& display, const std::string& xclipArguments,
                                    const std::string& needle)
{
    std::string read;
    for (int tries = 0; tries < 50; ++tries) {
        read = CommandOutput("DISPLAY=" + display + " timeout 5 xclip -o -selection clipboard " + xclipArguments +
                             " 2>/dev/null");
        if (read.find(needle) != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return read;
}

} // namespace desktoptest
