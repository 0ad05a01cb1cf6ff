/*
 * Adds a channel computed by a registered calculation class to a data document. Add and
 * AddWithDialog differ only in where the settings come from, a parameter kind or the class's own
 * dialog; both end in AppendChannel. There the order matters: the calculation is made for the next
 * channel number, the document appends that channel, and only then are the settings applied, which
 * computes it. Failures are thrown as CalcError with a prefix naming the class and kind.
 */
#include "host/calc/CalculatedChannel.h"
#include "core/COMPtr.h"

#include "core/BinIStream.h"
#include "core/String.h"
#include "host/calc/CalcError.h"
#include "host/calc/RegisteredClasses.h"
#include "platform/com/Bstr.h"
#include "platform/hostsdk/Calc.h"
#include "platform/win32/CodePage.h"

#include <cstdio>
#include <sstream>

namespace hostcalc {

namespace {

std::string Hex(HRESULT hr)
{
    char buffer[16];
    // The cast prints a failure code as its eight hex digits, such as 0x80004005 for E_FAIL.
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

// Takes over the caller's reference, so the caller must not release text afterwards. A string
// without characters gives an empty result.
std::wstring Take(KVT::IKVTString* text)
{
    KVT::String s;
    s.Adopt(text);
    return s.c_str() != nullptr ? std::wstring(s.c_str()) : std::wstring();
}

// The reason the calculation's host part gives for its last failure, else the code.
std::string Reason(IUnknown* calculation, HRESULT hr)
{
    KVT::COMPtr<IHostCalcErrorInfo> info = KVT::QueryAs<IHostCalcErrorInfo>(calculation, IID_IHostCalcErrorInfo);
    KVT::IKVTString* text = nullptr;
    if (info && info->GetErrorText(&text) == S_OK && text != nullptr)
        return platform::WideToUtf8(Take(text)) + " (" + Hex(hr) + ")";
    // Reached with a text only when the call answered something other than S_OK; Take has not
    // consumed it then, so it is released here.
    if (text != nullptr)
        text->Release();
    return Hex(hr);
}

} // namespace

// Tries the classes in the order the registry lists them. An empty name takes the first that
// offers ICalculationClass; otherwise the name must match exactly, case included.
HostId CalculatedChannel::FindClass(std::wstring_view name)
{
    KVT::COMPtr<IClassRegistry> registry = RegisteredClasses::Registry();
    for (HostId id : RegisteredClasses::Ids(registry.Get())) {
        void* found = nullptr;
        // Registered classes of other kinds do not offer this interface and are passed over.
        if (FAILED(registry->GetObject(id, IID_ICalculationClass, &found)) || found == nullptr)
            continue;
        KVT::COMPtr<ICalculationClass> calculationClass;
        // Takes over the reference from GetObject, so it is dropped on each turn and on the
        // returns.
        calculationClass.Attach(static_cast<ICalculationClass*>(found));
        if (name.empty())
            return id;
        KVT::IKVTString* text = nullptr;
        if (SUCCEEDED(calculationClass->GetNameString(&text)) && text != nullptr && Take(text) == name)
            return id;
    }
    // Running out of classes throws, so a returned id belongs to a class that was found.
    throw CalcError(name.empty() ? std::string("no channel-calculation class is registered")
                                 : "no channel-calculation class named '" + platform::WideToUtf8(name) +
                                       "' is registered");
}

namespace {

std::string What(HostId calculationClass, const std::string& kind)
{
    char typeText[16];
    std::snprintf(typeText, sizeof typeText, "0x%08X", static_cast<unsigned>(calculationClass));
    return "calculated channel of class " + std::string(typeText) + ", parameter kind " + kind + ": ";
}

KVT::COMPtr<ICalculationClass> ClassObject(HostId calculationClass, const std::string& what)
{
    KVT::COMPtr<IClassRegistry> registry = RegisteredClasses::Registry();
    void* found = nullptr;
    if (FAILED(registry->GetObject(calculationClass, IID_ICalculationClass, &found)) || found == nullptr)
        throw CalcError(what + "no such calculation class is registered");
    KVT::COMPtr<ICalculationClass> classObject;
    // Attach adds no reference of its own; the one GetObject gave passes to the caller.
    classObject.Attach(static_cast<ICalculationClass*>(found));
    return classObject;
}

// The calculation's own settings with the kind read in, as a host's stored settings are.
KVT::COMPtr<IUnknown> SettingsOfKind(IChannelCalc& calc, int32_t parameterKind, const std::string& what)
{
    IUnknown* settingsObject = nullptr;
    if (const HRESULT hr = calc.GetSettings(&settingsObject); FAILED(hr) || settingsObject == nullptr)
        throw CalcError(what + "the calculation gave no settings (" + Hex(hr) + ")", FAILED(hr) ? hr : E_FAIL);
    KVT::COMPtr<IUnknown> settings;
    // Owned from here on, so the throws below do not leak the settings.
    settings.Attach(settingsObject);
    KVT::COMPtr<IPersistObject> persist = KVT::QueryAs<IPersistObject>(settings.Get(), IID_IPersistObject);
    if (!persist)
        throw CalcError(what + "the calculation's settings cannot be loaded", E_NOINTERFACE);
    const int32_t stored[2] = {1, parameterKind}; // version, kind
    // The length is given explicitly because the two integers contain zero bytes, at which a plain
    // C string would end. The stream holds 8 bytes in the machine's own byte order.
    std::stringbuf bytes(std::string(reinterpret_cast<const char*>(stored), sizeof stored));
    KVT::BinIStream stream(&bytes);
    if (const HRESULT hr = persist->Load(&stream); FAILED(hr))
        throw CalcError(what + "the settings refused the kind (" + Hex(hr) + ")", hr);
    return settings;
}

// Appends the channel of a new calculation of classObject, applies settings to it (those of parameterKind
// when null), which has the host compute it, and gives it the calculation's title and units.
LONG AppendChannel(hostrec::DataDocument& document, ICalculationClass& classObject, IUnknown* settings,
                   int32_t parameterKind, const std::string& what)
{
    // The calculation of the channel that is appended next.
    const auto channel = static_cast<LONG>(document.GetRecording()->ChannelCount());
    IUnknown* made = nullptr;
    const HRESULT created = classObject.CreateInstance(channel, 0, static_cast<IPlexaDataDocument*>(&document), &made);
    KVT::COMPtr<IUnknown> calculation;
    // Attached before the result is checked, so an object handed out along with a failure is still
    // released.
    calculation.Attach(made);
    if (FAILED(created) || !calculation)
        throw CalcError(what + "the class made no calculation (" + Hex(created) + ")", FAILED(created) ? created : E_FAIL);
    KVT::COMPtr<IChannelCalc> calc = KVT::QueryAs<IChannelCalc>(calculation.Get(), IID_IChannelCalc);
    if (!calc)
        throw CalcError(what + "the calculation has no IChannelCalc", E_NOINTERFACE);
    // The calculation was made for this number, so another answer would leave it tied to the wrong
    // channel. With 2 channels present both must be 2.
    if (document.AddComputedChannel(calculation.Get()) != channel)
        throw CalcError(what + "the channel was not appended where expected", E_UNEXPECTED);

    KVT::COMPtr<IUnknown> ofKind;
    if (settings == nullptr) {
        // settings is a plain pointer from here on; ofKind holds the reference that keeps the
        // object alive through ApplySettings.
        ofKind = SettingsOfKind(*calc, parameterKind, what);
        settings = ofKind.Get();
    }
    // Applying them (with a new host calculation) has the host compute the channel.
    if (const HRESULT hr = calc->ApplySettings(settings, 1); FAILED(hr))
        throw CalcError(what + "computing it failed: " + Reason(calculation.Get(), hr), hr);

    // Title and units are read after the settings are applied. Either may be missing, which leaves
    // it empty and is no error.
    std::wstring title;
    KVT::IKVTString* titleText = nullptr;
    if (SUCCEEDED(calc->GetTitle(0, &titleText)) && titleText != nullptr)
        title = Take(titleText);
    std::wstring units;
    if (KVT::COMPtr<IOffLineData> offline = KVT::QueryAs<IOffLineData>(calculation.Get(), IID_IOffLineData)) {
        IPlexaUnits* unitObject = nullptr;
        if (SUCCEEDED(offline->GetUnits(0, 0, 0, &unitObject)) && unitObject != nullptr) {
            BSTR text = nullptr;
            if (SUCCEEDED(unitObject->GetUnitText(&text)) && text != nullptr)
                units = text;
            // Also runs when no text was given; SysFreeString accepts null.
            SysFreeString(text);
            unitObject->Release();
        }
    }
    // Every block carries its own copy of a channel's title and units, so all of them are filled
    // in.
    for (hostrec::Block& block : document.GetRecording()->blocks) {
        block.channels[static_cast<std::size_t>(channel)].title = title;
        block.channels[static_cast<std::size_t>(channel)].units = units;
    }
    return channel;
}

} // namespace

LONG CalculatedChannel::Add(hostrec::DataDocument& document, HostId calculationClass, int32_t parameterKind)
{
    const std::string what = What(calculationClass, std::to_string(parameterKind));
    KVT::COMPtr<ICalculationClass> classObject = ClassObject(calculationClass, what);
    // The null settings make AppendChannel build them from parameterKind.
    return AppendChannel(document, *classObject, nullptr, parameterKind, what);
}

LONG CalculatedChannel::AddWithDialog(hostrec::DataDocument& document, HostId calculationClass,
                                      IUnknown* application)
{
    const std::string what = What(calculationClass, "from its dialog");
    KVT::COMPtr<ICalculationClass> classObject = ClassObject(calculationClass, what);
    // The dialog gets the number the new channel will have; nothing is appended yet, so cancelling
    // leaves the document's channels as they were.
    const auto channel = static_cast<LONG>(document.GetRecording()->ChannelCount());
    IUnknown* answer = nullptr;
    const HRESULT shown = classObject->ShowSettingsDialog(nullptr, application,
                                                          static_cast<IPlexaDataDocument*>(&document), &answer, channel);
    KVT::COMPtr<IUnknown> settings;
    // Attached before the answer is judged, so settings that come with a result other than S_OK
    // are released too.
    settings.Attach(answer);
    // Only S_OK with settings goes on; S_FALSE and failures alike answer -1 instead of throwing.
    if (shown != S_OK || !settings)
        return -1;
    // The 0 is not used, since a kind matters only when no settings are passed.
    return AppendChannel(document, *classObject, settings.Get(), 0, what);
}

} // namespace hostcalc
