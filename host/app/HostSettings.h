// The host's settings store, kept in memory for the run.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/HostApplication.h"

#include <map>
#include <string>

class HostSettings final : public HostObject<IHostSettings> {
public:
    STDMETHODIMP GetBool(LPCOLESTR key, VARIANT_BOOL defaultValue, VARIANT_BOOL* value) override;
    STDMETHODIMP SetBool(LPCOLESTR key, VARIANT_BOOL value) override;

private:
    void* Find(REFIID iid) override;

    std::map<std::wstring, bool> bools_;
};
