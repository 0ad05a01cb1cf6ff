// The IHFWClassObject half of a test's class object: a type id (with the result GetTypeId answers), a
// category and no name. The derived fake adds its own interfaces and its IUnknown (counting as it needs).
#pragma once

#include "platform/hostsdk/Framework.h"

class FakeClassObject : public IHFWClassObject {
public:
    explicit FakeClassObject(HostId typeId, const GUID* category = &GUID_NULL, HRESULT typeIdResult = S_OK)
        : typeId(typeId), category(category), typeIdResult(typeIdResult)
    {
    }

    STDMETHODIMP GetTypeId(HostId* out) override
    {
        *out = typeId;
        return typeIdResult;
    }
    STDMETHODIMP GetCategory(const GUID** out) override
    {
        *out = category;
        return S_OK;
    }
    STDMETHODIMP GetName(BSTR* out) override
    {
        *out = nullptr;
        return S_OK;
    }
    // S_OK for the class's own category (same pointer or equal GUID), except GUID_NULL, which is none.
    STDMETHODIMP IsCategory(const GUID* asked) override
    {
        return asked != nullptr && *asked == *category && *category != GUID_NULL ? S_OK : S_FALSE;
    }

    HostId typeId;
    const GUID* category;
    HRESULT typeIdResult;
};
