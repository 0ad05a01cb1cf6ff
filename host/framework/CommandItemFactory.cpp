/*
 * Turns each creation call into three things: a line of text in the call record, an entry in the
 * menu model and a command object for the caller. Both creation methods first read their texts and
 * record the call, then file the entry, and only make the command once the model has accepted it.
 * Refusals go through Refuse, which builds its message from the record just added. The owner set
 * through SetOwner is shared state that applies to later command items until it is replaced or
 * cleared.
 */
#include "host/framework/CommandItemFactory.h"

#include "host/framework/HostCommand.h"
#include "host/framework/HostText.h"

#include <cstdint>
#include <sstream>

namespace {

// Formats the arguments of one recorded call.
class CallText {
public:
    explicit CallText(int slot) { out_ << slot << L'('; }

    // The comma operator writes the value first and then yields this object, so calls can be
    // chained.
    CallText& Value(long long value) { return Next() << value, *this; }
    CallText& Pointer(const void* value)
    {
        return Next() << static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)), *this;
    }
    CallText& Text(const std::optional<std::wstring>& text)
    {
        // A missing text is written as a bare 0 and an empty one as "", which keeps the two apart
        // in the record. Quotes inside a text are not escaped.
        if (text)
            Next() << L'"' << *text << L'"';
        else
            Next() << L'0';
        return *this;
    }
    std::wstring Done() { return out_.str() + L")"; }

private:
    // Puts the separator before every argument except the first, so Done only has to add the
    // closing bracket.
    std::wostringstream& Next()
    {
        if (!first_)
            out_ << L", ";
        first_ = false;
        return out_;
    }

    std::wostringstream out_;
    bool first_ = true;
};

// Adds the reference that goes to the caller together with the pointer.
IHFWCommand* Hand(HostCommand* made)
{
    made->AddRef();
    // IHFWCommand has IUnknown's slots alone, so the object's IUnknown serves as it.
    return reinterpret_cast<IHFWCommand*>(static_cast<IUnknown*>(made));
}

} // namespace

void* CommandItemFactory::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_ICommandItemFactory)
        return static_cast<ICommandItemFactory*>(this);
    return nullptr;
}

// The owner goes too, so command items made afterwards are filed without one until SetOwner is
// called again.
void CommandItemFactory::Clear()
{
    calls_.clear();
    menu_.Clear();
    lastError_.clear();
    owner_.reset();
}

// Needs the current call to be in calls_ already, since its text starts the message. The refused
// call stays in the record, and a later successful call does not reset lastError_.
HRESULT CommandItemFactory::Refuse(std::wstring problem, IHFWCommand** command)
{
    lastError_ = calls_.back() + L": " + problem;
    *command = nullptr;
    return E_INVALIDARG;
}

STDMETHODIMP CommandItemFactory::CreateCommand(LONG_PTR value1, KVT::IKVTString* entryText,
                                               KVT::IKVTString* groupText, LONG_PTR value4, LONG_PTR value5,
                                               LONG_PTR value6, KVT::IKVTString* groupIdText, LONG_PTR value8,
                                               LONG_PTR value9, ULONG flags, LONG_PTR value11, LONG_PTR value12,
                                               LONG order, IHFWCommand** command)
{
    if (command == nullptr)
        return E_POINTER;
    const auto entry = ReadHostText(entryText);
    const auto group = ReadHostText(groupText);
    const auto groupId = ReadHostText(groupIdText);
    calls_.push_back(CallText(7)
                         .Value(value1)
                         .Text(entry)
                         .Text(group)
                         .Value(value4)
                         .Value(value5)
                         .Value(value6)
                         .Text(groupId)
                         .Value(value8)
                         .Value(value9)
                         .Value(flags)
                         .Value(value11)
                         .Value(value12)
                         .Value(order)
                         .Done());

    // The presence of the group id decides, not its content: an empty id text still makes a group.
    // A call recorded as 7(0, 0, "Cardivue", 0, 0, 0, "CARDIVUE", 0, 0, 56, 0, 0, 10000) files the
    // group "Cardivue" with id "CARDIVUE" and order 10000; flags are recorded but not filed.
    if (groupId) {
        menu_.AddGroup({group.value_or(std::wstring()), *groupId, order});
        *command = Hand(new HostCommand(HostCommand::Kind::Group, calls_.back()));
        return S_OK;
    }
    // An entry text that is present but empty still wins over the group text; only a missing one
    // falls back.
    const auto& path = entry ? entry : group;
    if (!path)
        return Refuse(L"menu entry without a text", command);
    // Menu entries are filed without number, string base, bitmap or owner, even while an owner is
    // set. AddItem answers with a problem text when it refuses the path.
    if (auto problem = menu_.AddItem(*path, {0, 0, 0, flags, std::nullopt}))
        return Refuse(*problem, command);
    *command = Hand(new HostCommand(HostCommand::Kind::Entry, calls_.back()));
    return S_OK;
}

STDMETHODIMP CommandItemFactory::CreateCommandItem(LONG number, HINSTANCE module, UINT stringBase,
                                                   KVT::IKVTString* menuPath, UINT bitmapId,
                                                   KVT::IKVTString* moduleName, KVT::IKVTString* text, ULONG flags,
                                                   LONG_PTR value9, LONG_PTR value10, IHFWCommand** command)
{
    if (command == nullptr)
        return E_POINTER;
    const auto path = ReadHostText(menuPath);
    // The module handle, module name, text and last two values are only recorded; the menu model
    // gets none of them.
    calls_.push_back(CallText(8)
                         .Value(number)
                         .Pointer(module)
                         .Value(stringBase)
                         .Text(path)
                         .Value(bitmapId)
                         .Text(ReadHostText(moduleName))
                         .Text(ReadHostText(text))
                         .Value(flags)
                         .Value(value9)
                         .Value(value10)
                         .Done());
    if (!path)
        return Refuse(L"command item without a menu path", command);
    // owner_ is copied into the item, so a later SetOwner affects only items made after it.
    if (auto problem = menu_.AddItem(*path, {number, stringBase, bitmapId, flags, owner_}))
        return Refuse(*problem, command);
    *command = Hand(new HostCommand(HostCommand::Kind::Item, calls_.back()));
    return S_OK;
}
