/*
 * Keeps memory blocks in the shared handle table and counts their locks. GlobalMutex is held from
 * finding a block until its fields have been used, because the table's own mutex covers just the
 * lookup and another thread could free the block in between. The lock count does not protect a
 * block: GlobalFree ignores it, and pointers from GlobalLock end with the block.
 */
#include "platform/win32/GlobalMemory.h"

#include "platform/win32/Errors.h"
#include "platform/win32/HandleTable.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct GlobalBlock : platform::detail::HandleObject {
    std::vector<BYTE> bytes; // at least one byte, so a lock of an empty block is not null
    // The size asked for, which is 0 for an empty block although bytes then holds one.
    SIZE_T size = 0;
    unsigned locks = 0;
};

using GlobalHandles = platform::detail::HandleTable<GlobalBlock, platform::detail::HandleKind::Global>;

std::mutex& GlobalMutex()
{
    static std::mutex mutex;
    return mutex;
}

GlobalBlock* FindOrFail(HGLOBAL block)
{
    GlobalBlock* b = GlobalHandles::Find(block);
    if (b == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return b;
}

} // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if ((flags & GMEM_MOVEABLE) == 0 || (flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto block = std::make_unique<GlobalBlock>();
    try {
        // resize fills the new bytes with zero, so GMEM_ZEROINIT needs no step of its own.
        block->bytes.resize(bytes > 0 ? bytes : 1);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        // Thrown instead of bad_alloc when the size is beyond what a vector can ever hold.
        return nullptr;
    } catch (const std::length_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->size = bytes;
    std::lock_guard lock(GlobalMutex());
    return GlobalHandles::Add<HGLOBAL>(std::move(block));
}

LPVOID WINAPI GlobalLock(HGLOBAL block)
{
    std::lock_guard lock(GlobalMutex());
    GlobalBlock* b = FindOrFail(block);
    if (b == nullptr)
        return nullptr;
    ++b->locks;
    return b->bytes.data();
}

BOOL WINAPI GlobalUnlock(HGLOBAL block)
{
    std::lock_guard lock(GlobalMutex());
    GlobalBlock* b = FindOrFail(block);
    if (b == nullptr)
        return FALSE;
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // After two locks, the first unlock goes from 2 to 1 and returns TRUE. The second reaches 0
    // and returns FALSE, with ERROR_SUCCESS marking it as no failure.
    if (--b->locks > 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL block)
{
    std::lock_guard lock(GlobalMutex());
    const GlobalBlock* b = FindOrFail(block);
    return b != nullptr ? b->size : 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL block)
{
    // Declared outside the locked scope, so the memory is released after the mutex.
    std::unique_ptr<GlobalBlock> freed;
    {
        std::lock_guard lock(GlobalMutex());
        freed = GlobalHandles::Remove(block);
    }
    if (freed == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    return nullptr;
}

namespace platform {

std::size_t LiveGlobalCount() { return GlobalHandles::LiveCount(); }

} // namespace platform
