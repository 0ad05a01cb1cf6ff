// An event function of the calculation language: a function of an event-enumeration class registered in
// the framework's class registry (ICalcNumericParamsFuncClass), found by its name, with its numeric
// parameters' bounds, and the enumerations it makes for a data document.
//
// The class registry cannot be listed through IClassRegistry: the host lists it with the framework
// library's HfwClassRegistryIds export and asks each class object for ICalcNumericParamsFuncClass.
#pragma once

#include "core/COMPtr.h"
#include "host/calc/ExpressionNode.h"
#include "platform/hostsdk/CalcEnum.h"

#include <string>
#include <string_view>
#include <vector>

namespace hostcalc {

class EventFunction {
public:
    struct Parameter {
        std::wstring name;
        double lower = 0.0;
        double upper = 0.0;
    };

    // The function named name (ASCII case ignored) of the registered class objects. Throws CalcError
    // naming the function and the ones registered when no class has it, or when no framework runs.
    static EventFunction Find(std::wstring_view name);
    // The names of the event functions registered now, in registry order.
    static std::vector<std::wstring> Names();

    // Checks an event call's parameters against the function's: their number and each one's bounds.
    // Throws CalcError naming the call's place in the text.
    void CheckParameters(const ExpressionNode& call) const;
    // A new enumeration on a source leading to dataDocument, its parameters parsed from text. Throws
    // CalcError when the class refuses.
    KVT::COMPtr<ICalcEnum> Create(IUnknown* dataDocument, const std::wstring& text) const;

    const std::wstring& Name() const noexcept { return name_; }
    const std::vector<Parameter>& Parameters() const noexcept { return parameters_; }

private:
    EventFunction() = default;

    KVT::COMPtr<ICalcEnumClass2> class_;
    std::wstring name_;
    std::vector<Parameter> parameters_;
};

} // namespace hostcalc
