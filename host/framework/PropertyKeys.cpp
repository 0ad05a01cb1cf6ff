/*
 * Makes property keys and per-channel property objects, and reads properties by key. A key merely
 * wraps an id; the getters pass it to Read, which asks it for that id and looks the value up in
 * values_. Values are held as LONG, and Narrow converts them to the type the getter promises.
 */
#include "host/framework/PropertyKeys.h"

namespace {

class PropertyKey final : public HostObject<IHostPropertyKey> {
public:
    explicit PropertyKey(HostId id) : id_(id) {}

    STDMETHODIMP GetPropertyId(HostId* id) override
    {
        if (id == nullptr)
            return E_POINTER;
        *id = id_;
        return S_OK;
    }

private:
    void* Find(REFIID iid) override
    {
        return iid == IID_IUnknown || iid == IID_IHostPropertyKey ? static_cast<IHostPropertyKey*>(this) : nullptr;
    }

    HostId id_;
};

// Passes on the result of Read and writes the value even on failure, when it is the 0 that Read
// set. The cast keeps the low bits: 70000 read as a SHORT gives 4464, and -1 read as a USHORT
// gives 65535.
template <class T>
HRESULT Narrow(HRESULT hr, LONG wide, T* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = static_cast<T>(wide);
    return hr;
}

} // namespace

void* PropertyKeyFactory::Find(REFIID iid)
{
    // IID_IUnknown is answered through one fixed base. The object has two interface bases, and COM
    // needs the same IUnknown pointer for each query to tell whether two pointers mean one object.
    if (iid == IID_IUnknown || iid == IID_IPropertyKeyFactory)
        return static_cast<IPropertyKeyFactory*>(this);
    if (iid == IID_IChannelPropertiesFactory)
        return static_cast<IChannelPropertiesFactory*>(this);
    return nullptr;
}

STDMETHODIMP PropertyKeyFactory::CreateChannelProperties(LONG channel, IHostPropertyObject** properties)
{
    if (properties == nullptr)
        return E_POINTER;
    auto* made = new ChannelDisplayProperties(channel);
    made->AddRef();
    *properties = made;
    return S_OK;
}

STDMETHODIMP PropertyKeyFactory::CreateKey(HostId propertyId, LONG, IUnknown** key)
{
    if (key == nullptr)
        return E_POINTER;
    *key = nullptr;
    // Takes only ids with the top bit set: 0x800c0006 passes, 0x000c0006 does not. SetLong has the
    // same rule.
    if ((propertyId & 0x80000000u) == 0)
        return E_INVALIDARG;
    auto* made = new PropertyKey(propertyId);
    made->AddRef();
    *key = made;
    return S_OK;
}

// The channel is stored under 0x800c000d; the other ids start with the same values for each
// channel.
ChannelDisplayProperties::ChannelDisplayProperties(LONG channel)
    : values_{{0x800c0006, 1}, {0x800c0007, 1},           {0x800c0009, 1}, {0x800c000a, 15},
              {0x800c000b, 0}, {0x800c000c, 1},           {0x800c000d, channel}, {0x800c000e, 0},
              {0x800c004b, 0}}
{
}

void* ChannelDisplayProperties::Find(REFIID iid)
{
    // As in the factory, IID_IUnknown keeps to one of the two bases, while the writer interface
    // needs its own cast.
    if (iid == IID_IUnknown || iid == IID_IHostPropertyObject || iid == IID_ChannelDisplayProperties)
        return static_cast<IHostPropertyObject*>(this);
    if (iid == IID_IHostPropertyWriter)
        return static_cast<IHostPropertyWriter*>(this);
    return nullptr;
}

STDMETHODIMP ChannelDisplayProperties::SetLong(HostId propertyId, LONG value)
{
    if ((propertyId & 0x80000000u) == 0)
        return E_INVALIDARG;
    Set(propertyId, value);
    return S_OK;
}

// Works with any object that answers IID_IHostPropertyKey, not just keys made here. A null key, a
// foreign object and an id without a value all give E_INVALIDARG.
HRESULT ChannelDisplayProperties::Read(IUnknown* key, LONG& value) const
{
    value = 0;
    void* found = nullptr;
    if (key == nullptr || FAILED(key->QueryInterface(IID_IHostPropertyKey, &found)) || found == nullptr)
        return E_INVALIDARG;
    auto* hostKey = static_cast<IHostPropertyKey*>(found);
    HostId id = 0;
    hostKey->GetPropertyId(&id);
    // Gives back the reference that QueryInterface added; the id is already copied by then.
    hostKey->Release();
    const auto it = values_.find(id);
    if (it == values_.end())
        return E_INVALIDARG;
    value = it->second;
    return S_OK;
}

STDMETHODIMP ChannelDisplayProperties::GetShort(IUnknown* key, SHORT* value)
{
    LONG wide = 0;
    // Read runs before the null check in Narrow, so a null value pointer gives E_POINTER even when
    // the key is bad as well.
    const HRESULT hr = Read(key, wide);
    return Narrow(hr, wide, value);
}

STDMETHODIMP ChannelDisplayProperties::GetLong(IUnknown* key, LONG* value)
{
    LONG wide = 0;
    const HRESULT hr = Read(key, wide);
    return Narrow(hr, wide, value);
}

STDMETHODIMP ChannelDisplayProperties::GetUShort(IUnknown* key, USHORT* value)
{
    LONG wide = 0;
    const HRESULT hr = Read(key, wide);
    return Narrow(hr, wide, value);
}
