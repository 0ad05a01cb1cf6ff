// The vtable slot of an interface operation, for tests that check the slot order of interfaces: the slot
// index is the binary contract with the host.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Itanium C++ ABI: a pointer to a virtual member function holds 1 + the byte offset of its slot; the
// adjustment is 0 for single-inheritance interfaces.
template <class C, class M>
std::size_t SlotOf(M C::*method)
{
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } r;
    static_assert(sizeof(method) == sizeof(r));
    std::memcpy(&r, &method, sizeof r);
    EXPECT_EQ(r.pointer & 1, 1u) << "not a virtual function";
    EXPECT_EQ(r.adjustment, 0);
    return (r.pointer - 1) / sizeof(void*);
}
