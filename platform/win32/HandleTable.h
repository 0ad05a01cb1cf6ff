// The one table behind every handle of the window system: windows, menus, hooks and monitors here,
// device contexts and GDI objects in platform/gdi. Private to the platform layer.
//
// A handle is a number taken from one counter for all kinds, never reused and never a pointer, so a
// stale handle, a handle of another kind or a made-up value finds nothing and the call fails cleanly.
// The table owns the objects; Remove hands the object back to the caller, which may keep it alive a
// little longer (a window destroyed inside its own procedure) while its handle is already dead.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::detail {

// What a handle stands for. Each kind has exactly one object type (below, or in the folder that adds it).
enum class HandleKind : std::uint8_t {
    Window,  // win32/WindowInternal.h
    Menu,    // win32/Menu.cpp
    Hook,    // win32/Hook.cpp
    Monitor, // win32/System.cpp
    Dc,      // gdi/ObjectInternal.h
    Region,  // gdi/ObjectInternal.h
    Brush,   // gdi/ObjectInternal.h
    Pen,     // gdi
    Font,    // gdi
    Bitmap,  // gdi
    Metafile,
    EnhMetafile,
    Count
};

// Base of every object in the table.
struct HandleObject {
    virtual ~HandleObject() = default;
};

// The process-wide table, untyped. Thread-safe; the objects themselves are not.
class Handles {
public:
    // Takes object and answers its new handle value (never 0).
    static std::uintptr_t Add(HandleKind kind, std::unique_ptr<HandleObject> object);
    // The object behind handle when it is live and of this kind; null for a stale, foreign or null handle.
    static HandleObject* Find(const void* handle, HandleKind kind);
    // The kind of a live handle; false when handle is not live.
    static bool KindOf(const void* handle, HandleKind& kind);
    // Takes the object out; the handle is dead from now on. Null when Find would answer null.
    static std::unique_ptr<HandleObject> Remove(const void* handle, HandleKind kind);
    // Live handles of one kind, for leak checks.
    static std::size_t LiveCount(HandleKind kind);
};

// The typed view of one kind: Object is the kind's object type.
template <class Object, HandleKind Kind>
class HandleTable {
public:
    template <class Handle>
    static Handle Add(std::unique_ptr<Object> object)
    {
        return reinterpret_cast<Handle>(Handles::Add(Kind, std::move(object)));
    }
    static Object* Find(const void* handle) { return static_cast<Object*>(Handles::Find(handle, Kind)); }
    static std::unique_ptr<Object> Remove(const void* handle)
    {
        std::unique_ptr<HandleObject> object = Handles::Remove(handle, Kind);
        return std::unique_ptr<Object>(static_cast<Object*>(object.release()));
    }
    static std::size_t LiveCount() { return Handles::LiveCount(Kind); }
};

} // namespace platform::detail
