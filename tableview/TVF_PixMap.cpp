/*
 * Maps positions along a grid's rows to sections and records and back. The setters store their
 * value and mark the map dirty, and each query runs RebuildIfDirty before it reads sectionStarts_.
 * The private helpers FindSection and SectionEnd index that list without rebuilding, so they rely
 * on the caller having done so. Only section starts are stored: lengths come from Records at the
 * time of the question, so a changed row count needs no rebuild.
 */
#include "tableview/TVF_PixMap.h"

#include <algorithm>
#include <limits>

// No rows are counted here. The map starts dirty with an empty section list, so the first query
// lays it out.
TVF_PixMap::TVF_PixMap(IUnknown* rows, int firstDataRow, int firstDataColumn, int32_t gridId)
    : rows_(KVT::QueryAs<ITableStoredRowInfo>(rows, IID_ITableStoredRowInfo)),
      recordOffset_(firstDataRow),
      firstDataColumn_(firstDataColumn),
      gridId_(gridId)
{
}

STDMETHODIMP TVF_PixMap::SetAnchor(int value)
{
    anchor_ = value;
    dirty_ = true;
    return S_OK;
}

// Marks the map for a rebuild even though the answer is E_NOTIMPL; Slot10 and Slot11 do the same.
STDMETHODIMP TVF_PixMap::Slot4()
{
    dirty_ = true;
    return E_NOTIMPL;
}

STDMETHODIMP TVF_PixMap::SetGap(int which, int pixels)
{
    dirty_ = true;
    switch (which) {
    case 0: firstGap_ = pixels; return S_OK;
    case 1: otherGap_ = pixels; return S_OK;
    case 2: thirdValue_ = pixels; return S_OK;
    default: return E_INVALIDARG;
    }
}

STDMETHODIMP TVF_PixMap::SetScale(int64_t numerator, int64_t denominator)
{
    scaleNumerator_ = numerator;
    scaleDenominator_ = denominator;
    // Divided as doubles, so 1 over 4 gives 0.25 and not 0.
    scale_ = static_cast<double>(numerator) / static_cast<double>(denominator);
    dirty_ = true;
    return S_OK;
}

STDMETHODIMP TVF_PixMap::GetScale(int64_t* numerator, int64_t* denominator)
{
    RebuildIfDirty();
    if (numerator != nullptr)
        *numerator = scaleNumerator_;
    if (denominator != nullptr)
        *denominator = scaleDenominator_;
    return S_OK;
}

STDMETHODIMP TVF_PixMap::Slot10()
{
    dirty_ = true;
    return E_NOTIMPL;
}

STDMETHODIMP TVF_PixMap::Slot11()
{
    dirty_ = true;
    return E_NOTIMPL;
}

STDMETHODIMP TVF_PixMap::Rebuild(int)
{
    // One section at 0 whatever the data.
    sectionStarts_.assign(1, 0);
    // Cleared last, so the map stays dirty if filling the list throws.
    dirty_ = false;
    return S_OK;
}

void TVF_PixMap::RebuildIfDirty()
{
    if (dirty_)
        Rebuild(0);
}

STDMETHODIMP TVF_PixMap::BeginSectionWalk(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR,
                                          LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR)
{
    RebuildIfDirty();
    if (sectionStarts_.empty())
        sectionStarts_.push_back(0);
    walking_ = true;
    // The walk begins at section 0: with a first gap of 5, GetSectionStart then answers 0 + 5 = 5.
    walkIndex_ = 0;
    return S_OK;
}

STDMETHODIMP TVF_PixMap::EndSectionWalk(int)
{
    RebuildIfDirty();
    walking_ = false;
    return S_OK;
}

STDMETHODIMP TVF_PixMap::GetSectionStart(int, int64_t* start)
{
    RebuildIfDirty();
    const int count = static_cast<int>(sectionStarts_.size());
    if (walking_ && walkIndex_ < count) {
        *start = sectionStarts_[static_cast<std::size_t>(walkIndex_)] + Gap(walkIndex_);
        return S_OK;
    }
    // Outside a walk the answer is where the first record of a further section would lie. With a
    // first gap of 2, a later gap of 3 and 10 records, the end is 12 and the answer 15.
    const int64_t lastEnd = count == 0 ? 0 : SectionEnd(count - 1);
    *start = lastEnd + (count == 0 ? firstGap_ : otherGap_);
    return S_FALSE;
}

STDMETHODIMP TVF_PixMap::GetTotalExtent(int64_t* extent)
{
    *extent = TotalExtent();
    return S_OK;
}

int64_t TVF_PixMap::TotalExtent()
{
    RebuildIfDirty();
    return sectionStarts_.empty() ? 0 : SectionEnd(static_cast<int>(sectionStarts_.size()) - 1);
}

STDMETHODIMP TVF_PixMap::GetSectionCount(int* count)
{
    RebuildIfDirty();
    *count = static_cast<int>(sectionStarts_.size());
    return S_OK;
}

// Rows from the first data row on: 12 rows with recordOffset_ 2 give 10 records.
int64_t TVF_PixMap::Records() const
{
    int count = 0;
    // A failed call may have written to count, so it is set back to 0.
    if (rows_ == nullptr || FAILED(rows_->GetRowCount(gridId_, &count)))
        count = 0;
    return static_cast<int64_t>(count) - recordOffset_;
}

// A section's leading gap counts as part of it. It ends where the next one starts, or, for the
// last, after its gap and records: 0 + 2 + 10 = 12. The index must be valid.
int64_t TVF_PixMap::SectionEnd(int section) const
{
    const auto s = static_cast<std::size_t>(section);
    if (s + 1 < sectionStarts_.size())
        return sectionStarts_[s + 1];
    return sectionStarts_[s] + Gap(section) + Records();
}

int TVF_PixMap::FindSection(int64_t position) const
{
    if (position < 0 || sectionStarts_.empty())
        return 0;
    // The first start beyond the position is one past the section wanted. A position after the
    // last record still yields the last section, so callers must compare it with SectionEnd.
    const auto after = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end(), position);
    return after == sectionStarts_.begin() ? 0 : static_cast<int>(after - sectionStarts_.begin()) - 1;
}

STDMETHODIMP TVF_PixMap::PixelToSection(int64_t position, PixSectionPos* pos, int64_t* sectionEnd)
{
    RebuildIfDirty();
    const int s = FindSection(position);
    const int64_t end = SectionEnd(s);
    pos->section = s;
    pos->offset = position - sectionStarts_[static_cast<std::size_t>(s)] - Gap(s);
    if (sectionEnd != nullptr)
        *sectionEnd = end;
    // Both results are filled in even for S_FALSE. With a gap of 2 and 10 records, position 1
    // gives offset -1 and S_OK, position 12 gives offset 10 and S_FALSE.
    return position < 0 || position >= end ? S_FALSE : S_OK;
}

STDMETHODIMP TVF_PixMap::GetSectionRange(int section, int64_t* start, int64_t* end)
{
    RebuildIfDirty();
    if (section < 0 || section >= static_cast<int>(sectionStarts_.size())) {
        *start = *end = std::numeric_limits<int64_t>::min();
        return S_FALSE;
    }
    *start = -Gap(section);
    *end = SectionEnd(section);
    return S_OK;
}

STDMETHODIMP TVF_PixMap::PixelToRecord(int mode, int64_t position, int64_t* offset, PixRecordPos* record)
{
    RebuildIfDirty();
    const int s = FindSection(position);
    const int64_t off = position - sectionStarts_[static_cast<std::size_t>(s)] - Gap(s);
    *offset = off;
    record->section = s;
    if (off >= 0) {
        // Not limited to the section's last record; PixelToSection is the call that reports a
        // position past the end.
        record->record = static_cast<int32_t>(off);
        return S_OK;
    }
    // Inside the gap before section s: its first record, or (mode 0, first half of the gap) the end of
    // the section before, which with one section is record 0 of section 0 as well.
    const bool toThisSection = (mode == 0 && off + Gap(s) / 2 >= 0) || (mode != 0 && mode != 1) || s == 0;
    // With a gap of 6 and mode 0, offset -3 goes to this section and -4 to the one before; mode 1
    // picks the one before. Section 0 has none before it, so s - 1 below is a valid index.
    if (toThisSection) {
        record->record = 0;
        return S_OK;
    }
    record->section = s - 1;
    // The last record of the section before: start 0, gap 2 and end 12 give 12 - 0 - 2 - 1 = 9,
    // the tenth record.
    record->record = static_cast<int32_t>(SectionEnd(s - 1) - sectionStarts_[static_cast<std::size_t>(s - 1)] -
                                          Gap(s - 1) - 1);
    return S_OK;
}
