/*
 * Makes progress indicators, logs their calls and turns Ctrl-C into a cancel answer. Each
 * indicator reports to the service that made it: the constructor calls Opened, SetPercent asks
 * TakeCancel, and the destructor calls Closed. The first open indicator installs the SIGINT
 * handler and the last one to close puts the previous action back. Between them the handler and
 * TakeCancel share just the interrupted flag.
 */
#include "host/framework/ProgressService.h"

#include "host/framework/HostText.h"
#include "platform/hostsdk/Guids.h"

#include <algorithm>
#include <csignal>
#include <signal.h>
#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace {

// A signal handler may write this type safely at any moment; the real work waits for TakeCancel.
volatile std::sig_atomic_t interrupted = 0;
struct sigaction previousAction {};

// Cancels at the next SetPercent, and lets the handler that was there before see the interrupt too (the
// program's own, which ends it).
extern "C" void OnInterrupt(int signal)
{
    interrupted = 1;
    const auto previous = previousAction.sa_handler;
    // A handler set with SA_SIGINFO takes three arguments, so it cannot be called through this
    // one-argument pointer and is passed over. SIG_DFL and SIG_IGN are markers, not functions to
    // call.
    if ((previousAction.sa_flags & SA_SIGINFO) == 0 && previous != SIG_DFL && previous != SIG_IGN &&
        previous != nullptr)
        previous(signal);
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

bool OnTerminal() { return isatty(STDERR_FILENO) == 1; }

// The bar line without its leading carriage return: "title text [#####     ] 42%".
std::string BarLine(const std::wstring& title, const std::wstring& text, LONG percent)
{
    constexpr int Width = 20;
    const LONG shown = std::clamp<LONG>(percent, 0, 100);
    const int filled = static_cast<int>(shown * Width / 100);
    std::ostringstream out;
    auto narrow = [](const std::wstring& w) {
        std::string s;
        for (wchar_t c : w)
            s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return s;
    };
    out << narrow(title);
    if (!text.empty())
        out << ' ' << narrow(text);
    out << " [" << std::string(static_cast<size_t>(filled), '#')
        << std::string(static_cast<size_t>(Width - filled), ' ') << "] " << shown << '%';
    return out.str();
}

} // namespace

class ProgressService::Indicator final : public HostObject<IProgressIndicator> {
public:
    Indicator(ProgressService& service, ULONG serial, std::wstring title, std::wstring text)
        : service_(&service), serial_(serial), title_(std::move(title)), text_(std::move(text))
    {
        // The reference keeps the service alive for as long as the indicator writes to its log and
        // counts.
        service_->AddRef();
        service_->Opened();
        Draw();
    }

    STDMETHODIMP SetPercent(LONG percent) override
    {
        percent_ = percent;
        // Asked once per call, because asking counts the call and uses up a pending interrupt.
        const bool cancel = service_->TakeCancel();
        std::wostringstream line;
        line << L"percent " << serial_ << L' ' << percent << (cancel ? L" cancel" : L"");
        service_->log_.push_back(line.str());
        Draw();
        return cancel ? S_FALSE : S_OK;
    }
    STDMETHODIMP SetText(KVT::IKVTString* text) override
    {
        // A text that cannot be read counts as empty and is logged that way.
        text_ = ReadHostText(text).value_or(std::wstring());
        service_->log_.push_back(L"text " + std::to_wstring(serial_) + L" " + Quoted(text_));
        Draw();
        return S_OK;
    }

private:
    ~Indicator() override
    {
        // Clears the line only if one was drawn, so redirected error output gets no control codes.
        if (drawn_) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
        service_->log_.push_back(L"close " + std::to_wstring(serial_));
        service_->Closed();
        // Must come last: it may drop the final reference to the service, which the lines above
        // still use.
        service_->Release();
    }
    void* Find(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IProgressIndicator)
            return static_cast<IProgressIndicator*>(this);
        return nullptr;
    }
    void Draw()
    {
        if (!OnTerminal())
            return;
        std::fprintf(stderr, "\r\033[K%s", BarLine(title_, text_, percent_).c_str());
        std::fflush(stderr);
        drawn_ = true;
    }

    ProgressService* service_;
    ULONG serial_;
    std::wstring title_;
    std::wstring text_;
    LONG percent_ = 0;
    bool drawn_ = false;
};

void* ProgressService::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IProgressService)
        return static_cast<IProgressService*>(this);
    return nullptr;
}

STDMETHODIMP ProgressService::CreateIndicator(LONG /*value1*/, KVT::IKVTString* title, KVT::IKVTString* text,
                                              LONG /*value2*/, IProgressIndicator** indicator)
{
    if (indicator == nullptr)
        return E_POINTER;
    const std::wstring titleText = ReadHostText(title).value_or(std::wstring());
    const std::wstring bodyText = ReadHostText(text).value_or(std::wstring());
    // Counted up before use, so the first indicator is number 1.
    const ULONG serial = ++serial_;
    log_.push_back(L"open " + std::to_wstring(serial) + L" " + Quoted(titleText) + L" " + Quoted(bodyText));
    auto* made = new Indicator(*this, serial, titleText, bodyText);
    made->AddRef();
    *indicator = made;
    return S_OK;
}

bool ProgressService::TakeCancel()
{
    ++percentCalls_;
    // Compares for equality, so a test's choice cancels one call: after CancelAt(3) the third call
    // cancels and the fourth does not. With 0 no call is chosen.
    bool cancel = cancelAt_ != 0 && percentCalls_ == cancelAt_;
    if (interrupted) {
        // Reset here so that one Ctrl-C cancels one SetPercent, that of whichever indicator asks
        // first.
        interrupted = 0;
        cancel = true;
    }
    return cancel;
}

void ProgressService::Opened()
{
    // Only the first indicator installs the handler. A second installation would save OnInterrupt
    // as its own previous action, and it would then call itself without end.
    if (open_++ == 0) {
        // Drops a Ctrl-C left over from earlier indicators, which would cancel the new one at
        // once.
        interrupted = 0;
        // The previous action is known before the new handler can run.
        sigaction(SIGINT, nullptr, &previousAction);
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        // Lets system calls that can be restarted go on after Ctrl-C instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
    }
}

void ProgressService::Closed()
{
    if (--open_ == 0)
        sigaction(SIGINT, &previousAction, nullptr);
}
