/*
 * Looks up event functions among the class objects in the framework's registry and turns one into
 * enumerations that can be read. Find walks the registry through ForEachFunction and keeps the
 * matching class object, the name as registered and the parameter bounds. CheckParameters compares
 * a parsed call with those bounds, and Create asks the kept class for an enumeration and hands it
 * the parameter text. Create does not check the bounds itself, so a caller that wants the message
 * with the place in the text runs CheckParameters first.
 */
#include "host/calc/EventFunction.h"

#include "core/String.h"
#include "host/calc/CalcEnumSource.h"
#include "host/calc/CalcError.h"
#include "host/calc/RegisteredClasses.h"
#include "platform/hostsdk/Framework.h"
#include "platform/win32/CodePage.h"

#include <charconv>
#include <cstdio>
#include <functional>

namespace hostcalc {

namespace {

// Parameters asked of a class at most (the info operation answers E_INVALIDARG past the last).
constexpr LONG MaxParameters = 64;

bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    // Only A to Z are folded, so the result does not depend on the locale; other letters must
    // match exactly.
    const auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Copies a framework string into a std::wstring. The null test is needed because building a
// std::wstring from a null pointer is undefined; such a string reads as empty.
std::wstring Take(KVT::IKVTString* text)
{
    KVT::String s;
    s.Adopt(text);
    return s.c_str() != nullptr ? std::wstring(s.c_str()) : std::wstring();
}

std::string FormatNumber(double value)
{
    // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308,
    // so 32 are enough and the error code need not be looked at.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Hex(HRESULT hr)
{
    char buffer[16];
    // The cast makes a negative HRESULT print as its usual eight digits: E_FAIL gives 0x80004005.
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

// Calls visit(id, functions, name) for every event function of every registered class until it answers
// true.
void ForEachFunction(const std::function<bool(HostId, ICalcNumericParamsFuncClass*, const std::wstring&)>& visit)
{
    KVT::COMPtr<IClassRegistry> registry = RegisteredClasses::Registry();
    for (HostId id : RegisteredClasses::Ids(registry.Get())) {
        void* found = nullptr;
        // Most registered classes need not offer event functions, so one without this interface is
        // passed over and is not an error.
        if (FAILED(registry->GetObject(id, IID_ICalcNumericParamsFuncClass, &found)) || found == nullptr)
            continue;
        KVT::COMPtr<ICalcNumericParamsFuncClass> functions;
        functions.Attach(static_cast<ICalcNumericParamsFuncClass*>(found));
        LONG count = 0;
        if (FAILED(functions->GetFunctionCount(&count)))
            continue;
        for (LONG i = 0; i < count; ++i) {
            KVT::IKVTString* name = nullptr;
            // A function without a readable name costs only itself; the walk goes on with the next
            // index of the same class.
            if (FAILED(functions->GetFunctionName(i, &name)) || name == nullptr)
                continue;
            // Leaves both loops at once, so a visitor that answers true sees no further class.
            if (visit(id, functions.Get(), Take(name)))
                return;
        }
    }
}

} // namespace

std::vector<std::wstring> EventFunction::Names()
{
    std::vector<std::wstring> names;
    ForEachFunction([&](HostId, ICalcNumericParamsFuncClass*, const std::wstring& name) {
        names.push_back(name);
        return false;
    });
    return names;
}

EventFunction EventFunction::Find(std::wstring_view name)
{
    EventFunction found;
    KVT::COMPtr<IClassRegistry> registry = RegisteredClasses::Registry();
    ForEachFunction([&](HostId id, ICalcNumericParamsFuncClass* functions, const std::wstring& candidate) {
        if (!EqualsNoCase(candidate, name))
            return false;
        void* enumClass = nullptr;
        // A class that matches by name but cannot make enumerations is passed over, so a later
        // class with the same function name can still be taken.
        if (FAILED(registry->GetObject(id, IID_ICalcEnumClass2, &enumClass)) || enumClass == nullptr)
            return false;
        found.class_.Attach(static_cast<ICalcEnumClass2*>(enumClass));
        found.name_ = candidate;
        // The parameter count is found by asking until the answer is not S_OK. The limit ends the
        // loop for a class that would accept any index. Note that the upper bound comes before the
        // lower one in the call.
        for (LONG k = 0; k < MaxParameters; ++k) {
            Parameter p;
            ULONG flags = 0;
            KVT::IKVTString* text = nullptr;
            if (functions->GetParameterInfo(k, &p.upper, &p.lower, &flags, &text) != S_OK)
                break;
            p.name = Take(text);
            found.parameters_.push_back(std::move(p));
        }
        return true;
    });
    // The class pointer is set only on a full match, so it tells whether the search succeeded.
    // Names() walks the registry a second time, just for the message.
    if (!found.class_) {
        std::string known;
        for (const std::wstring& n : Names())
            known += (known.empty() ? "" : ", ") + platform::WideToUtf8(n);
        throw CalcError("unknown event function '" + platform::WideToUtf8(name) + "' (registered: " +
                        (known.empty() ? "none" : known) + ")");
    }
    return found;
}

void EventFunction::CheckParameters(const ExpressionNode& call) const
{
    const std::string name = platform::WideToUtf8(name_);
    const std::string at = " at " + FormatPosition(call.position);
    if (call.parameters.size() != parameters_.size())
        throw CalcError(name + at + " takes " + std::to_string(parameters_.size()) +
                        (parameters_.size() == 1 ? " parameter, got " : " parameters, got ") +
                        std::to_string(call.parameters.size()));
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const Parameter& p = parameters_[i];
        const double v = call.parameters[i];
        // Both bounds are allowed values: with 1 to 8, 8 passes and 8.5 throws. Written as a
        // negated test so that a NaN, for which every comparison is false, is refused too.
        if (!(v >= p.lower && v <= p.upper))
            throw CalcError(name + at + ": parameter " + std::to_string(i + 1) + " (" +
                            platform::WideToUtf8(p.name) + ") must lie from " + FormatNumber(p.lower) + " to " +
                            FormatNumber(p.upper) + ", got " + FormatNumber(v));
    }
}

KVT::COMPtr<ICalcEnum> EventFunction::Create(IUnknown* dataDocument, const std::wstring& text) const
{
    const std::string name = platform::WideToUtf8(name_);
    auto* source = new CalcEnumSource(dataDocument);
    ICalcEnum* made = nullptr;
    const HRESULT hr = class_->CreateEnum(source, &made);
    // Gives up this function's own reference whether or not CreateEnum succeeded. The source must
    // not be used after this line, as it may live on only through the enumeration.
    source->Release();
    KVT::COMPtr<ICalcEnum> enumeration;
    enumeration.Attach(made);
    // A class can report success and still hand back no object; E_FAIL then stands in, so the
    // error never carries a success code.
    if (FAILED(hr) || !enumeration)
        throw CalcError(name + ": the class made no enumeration (" + Hex(hr) + ")", FAILED(hr) ? hr : E_FAIL);
    ULONG flags = 0;
    if (const HRESULT parsed = enumeration->ParseParameters(text.c_str(), &flags); FAILED(parsed))
        throw CalcError(name + ": the enumeration refused the parameters '" + platform::WideToUtf8(text) + "' (" +
                            Hex(parsed) + ")",
                        parsed);
    return enumeration;
}

} // namespace hostcalc
