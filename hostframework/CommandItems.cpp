/*
 * Turns short argument lists into the host factory's two long calls: groups and menu entries go
 * through CreateCommand, commands and menu items through CreateCommandItem. The factory's result
 * code isn't looked at; the out pointer starts as null, so null is what tells a caller of failure.
 * The forms without a factory fetch the framework's at each call and pass it on untested, as the
 * forms they call test for null.
 */
#include "hostframework/CommandItems.h"

#include "hostframework/HostServices.h"

#include <cwchar>

namespace {

constexpr ULONG GroupFlags = 56;
// Only groups pass an order; menu entries pass 0 in that place.
constexpr LONG GroupOrder = 10000;
constexpr ULONG EntryFlags = 2;

} // namespace

IHFWCommand* CreateCommandGroup(ICommandItemFactory* factory, const KVT::String& groupText,
                                const KVT::String& groupIdText)
{
    IHFWCommand* command = nullptr;
    if (factory != nullptr)
        factory->CreateCommand(0, nullptr, groupText.GetInterface(), 0, 0, 0, groupIdText.GetInterface(), 0, 0,
                               GroupFlags, 0, 0, GroupOrder, &command);
    return command;
}

// The text must be exactly one hyphen for a separator: two hyphens make an ordinary entry.
IHFWCommand* CreateMenuEntry(ICommandItemFactory* factory, const KVT::String& text)
{
    IHFWCommand* command = nullptr;
    if (factory == nullptr)
        return nullptr;
    // A separator passes its text where a group passes its name.
    if (std::wcscmp(text.c_str(), L"-") == 0)
        factory->CreateCommand(0, nullptr, text.GetInterface(), 0, 0, 0, nullptr, 0, 0, EntryFlags, 0, 0, 0,
                               &command);
    else
        factory->CreateCommand(0, text.GetInterface(), nullptr, 0, 0, 0, nullptr, 0, 0, EntryFlags, 0, 0, 0,
                               &command);
    return command;
}

// The caller chooses the flags here, such as the two constants in the header; the other three
// kinds fix theirs.
IHFWCommand* CreateCommandItem(ICommandItemFactory* factory, LONG number, HINSTANCE module, UINT stringBase,
                               const KVT::String& menuPath, UINT bitmapId, const KVT::String& moduleName,
                               const KVT::String& text, ULONG flags)
{
    IHFWCommand* command = nullptr;
    if (factory != nullptr)
        factory->CreateCommandItem(number, module, stringBase, menuPath.GetInterface(), bitmapId,
                                   moduleName.GetInterface(), text.GetInterface(), flags, 0, 0, &command);
    return command;
}

// The plain form of CreateCommandItem: bitmap 0, no module name or text, and the flags that menu
// entries use.
IHFWCommand* CreateMenuItem(ICommandItemFactory* factory, LONG number, HINSTANCE module, UINT stringBase,
                            const KVT::String& menuPath)
{
    IHFWCommand* command = nullptr;
    if (factory != nullptr)
        factory->CreateCommandItem(number, module, stringBase, menuPath.GetInterface(), 0, nullptr, nullptr,
                                   EntryFlags, 0, 0, &command);
    return command;
}

IHFWCommand* CreateCommandGroup(const KVT::String& groupText, const KVT::String& groupIdText)
{
    return CreateCommandGroup(GetCommandItemFactory(), groupText, groupIdText);
}

IHFWCommand* CreateMenuEntry(const KVT::String& text)
{
    return CreateMenuEntry(GetCommandItemFactory(), text);
}

IHFWCommand* CreateCommandItem(LONG number, HINSTANCE module, UINT stringBase, const KVT::String& menuPath,
                               UINT bitmapId, const KVT::String& moduleName, const KVT::String& text, ULONG flags)
{
    return CreateCommandItem(GetCommandItemFactory(), number, module, stringBase, menuPath, bitmapId, moduleName,
                             text, flags);
}

IHFWCommand* CreateMenuItem(LONG number, HINSTANCE module, UINT stringBase, const KVT::String& menuPath)
{
    return CreateMenuItem(GetCommandItemFactory(), number, module, stringBase, menuPath);
}
