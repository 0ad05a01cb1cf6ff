// The error of a channel calculation: the expression or its use cannot be evaluated, or its input failed.
// The message names the problem and, where it lies in the expression text, its line and column, e.g.
// "unknown function 'Foo' at 1:5". The code is what the calculation answers its caller.
#pragma once

#include "platform/win32/WinTypes.h"

#include <stdexcept>
#include <string>

namespace hostcalc {

class CalcError : public std::runtime_error {
public:
    explicit CalcError(const std::string& message, HRESULT code = E_INVALIDARG)
        : std::runtime_error(message), code_(code)
    {
    }

    HRESULT Code() const noexcept { return code_; }

private:
    HRESULT code_;
};

} // namespace hostcalc
