// The host's notifications about changes to the recording, and the vetoes that refuse a change which would
// throw away manual edits. The rows that bind them are at the top of the event table (ECGDoc.cpp).
#include "document/ECGDoc.h"

#include "core/XKVT.h"

namespace {

// Refuses the host's change: the exception leaves the notification call and the host abandons its edit.
[[noreturn]] void Refuse(const wchar_t* text) { throw XKVT(KVT::String(text)); }

} // namespace

bool ECGDoc::IsAtOrBeforeAnalysedEnd(LONG position, LONG block) const noexcept
{
    if (block != analysedRange.lastBlock)
        return block < analysedRange.lastBlock;
    return position <= analysedRange.lastPosition;
}

void ECGDoc::VetoDataEdit(LONG position, LONG block)
{
    if (Beats().IsEmpty() || !IsAtOrBeforeAnalysedEnd(position, block))
        return;
    if (!ConfirmDiscardEdits(nullptr))
        Refuse(L"Plexa data not modified.");
}

void ECGDoc::VetoDataChange(LONG position, LONG block) { VetoDataEdit(position, block); }

void ECGDoc::VetoChannelClear(LONG channel)
{
    if (channel != settings.channel)
        return;
    if (!ConfirmDiscardEdits(nullptr))
        Refuse(L"Plexa channel not cleared.");
}

void ECGDoc::VetoCalculationChange(LONG channel)
{
    if (channel != settings.channel)
        return;
    if (!ConfirmDiscardEdits(nullptr))
        Refuse(L"Channel calculation not changed.");
}

void ECGDoc::OnDataRemoved(LONG position, LONG block)
{
    if (!Beats().IsEmpty() && IsAtOrBeforeAnalysedEnd(position, block))
        ClearAnalysis();
}

void ECGDoc::OnChannelCleared(LONG channel)
{
    if (channel == settings.channel)
        ClearAnalysis();
}

void ECGDoc::OnDataChanged(LONG position, LONG block)
{
    if (!Beats().IsEmpty() && IsAtOrBeforeAnalysedEnd(position, block))
        ClearAnalysis();
    OnDataModified();
}

void ECGDoc::OnDataModified()
{
    RemoveBeatMarkers();
    if (showBeatMarkers)
        WriteBeatMarkers(0);
}

void ECGDoc::OnChannelChanged(LONG channel)
{
    if (channel != settings.channel)
        return;
    if (sampling) {
        ClearAnalysis();
    } else if (!Beats().IsEmpty()) {
        useStoredRange = true;
        RunAnalysis(true);
    }
}

void ECGDoc::OnCommentsReset() { OnDataModified(); }

void ECGDoc::OnRefreshNotification() { RefreshViews(); }

void ECGDoc::OnCommentsChanged()
{
    rangeCommentsValid = false;
    UpdateView(QTViewKind);
    UpdateView(RRViewKind);
}
