// A command object made by the command-item factory: a group, a menu entry or a command item, with the
// factory call that made it. Modules only keep and release it.
#pragma once

#include "host/framework/HostObject.h"

#include <string>

class HostCommand final : public HostObject<IUnknown> {
public:
    enum class Kind { Group, Entry, Item };

    HostCommand(Kind kind, std::wstring call) : kind_(kind), call_(std::move(call)) {}

    Kind GetKind() const noexcept { return kind_; }
    // The factory call as recorded (CommandItemFactory::Calls).
    const std::wstring& Call() const noexcept { return call_; }

private:
    ~HostCommand() override = default;
    void* Find(REFIID iid) override { return iid == IID_IUnknown ? static_cast<IUnknown*>(this) : nullptr; }

    Kind kind_;
    std::wstring call_;
};
