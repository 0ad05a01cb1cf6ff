/*
 * Logs creations and destructions of module objects and keeps a map of the living ones with their
 * names. Track adds to the map on creation and takes the name back out on destruction, so an
 * address used again later counts as a new object.
 */
#include "host/framework/ObjectTracker.h"

HRESULT ObjectTracker::Track(HostId eventId, IObjInfo* object)
{
    if (eventId != HFW_OBJECT_CREATED && eventId != HFW_OBJECT_DESTROYED)
        return E_INVALIDARG;
    if (object == nullptr)
        return E_POINTER;
    const void* key = object;
    if (eventId == HFW_OBJECT_CREATED) {
        BSTR name = nullptr;
        std::wstring text;
        // A failing GetName does not stop the record; the object is then kept with an empty name.
        if (SUCCEEDED(object->GetName(&name)) && name != nullptr)
            text.assign(name, SysStringLen(name));
        SysFreeString(name);
        const bool fresh = live_.insert_or_assign(key, text).second;
        events_.push_back({eventId, key, std::move(text)});
        return fresh ? S_OK : S_FALSE;
    }
    auto node = live_.extract(key);
    events_.push_back({eventId, key, node.empty() ? std::wstring() : std::move(node.mapped())});
    // Moving the name out does not empty the node handle, so this still tells whether the object
    // was known.
    return node.empty() ? S_FALSE : S_OK;
}

void ObjectTracker::Clear()
{
    events_.clear();
    live_.clear();
}
