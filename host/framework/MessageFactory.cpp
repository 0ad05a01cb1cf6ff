/*
 * Keeps the registered message classes in one list that is searched by id or by name. Register
 * reads both keys once and stores them, so that later lookups do not call the class object. It
 * holds a reference to each entry, while lookups lend the pointer without adding one.
 */
#include "host/framework/MessageFactory.h"

#include "host/framework/ClassRegistry.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace {

// Compares character by character in lower case; names of different length are never equal.
bool SameName(std::wstring_view a, std::wstring_view b)
{
    return std::ranges::equal(a, b, [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

} // namespace

HRESULT MessageFactory::Register(IMsgIdMessageClassObject* classObject)
{
    if (classObject == nullptr)
        return E_POINTER;
    if (std::ranges::any_of(entries_, [&](const Entry& e) { return e.object == classObject; }))
        return S_FALSE;
    HostId id = 0;
    if (const HRESULT hr = classObject->GetId(&id); FAILED(hr))
        return hr;
    BSTR name = nullptr;
    if (const HRESULT hr = classObject->GetName(&name); FAILED(hr))
        return hr;
    // A null name becomes an empty one, as SysStringLen gives 0 for null.
    Entry entry{classObject, id, std::wstring(name != nullptr ? name : L"", SysStringLen(name))};
    SysFreeString(name);
    ClassRegistry::NoteRegistration(L"message " + entry.name);

    // One new class can replace two: with (5, "A") and (6, "B") kept, registering (5, "b") drops
    // the first by id and the second by name.
    std::vector<IMsgIdMessageClassObject*> replaced;
    std::erase_if(entries_, [&](const Entry& e) {
        const bool clash = e.id == entry.id || (!entry.name.empty() && SameName(e.name, entry.name));
        if (clash)
            replaced.push_back(e.object);
        return clash;
    });
    classObject->AddRef();
    entries_.push_back(std::move(entry));
    // Released only after the list is complete again, since a release may run module code.
    for (IMsgIdMessageClassObject* old : replaced)
        old->Release();
    return S_OK;
}

IMsgIdMessageClassObject* MessageFactory::FindByName(std::wstring_view name) const
{
    // Without this an empty name would match a class registered without one.
    if (name.empty())
        return nullptr;
    const auto it = std::ranges::find_if(entries_, [&](const Entry& e) { return SameName(e.name, name); });
    return it == entries_.end() ? nullptr : it->object;
}

IMsgIdMessageClassObject* MessageFactory::FindById(HostId id) const
{
    const auto it = std::ranges::find_if(entries_, [&](const Entry& e) { return e.id == id; });
    return it == entries_.end() ? nullptr : it->object;
}

void MessageFactory::Clear()
{
    for (Entry& e : std::exchange(entries_, {}))
        e.object->Release();
}
