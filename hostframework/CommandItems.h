// Wrappers around the host's command-item factory: command groups, menu entries, commands and menu items.
//
// Each returns the new command object with a reference for the caller; null when the factory gives none or
// there is no factory. The forms without a factory use the framework's (GetCommandItemFactory).
#pragma once

#include "core/String.h"
#include "platform/hostsdk/HostSdk.h"

// Item flags of commands.
inline constexpr ULONG CommandItemFlagsCommand = 10;
inline constexpr ULONG CommandItemFlagsPopup = 522;

IHFWCommand* CreateCommandGroup(ICommandItemFactory* factory, const KVT::String& groupText,
                                const KVT::String& groupIdText);
// "-" makes a separator.
IHFWCommand* CreateMenuEntry(ICommandItemFactory* factory, const KVT::String& text);
IHFWCommand* CreateCommandItem(ICommandItemFactory* factory, LONG number, HINSTANCE module, UINT stringBase,
                               const KVT::String& menuPath, UINT bitmapId, const KVT::String& moduleName,
                               const KVT::String& text, ULONG flags);
IHFWCommand* CreateMenuItem(ICommandItemFactory* factory, LONG number, HINSTANCE module, UINT stringBase,
                            const KVT::String& menuPath);

IHFWCommand* CreateCommandGroup(const KVT::String& groupText, const KVT::String& groupIdText);
IHFWCommand* CreateMenuEntry(const KVT::String& text);
IHFWCommand* CreateCommandItem(LONG number, HINSTANCE module, UINT stringBase, const KVT::String& menuPath,
                               UINT bitmapId, const KVT::String& moduleName, const KVT::String& text, ULONG flags);
IHFWCommand* CreateMenuItem(LONG number, HINSTANCE module, UINT stringBase, const KVT::String& menuPath);
