// One event of an event enumeration (IEnumEventEx::Next): where it happens in the block and its value.
//
// The record crosses to the host as raw bytes, so its layout is fixed: 16 bytes, little-endian, the
// position at offset 0, a reserved word at 4 and the value at 8.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

struct CalcEvent {
    int32_t position; // sample index of the event in the block
    int32_t reserved; // 0 where an enumeration writes it
    double value;     // the event's value, e.g. the filtered amplitude of a peak
};

static_assert(sizeof(CalcEvent) == 16);
static_assert(offsetof(CalcEvent, position) == 0);
static_assert(offsetof(CalcEvent, reserved) == 4);
static_assert(offsetof(CalcEvent, value) == 8);
static_assert(std::endian::native == std::endian::little, "events are exchanged as little-endian bytes");
