// The command-item factory (HostServiceId::CommandItemFactory): makes the command objects of command
// groups, menu entries and command items, records every call with its arguments and files what the
// calls describe into a MenuModel.
//
// A call is recorded as its slot and its arguments in order, the out argument left off, for example
//   7(0, 0, "Cardivue", 0, 0, 0, "CARDIVUE", 0, 0, 56, 0, 0, 10000)
// Texts are quoted ("" for an empty text, 0 for none), handles and pointers are their values in decimal.
//
// A class's commands are made right after its command owner is handed out by the view service, which
// tells the factory the class GUID; each command item made from then on is filed with that owner.
#pragma once

#include "host/framework/HostObject.h"
#include "host/framework/MenuModel.h"
#include "platform/hostsdk/Services.h"

#include <optional>
#include <string>
#include <vector>

class CommandItemFactory final : public HostObject<ICommandItemFactory> {
public:
    // The item flags of a command group.
    static constexpr ULONG GroupFlags = 56;

    CommandItemFactory() = default;

    // A group when a group id text is given (name in groupText, order in order), otherwise a menu entry
    // whose path is entryText, or groupText when there is no entry text (the form of separators).
    // E_INVALIDARG and no command when there is no text to file or the path is malformed.
    STDMETHODIMP CreateCommand(LONG_PTR value1, KVT::IKVTString* entryText, KVT::IKVTString* groupText,
                               LONG_PTR value4, LONG_PTR value5, LONG_PTR value6, KVT::IKVTString* groupIdText,
                               LONG_PTR value8, LONG_PTR value9, ULONG flags, LONG_PTR value11, LONG_PTR value12,
                               LONG order, IHFWCommand** command) override;
    // A command or menu item at menuPath. E_INVALIDARG and no command for a missing or malformed path.
    STDMETHODIMP CreateCommandItem(LONG number, HINSTANCE module, UINT stringBase, KVT::IKVTString* menuPath,
                                   UINT bitmapId, KVT::IKVTString* moduleName, KVT::IKVTString* text, ULONG flags,
                                   LONG_PTR value9, LONG_PTR value10, IHFWCommand** command) override;

    const std::vector<std::wstring>& Calls() const noexcept { return calls_; }
    const MenuModel& Menu() const noexcept { return menu_; }
    // The problem of the last refused call, empty when none was refused.
    const std::wstring& LastError() const noexcept { return lastError_; }
    // The class whose command owner registers its commands now.
    void SetOwner(const GUID& classGuid) noexcept { owner_ = classGuid; }
    // Forgets the calls and the menu (commands already made stay valid).
    void Clear();

private:
    ~CommandItemFactory() override = default;
    void* Find(REFIID iid) override;
    HRESULT Refuse(std::wstring problem, IHFWCommand** command);

    std::vector<std::wstring> calls_;
    MenuModel menu_;
    std::wstring lastError_;
    std::optional<GUID> owner_;
};
