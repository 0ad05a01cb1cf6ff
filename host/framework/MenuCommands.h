// Menu commands by path, as the host runs them: the id of the command at a menu path, and running it on a
// command handler (the command's update with a host command-state object, then, when enabled, its
// execution).
#pragma once

#include "host/framework/IdRegistry.h"
#include "host/framework/MenuModel.h"
#include "platform/hostsdk/Events.h"

#include <string>

// What a command's update left in the host's command-state object.
struct CommandUIState {
    bool textSet = false;
    std::wstring text;
    bool enabled = true; // until the update disables it
    LONG check = 0;
    LONG checkMask = 0;

    // "enabled 1 check 0 text "..."" (the text part only when the update set one).
    std::wstring Text() const;
};

class MenuCommands {
public:
    // The command id of the item at path: (registry id of its owner's class GUID << 16) | its number.
    // Empty, with the problem, for an unknown path, a pop-up or separator, or an item made outside any
    // command owner's registration.
    static std::optional<HostId> Find(const MenuModel& menu, IdRegistry& ids, const std::wstring& path,
                                      std::wstring& problem);
    // Updates commandId on handler with a host command-state object and nothing more: what a menu shows
    // (enabled, check mark, text) before the user chooses. S_OK, or the update's failure with the problem.
    static HRESULT Update(IHFWCommandHandler* handler, HostId commandId, CommandUIState& state,
                          std::wstring& problem);
    // Updates commandId on handler with a host command-state object and, when it stays enabled, executes
    // it. S_OK when executed; E_ACCESSDENIED with the problem when the update disabled it; the handler's
    // failure, or E_FAIL when it handled neither call, with the problem otherwise. Exceptions of the
    // handler are caught and become E_FAIL with their text.
    static HRESULT Run(IHFWCommandHandler* handler, HostId commandId, CommandUIState& state, std::wstring& problem);
};
