/*
 * Keeps switches and numbers in two separate maps, so a switch and a number may share a key
 * without touching each other.
 */
#include "host/app/HostSettings.h"

void* HostSettings::Find(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_IHostSettings ? static_cast<IHostSettings*>(this) : nullptr;
}

STDMETHODIMP HostSettings::GetBool(LPCOLESTR key, VARIANT_BOOL defaultValue, VARIANT_BOOL* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = defaultValue;
    // The default is already in value, so even a null key leaves the caller with a defined answer.
    if (key == nullptr)
        return E_INVALIDARG;
    if (auto it = bools_.find(key); it != bools_.end())
        *value = it->second ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP HostSettings::SetBool(LPCOLESTR key, VARIANT_BOOL value)
{
    if (key == nullptr)
        return E_INVALIDARG;
    // Any nonzero value counts as true: a stored 1 is read back as VARIANT_TRUE, which is -1.
    bools_[key] = value != VARIANT_FALSE;
    return S_OK;
}

long HostSettings::GetNumber(const std::wstring& key, long defaultValue) const
{
    const auto it = numbers_.find(key);
    return it != numbers_.end() ? it->second : defaultValue;
}

void HostSettings::SetNumber(const std::wstring& key, long value) { numbers_[key] = value; }
