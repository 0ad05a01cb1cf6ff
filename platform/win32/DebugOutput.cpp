/*
 * Passes debug text to the installed sink, or to stderr if the environment variable is set. The
 * narrow form is converted from UTF-8 and joins the wide path.
 */
#include "platform/win32/DebugOutput.h"

#include "platform/win32/CodePage.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

platform::DebugOutputSink& Sink()
{
    static platform::DebugOutputSink sink;
    return sink;
}

} // namespace

void WINAPI OutputDebugStringW(LPCWSTR text)
{
    if (text == nullptr)
        return;
    // The sink is copied under the lock and called after its release, so it may itself write debug
    // text or install another sink without deadlock.
    platform::DebugOutputSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(text);
        return;
    }
    if (std::getenv("CARDIVUE_DEBUG_OUTPUT") != nullptr) {
        std::string utf8 = platform::WideToUtf8(text);
        std::fputs(utf8.c_str(), stderr);
    }
}

void WINAPI OutputDebugStringA(LPCSTR text)
{
    if (text == nullptr)
        return;
    OutputDebugStringW(platform::Utf8ToWide(text).c_str());
}

namespace platform {

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    DebugOutputSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

} // namespace platform
