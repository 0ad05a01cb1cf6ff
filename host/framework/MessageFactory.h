// The message classes that host automation can create, write and describe, found by name or id.
//
// Each class is held with one reference. Names compare without regard to case (automation names do).
// A class registered under the name or the id of an earlier one replaces it.
#pragma once

#include "platform/hostsdk/Messages.h"

#include <string>
#include <string_view>
#include <vector>

class MessageFactory {
public:
    MessageFactory() = default;
    MessageFactory(const MessageFactory&) = delete;
    MessageFactory& operator=(const MessageFactory&) = delete;
    // Classes left at unload belong to modules that may be gone already: nothing is released.
    ~MessageFactory() = default;

    // E_POINTER for null; a failing GetId or GetName is answered and nothing is kept. S_FALSE when the
    // class is registered already. A class without a name is found by id only.
    HRESULT Register(IMsgIdMessageClassObject* classObject);
    // The class of that automation name or id, or null (no reference added).
    IMsgIdMessageClassObject* FindByName(std::wstring_view name) const;
    IMsgIdMessageClassObject* FindById(HostId id) const;
    // Releases every class.
    void Clear();
    size_t Count() const noexcept { return entries_.size(); }

private:
    struct Entry {
        IMsgIdMessageClassObject* object;
        HostId id;
        std::wstring name;
    };

    std::vector<Entry> entries_;
};
