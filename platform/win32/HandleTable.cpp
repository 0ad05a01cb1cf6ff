/*
 * Maps handle numbers to owned objects in one process-wide table, under one mutex. A lookup must
 * match both number and kind, so a live handle of another kind is treated like an unknown one. Add
 * and Remove keep a count for each kind in step with the entries.
 */
#include "platform/win32/HandleTable.h"

#include <array>
#include <mutex>
#include <unordered_map>

namespace platform::detail {

namespace {

struct Entry {
    HandleKind kind;
    std::unique_ptr<HandleObject> object;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Entry> entries;
    // Indexed by HandleKind, so LiveCount need not walk the entries. HandleKind::Count must stay
    // last, as it gives the array its size.
    std::array<std::size_t, static_cast<std::size_t>(HandleKind::Count)> live{};
    // Handle values start well above the small integers that code passes for "no handle" or ids.
    std::uintptr_t next = 0x10000;
};

Table& TheTable()
{
    static Table table;
    return table;
}

std::uintptr_t Key(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

} // namespace

std::uintptr_t Handles::Add(HandleKind kind, std::unique_ptr<HandleObject> object)
{
    assert(object != nullptr);
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const std::uintptr_t handle = table.next++;
    const bool added = table.entries.emplace(handle, Entry{kind, std::move(object)}).second;
    assert(added && "a handle value was handed out twice");
    (void)added;
    ++table.live[static_cast<std::size_t>(kind)];
    return handle;
}

// The mutex is released on return, so the caller must see to it that no other thread removes the
// object while the pointer is in use. Null finds nothing, as the numbers start at 0x10000.
HandleObject* Handles::Find(const void* handle, HandleKind kind)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(Key(handle));
    return it != table.entries.end() && it->second.kind == kind ? it->second.object.get() : nullptr;
}

bool Handles::KindOf(const void* handle, HandleKind& kind)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(Key(handle));
    if (it == table.entries.end())
        return false;
    kind = it->second.kind;
    return true;
}

std::unique_ptr<HandleObject> Handles::Remove(const void* handle, HandleKind kind)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(Key(handle));
    if (it == table.entries.end() || it->second.kind != kind)
        return nullptr;
    // Moved out before the erase, which would otherwise destroy it. The caller destroys it after
    // the mutex is released, so a destructor may use the table without locking the mutex twice.
    std::unique_ptr<HandleObject> object = std::move(it->second.object);
    table.entries.erase(it);
    --table.live[static_cast<std::size_t>(kind)];
    return object;
}

std::size_t Handles::LiveCount(HandleKind kind)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    return table.live[static_cast<std::size_t>(kind)];
}

} // namespace platform::detail
