// The slots of the calculation interfaces are the binary contract with the module.
#include "platform/hostsdk/Calc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// The vtable slot of a virtual member function (Itanium C++ ABI: the pointer holds 1 + the byte offset of
// the slot; the adjustment is 0 for these single-inheritance interfaces).
template <class C, class M>
std::size_t SlotOf(M C::*method)
{
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } r;
    static_assert(sizeof(method) == sizeof(r));
    std::memcpy(&r, &method, sizeof r);
    EXPECT_EQ(r.pointer & 1, 1u) << "not a virtual function";
    EXPECT_EQ(r.adjustment, 0);
    return (r.pointer - 1) / sizeof(void*);
}

} // namespace

TEST(CalcSlots, OperationsSitInTheirSlots)
{
    const struct {
        const char* operation;
        std::size_t slot;
        std::size_t expected;
    } cases[] = {
        {"IHostCalcClass::CreateCalculation", SlotOf(&IHostCalcClass::CreateCalculation), 11},
        {"IHostCalculation::SetParameters", SlotOf(&IHostCalculation::SetParameters), 5},
        {"IHostCalculation::Begin", SlotOf(&IHostCalculation::Begin), 8},
        {"IHostCalculation::End", SlotOf(&IHostCalculation::End), 10},
        {"IHostCalcErrorInfo::GetErrorText", SlotOf(&IHostCalcErrorInfo::GetErrorText), 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.operation;
}
