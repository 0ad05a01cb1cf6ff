// The slots of the calculation interfaces are the binary contract with the module.
#include "platform/hostsdk/Calc.h"

#include "tests/common/VtableSlot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

} // namespace

// Pins the vtable positions of selected calculation interface methods, because callers reach a
// virtual method by position, not by name. Adding, removing or reordering virtual methods ahead of
// one of these shifts its slot, and a module built against the former layout would call the wrong
// method.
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
