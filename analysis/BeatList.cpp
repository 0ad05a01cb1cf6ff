/*
 * Keeps beats and block intervals in two independent containers, with checked access that reports
 * both the index and the size.
 */
#include "analysis/BeatList.h"

#include "core/XKVT.h"

#include <string>

namespace {

[[noreturn]] void ThrowBadIndex(size_t index, size_t count)
{
    const std::wstring text = L"Beat list: no beat " + std::to_wstring(index) + L" (the list holds " +
                              std::to_wstring(count) + L" beats)";
    throw XKVT(KVT::String(text.c_str()));
}

} // namespace

BeatMetrics& BeatList::At(size_t index)
{
    if (index >= beats_.size())
        ThrowBadIndex(index, beats_.size());
    return beats_[index];
}

const BeatMetrics& BeatList::At(size_t index) const
{
    if (index >= beats_.size())
        ThrowBadIndex(index, beats_.size());
    return beats_[index];
}

double BeatList::GetSampleInterval(int32_t block) const
{
    // A lookup with find adds no entry, so HasSampleInterval stays false for a block that was only
    // asked about.
    const auto found = intervals_.find(block);
    return found == intervals_.end() ? 0.0 : found->second;
}

void BeatList::Clear()
{
    beats_.clear();
    intervals_.clear();
}
