/*
 * Remembers one current cursor, one pointer position and one count of SetCursorPos calls for the
 * whole process, all guarded by a single mutex. System cursor handles are addresses inside a
 * constant table that is built on first use, so LoadCursorW and SystemCursorId work without the
 * lock. ResetCursorState clears the remembered state but leaves the table alone, so handles loaded
 * earlier stay valid.
 */
#include "platform/win32/Cursor.h"

#include "platform/win32/Errors.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

namespace {

constexpr std::array<WORD, 13> kSystemCursors = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                                 32644, 32645, 32646, 32648, 32649, 32650};

// A system cursor's handle points at its slot here, so handles are distinct, stable and never null.
struct CursorObject {
    WORD id;
};

// The table must keep its address for the life of the process, because LoadCursorW hands out
// pointers to its elements.
const std::array<CursorObject, kSystemCursors.size()>& SystemCursors()
{
    static const auto cursors = [] {
        std::array<CursorObject, kSystemCursors.size()> objects{};
        for (size_t i = 0; i < kSystemCursors.size(); ++i)
            objects[i].id = kSystemCursors[i];
        return objects;
    }();
    return cursors;
}

struct CursorState {
    std::mutex mutex;
    HCURSOR current = nullptr;
    POINT position{0, 0};
    unsigned setPosCount = 0;
};

CursorState& State()
{
    static CursorState state;
    return state;
}

} // namespace

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    if (instance == nullptr && IS_INTRESOURCE(name)) {
        // For an integer resource the pointer value itself is the id, so it is converted back and
        // never dereferenced.
        const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        for (const CursorObject& cursor : SystemCursors()) {
            if (cursor.id == id)
                return reinterpret_cast<HCURSOR>(const_cast<CursorObject*>(&cursor));
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    CursorState& state = State();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.current, cursor);
}

HCURSOR WINAPI GetCursor()
{
    CursorState& state = State();
    std::lock_guard lock(state.mutex);
    return state.current;
}

BOOL WINAPI GetCursorPos(LPPOINT point)
{
    if (point == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CursorState& state = State();
    std::lock_guard lock(state.mutex);
    *point = state.position;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y)
{
    CursorState& state = State();
    std::lock_guard lock(state.mutex);
    state.position = POINT{x, y};
    ++state.setPosCount;
    return TRUE;
}

namespace platform::detail {

// Moves the pointer without raising setPosCount, which counts SetCursorPos calls alone.
void SetPointer(POINT screen)
{
    CursorState& state = State();
    std::lock_guard lock(state.mutex);
    state.position = screen;
}

} // namespace platform::detail

namespace platform {

WORD SystemCursorId(HCURSOR cursor)
{
    const auto& cursors = SystemCursors();
    const auto* object = reinterpret_cast<const CursorObject*>(cursor);
    // The range is tested before the handle is dereferenced, so null or a handle from elsewhere
    // yields 0.
    if (object == nullptr || object < cursors.data() || object >= cursors.data() + cursors.size())
        return 0;
    return object->id;
}

unsigned SetCursorPosCount()
{
    CursorState& state = State();
    std::lock_guard lock(state.mutex);
    return state.setPosCount;
}

void ResetCursorState()
{
    CursorState& state = State();
    std::lock_guard lock(state.mutex);
    state.current = nullptr;
    state.position = POINT{0, 0};
    state.setPosCount = 0;
}

} // namespace platform
