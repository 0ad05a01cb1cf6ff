// TVF_PixMap: the row map of one grid: all table rows in one section, with no gap unless one is set.
//
// The map keeps no row count of its own: every answer asks the row information afresh, so the extent
// follows the table as it grows.
#pragma once

#include "core/COMPtr.h"
#include "core/SimpleUnknownImp.h"
#include "tableview/RecordDataPixMap.h"
#include "tableview/TableInterfaces.h"

#include <cstdint>
#include <vector>

class TVF_PixMap final : public SimpleUnknownImp1<IRecordDataPixMap> {
public:
    // rows is asked for ITableStoredRowInfo (a reference is kept); firstDataRow is subtracted from its
    // row count to give the records.
    TVF_PixMap(IUnknown* rows, int firstDataRow, int firstDataColumn, int32_t gridId);

    STDMETHODIMP SetAnchor(int value) override;
    STDMETHODIMP Slot4() override;
    STDMETHODIMP SetGap(int which, int pixels) override;
    STDMETHODIMP SetScale(int64_t numerator, int64_t denominator) override;
    STDMETHODIMP GetScale(int64_t* numerator, int64_t* denominator) override;
    STDMETHODIMP Slot10() override;
    STDMETHODIMP Slot11() override;
    STDMETHODIMP Rebuild(int ignored) override;
    STDMETHODIMP BeginSectionWalk(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR,
                                  LONG_PTR, LONG_PTR, LONG_PTR) override;
    STDMETHODIMP EndSectionWalk(int ignored) override;
    STDMETHODIMP GetSectionStart(int ignored, int64_t* start) override;
    STDMETHODIMP GetTotalExtent(int64_t* extent) override;
    STDMETHODIMP GetSectionCount(int* count) override;
    STDMETHODIMP PixelToSection(int64_t position, PixSectionPos* pos, int64_t* sectionEnd) override;
    STDMETHODIMP GetSectionRange(int section, int64_t* start, int64_t* end) override;
    STDMETHODIMP PixelToRecord(int mode, int64_t position, int64_t* offset, PixRecordPos* record) override;

    // The total extent (first gap + records with the one section).
    int64_t TotalExtent();
    // The grid's first data column the map was made for.
    int FirstDataColumn() const { return firstDataColumn_; }
    int Anchor() const { return anchor_; }

private:
    void RebuildIfDirty();
    int64_t Gap(int section) const { return section == 0 ? firstGap_ : otherGap_; }
    int64_t Records() const;
    int64_t SectionEnd(int section) const;
    int FindSection(int64_t position) const;

    KVT::COMPtr<ITableStoredRowInfo> rows_;
    double scale_ = 1.0;
    int64_t scaleNumerator_ = 1;
    int64_t scaleDenominator_ = 1;
    std::vector<int64_t> sectionStarts_;
    int32_t firstGap_ = 0;
    int32_t otherGap_ = 0;
    int32_t thirdValue_ = 0;
    int32_t walkIndex_ = 0;
    int32_t anchor_ = 0;
    bool walking_ = false;
    bool dirty_ = true;
    int32_t recordOffset_;
    int32_t firstDataColumn_;
    int32_t gridId_;
};
