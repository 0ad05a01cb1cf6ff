// Property keys of host objects and the display properties of a channel.
//
// The property-key factory (HostServiceId::PropertyKeyFactory) makes a key object per request; a
// property object reads the id back from the key (IHostPropertyKey) and answers the value it holds for it.
// A channel's display property object holds the nine properties the module's views read, with the host's
// defaults for the channel until they are set. The factory also makes these objects (IChannelPropertiesFactory),
// so that the host's data documents give every channel one.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Services.h"
#include "platform/hostsdk/Views.h"

#include <map>

inline constexpr IID IID_IHostPropertyKey = "{2F1B7C60-8E4D-4A93-B5C2-6D0E3A9F1B27}"_guid; // host's own
// Answered by ChannelDisplayProperties only, so that the host recognises its own objects.
inline constexpr IID IID_ChannelDisplayProperties = "{9A4E0C13-7B2F-4D68-8C91-E35F0A6B2D40}"_guid; // host's own

// A key made by the property-key factory.
struct IHostPropertyKey : public IUnknown {
    STDMETHOD(GetPropertyId)(HostId* id) PURE;
};

class PropertyKeyFactory final : public HostObject<IPropertyKeyFactory, IChannelPropertiesFactory> {
public:
    // A new key for propertyId; E_INVALIDARG (and null) for an id without the high bit (no property).
    STDMETHODIMP CreateKey(HostId propertyId, LONG reserved, IUnknown** key) override;
    // A new display property object of channel with the host's defaults.
    STDMETHODIMP CreateChannelProperties(LONG channel, IHostPropertyObject** properties) override;

private:
    void* Find(REFIID iid) override;
};

class ChannelDisplayProperties final : public HostObject<IHostPropertyObject, IHostPropertyWriter> {
public:
    // The defaults of channel: colour number channel, second (grid) colour number 15 (light grey), line
    // width 1, the grid (0x800c0009) and the display flags 0x800c0006 and 0x800c0007 on, every other
    // property 0.
    explicit ChannelDisplayProperties(LONG channel);

    void Set(HostId propertyId, LONG value) { values_[propertyId] = value; }
    // IHostPropertyWriter: Set; E_INVALIDARG for an id without the high bit.
    STDMETHODIMP SetLong(HostId propertyId, LONG value) override;

    // E_INVALIDARG (value 0) for a key that is none of the host's or a property the object has not.
    STDMETHODIMP GetShort(IUnknown* key, SHORT* value) override;
    STDMETHODIMP GetLong(IUnknown* key, LONG* value) override;
    STDMETHODIMP GetUShort(IUnknown* key, USHORT* value) override;

private:
    void* Find(REFIID iid) override;
    HRESULT Read(IUnknown* key, LONG& value) const;

    std::map<HostId, LONG> values_;
};
