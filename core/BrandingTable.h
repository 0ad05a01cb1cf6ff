// Branding substitution of string-table texts: an ordered list of (pattern, value) pairs applied one after
// the other.
#pragma once

#include "core/String.h"

#include <initializer_list>
#include <vector>

namespace KVT {

class BrandingTable {
public:
    struct Pair {
        String pattern;
        String value;
    };

    explicit BrandingTable(std::initializer_list<Pair> pairs) : m_pairs(pairs) {}

    // The module's table, built on first use. It lasts until the module's statics are destroyed (after the
    // module's detach at exit), so texts loaded or branded during exit-time clean-up still find it.
    static const BrandingTable& Module();

    // For each pair in order, replaces every hit of the pattern (case-sensitive, ordinal) by the value; the
    // search goes on right after the inserted value, so a value that contains its pattern does not recurse.
    void Apply(String& text) const;

    const std::vector<Pair>& Pairs() const noexcept { return m_pairs; }

private:
    std::vector<Pair> m_pairs;
};

} // namespace KVT
