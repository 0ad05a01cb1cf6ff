// The stage of eventinterp: the events of an enumeration over one block held as steps. From each event's
// position on, the output is the event's value until the next event; before the block's first event it is
// NaN (no value yet). The enumeration is read in pieces as the output is produced, so a block's events
// are never held whole.
#pragma once

#include "core/COMPtr.h"
#include "host/calc/SignalStage.h"
#include "platform/hostsdk/CalcEnum.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hostcalc {

class EventInterpStage final : public SignalStage {
public:
    // One event as enumerations deliver it (event size 16).
    struct Event {
        int32_t position;
        int32_t reserved;
        double value;
    };
    static constexpr std::size_t EventsPerRead = 256;

    // enumeration: parameters parsed; it is begun here on block (offline) with context and dt. length: the
    // block's samples. name: the function's name for messages. Throws CalcError when Begin fails.
    EventInterpStage(KVT::COMPtr<ICalcEnum> enumeration, LONG block, std::size_t length, IUnknown* context,
                     double dt, std::string name);
    ~EventInterpStage() override;

    // Throws CalcError when the enumeration fails or delivers events out of order.
    std::size_t Produce(float* out, std::size_t count) override;
    bool Ended() const override { return position_ >= length_; }
    void Restart() override;

private:
    [[noreturn]] void Fail(const std::string& problem, HRESULT hr) const;

    KVT::COMPtr<ICalcEnum> enumeration_;
    KVT::COMPtr<IEnumEventEx> events_;
    LONG block_;
    std::size_t length_;
    IUnknown* context_; // not counted: the caller's data document outlives the calculation's block
    double dt_;
    std::string name_;
    std::size_t position_ = 0;
    float value_;
    bool exhausted_ = false;
    std::vector<Event> buffer_;
};

} // namespace hostcalc
