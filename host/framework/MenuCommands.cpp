/*
 * Turns a menu path into a command id and drives a command handler with it. Find builds the id
 * from the menu item's owner and number. Update lets the handler describe the command through a
 * CommandUI that writes into the caller's state, and Run executes only after an update that left
 * the command enabled. A failure leaves a sentence in problem, and a standard exception from the
 * handler becomes E_FAIL.
 */
#include "host/framework/MenuCommands.h"

#include "host/framework/HostObject.h"
#include "host/framework/HostText.h"
#include "platform/hostsdk/Guids.h"

#include <cstdio>
#include <exception>
#include <sstream>

namespace {

// The host's ICommandUI: writes what the update tells it into a CommandUIState.
class CommandUI final : public HostObject<ICommandUI> {
public:
    // Only the address is kept, so the state must outlive every call made on this object.
    explicit CommandUI(CommandUIState& state) : state_(&state) {}

    STDMETHODIMP SetText(KVT::IKVTString* text) override
    {
        state_->textSet = true;
        // A null text still counts as set and is stored as empty.
        state_->text = ReadHostText(text).value_or(std::wstring());
        return S_OK;
    }
    STDMETHODIMP Enable(VARIANT_BOOL enable) override
    {
        state_->enabled = enable != VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP SetCheck(LONG state, LONG mask) override
    {
        state_->check = state;
        state_->checkMask = mask;
        return S_OK;
    }

private:
    ~CommandUI() override = default;
    void* Find(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_ICommandUI)
            return static_cast<ICommandUI*>(this);
        return nullptr;
    }

    CommandUIState* state_;
};

std::wstring IdText(HostId id)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08X", static_cast<unsigned>(id));
    return text;
}

std::wstring Widen(const char* text)
{
    std::wstring wide;
    // The cast keeps bytes above 0x7F from being sign-extended where char is signed: 0xE9 becomes
    // U+00E9.
    for (const char* c = text; *c != '\0'; ++c)
        wide.push_back(static_cast<unsigned char>(*c));
    return wide;
}

} // namespace

std::wstring CommandUIState::Text() const
{
    std::wostringstream out;
    out << L"enabled " << (enabled ? 1 : 0) << L" check " << check;
    if (textSet)
        out << L" text \"" << text << L"\"";
    return out.str();
}

std::optional<HostId> MenuCommands::Find(const MenuModel& menu, IdRegistry& ids, const std::wstring& path,
                                         std::wstring& problem)
{
    const MenuNode* node = menu.FindCommand(path, problem);
    if (node == nullptr)
        return std::nullopt;
    if (!node->owner) {
        problem = L"menu item \"" + path + L"\" belongs to no command owner";
        return std::nullopt;
    }
    // An owner not seen before gets its registry id here, so a mere lookup can use one up.
    const auto owner = ids.IdOf(*node->owner);
    if (!owner) {
        problem = L"menu item \"" + path + L"\": no registry id is left for its owner";
        return std::nullopt;
    }
    // Owner id 2 and number 0x1234 give 0x00021234. The mask keeps a larger number out of the
    // owner's half.
    return (static_cast<HostId>(*owner) << 16) | (static_cast<HostId>(node->number) & 0xFFFFu);
}

HRESULT MenuCommands::Update(IHFWCommandHandler* handler, HostId commandId, CommandUIState& state,
                             std::wstring& problem)
{
    if (handler == nullptr) {
        problem = L"command " + IdText(commandId) + L": no command handler";
        return E_POINTER;
    }
    // Clears what an earlier command left, so a handler that sets nothing yields the defaults.
    state = CommandUIState{};
    auto* ui = new CommandUI(state);
    ui->AddRef();
    // Drops the hold on every way out, also when the handler throws.
    struct Releaser {
        CommandUI* ui;
        ~Releaser() { ui->Release(); }
    } releaser{ui};
    try {
        const HRESULT updated = handler->Update(commandId, ui);
        // S_FALSE passes as success, so an update nobody handled leaves the default state.
        if (FAILED(updated)) {
            problem = L"command " + IdText(commandId) + L": its update failed";
            return updated;
        }
        return S_OK;
    } catch (const std::exception& error) {
        problem = L"command " + IdText(commandId) + L": " + Widen(error.what());
        return E_FAIL;
    }
}

HRESULT MenuCommands::Run(IHFWCommandHandler* handler, HostId commandId, CommandUIState& state, std::wstring& problem)
{
    // Update also turns away a null handler, so the Execute call below has one.
    const HRESULT updated = Update(handler, commandId, state, problem);
    if (FAILED(updated))
        return updated;
    if (!state.enabled) {
        problem = L"command " + IdText(commandId) + L" is disabled";
        return E_ACCESSDENIED;
    }
    try {
        const HRESULT executed = handler->Execute(commandId);
        // S_FALSE means no handler took the command; it is returned as E_FAIL, since a caller
        // testing with FAILED would take it for success.
        if (executed == S_OK)
            return S_OK;
        problem = L"command " + IdText(commandId) + (FAILED(executed) ? L": it failed" : L": nobody handled it");
        return FAILED(executed) ? executed : E_FAIL;
    } catch (const std::exception& error) {
        problem = L"command " + IdText(commandId) + L": " + Widen(error.what());
        return E_FAIL;
    }
}
