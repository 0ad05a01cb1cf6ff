// The host's settings store, kept in memory for the run: switches the module reads through IHostSettings,
// and the host's own numbers (its user-interface language among them).
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/HostApplication.h"

#include <map>
#include <string>

class HostSettings final : public HostObject<IHostSettings> {
public:
    // The user-interface language the application object answers (a LANGID); US English without it.
    static constexpr const wchar_t* UILanguageKey = L"host\\ui language";
    static constexpr long DefaultUILanguage = 0x0409;

    STDMETHODIMP GetBool(LPCOLESTR key, VARIANT_BOOL defaultValue, VARIANT_BOOL* value) override;
    STDMETHODIMP SetBool(LPCOLESTR key, VARIANT_BOOL value) override;

    // The host's numbers: the stored value, or defaultValue when the key has none.
    long GetNumber(const std::wstring& key, long defaultValue) const;
    void SetNumber(const std::wstring& key, long value);

private:
    void* Find(REFIID iid) override;

    std::map<std::wstring, bool> bools_;
    std::map<std::wstring, long> numbers_;
};
