// The progress service (host class set + 16): progress indicators of long operations.
//
// Every indicator logs what it is told, one line per call, for tests:
//   open 1 "Processing ECG" ""      an indicator made (its serial number, title, text)
//   text 1 "Block 1"
//   percent 1 42                    "percent 1 43 cancel" when the answer was cancel
//   close 1
// A test can make the n-th SetPercent call (counted over every indicator from when it asks) answer
// cancel. On a terminal (standard error a tty) an indicator draws itself as one line,
// "title text [#####     ] 42%", cleared when it closes. While an indicator exists Ctrl-C (SIGINT) cancels
// at the next SetPercent; a handler the program installed before is called as well (one that ends the
// program still does), only the default action of ending the process is held back.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Progress.h"

#include <string>
#include <vector>

class ProgressService final : public HostObject<IProgressService> {
public:
    ProgressService() = default;

    // A new indicator with one reference for the caller. E_POINTER for a null out.
    STDMETHODIMP CreateIndicator(LONG value1, KVT::IKVTString* title, KVT::IKVTString* text, LONG value2,
                                 IProgressIndicator** indicator) override;

    const std::vector<std::wstring>& Log() const noexcept { return log_; }
    // Forgets the log; serial numbers start again from 1 once no indicator is open.
    void ClearLog() noexcept
    {
        log_.clear();
        if (open_ == 0)
            serial_ = 0;
    }
    // The call-th SetPercent from now on (1 the next) answers cancel; 0 takes that back.
    void CancelAt(ULONG call) noexcept
    {
        cancelAt_ = call;
        percentCalls_ = 0;
    }
    ULONG OpenCount() const noexcept { return open_; }

private:
    class Indicator;
    friend class Indicator;

    ~ProgressService() override = default;
    void* Find(REFIID iid) override;

    // Whether this SetPercent call answers cancel (a test's choice or a Ctrl-C since the last call).
    bool TakeCancel();
    void Opened();
    void Closed();

    std::vector<std::wstring> log_;
    ULONG serial_ = 0;
    ULONG open_ = 0;
    ULONG cancelAt_ = 0;
    ULONG percentCalls_ = 0;
};
