/*
 * Fills the struct one property at a time: ReadProperty turns an id into a host key, and the
 * lambdas in Load read it with the getter of the matching type. The properties pointer must be set
 * first, because it is used without a test. The getters' results aren't looked at, so a missing
 * property shows only as the value the getter left.
 */
#include "hostframework/ChannelDisplayInfo.h"

#include "core/COMPtr.h"
#include "hostframework/HostServices.h"
#include "hostframework/TracePalette.h"

namespace {

template <class T, class Read>
T ReadProperty(HostId id, Read read)
{
    // Zeroed first, so a getter that writes nothing yields 0, which Load turns into 1 for value0C.
    T value{};
    KVT::COMPtr<IUnknown> key;
    // Attach takes over the reference from GetPropertyKey, and the COMPtr drops it on return.
    key.Attach(GetPropertyKey(id));
    read(key.Get(), &value);
    return value;
}

} // namespace

void ChannelDisplayInfo::Load()
{
    IHostPropertyObject* p = properties;
    auto readShort = [p](IUnknown* key, SHORT* v) { p->GetShort(key, v); };
    auto readLong = [p](IUnknown* key, LONG* v) { p->GetLong(key, v); };
    auto readUShort = [p](IUnknown* key, USHORT* v) { p->GetUShort(key, v); };

    value0C = static_cast<uint16_t>(ReadProperty<SHORT>(ChannelProperty::Value0C, readShort));
    if (value0C == 0)
        value0C = 1;

    SelectTracePalette(colourSource == nullptr);
    const TracePalette& palette = CurrentTracePalette();
    const auto k = static_cast<uint16_t>(ReadProperty<SHORT>(ChannelProperty::TraceColour, readShort));
    traceColour = palette.Colour(k);
    const auto m = static_cast<uint16_t>(ReadProperty<SHORT>(ChannelProperty::SecondColour, readShort));
    if (colourSource != nullptr)
        colourSource->GetColor(static_cast<LONG>(m), &secondColour);
    else
        secondColour = palette.SecondColour(m);

    value0B = ReadProperty<LONG>(ChannelProperty::Value0B, readLong);
    value0E = ReadProperty<USHORT>(ChannelProperty::Value0E, readUShort);
    value09 = ReadProperty<LONG>(ChannelProperty::Value09, readLong);
    displayFlag1 = ReadProperty<LONG>(ChannelProperty::DisplayFlag1, readLong);
    displayFlag2 = ReadProperty<LONG>(ChannelProperty::DisplayFlag2, readLong);
    displayFlag3 = ReadProperty<LONG>(ChannelProperty::DisplayFlag3, readLong);
}
