// Beat markers: one host comment per analysed beat on the settings channel, coloured by the beat's class.
#include "document/ECGDoc.h"

#include "document/WaitCursor.h"
#include "hostframework/HostId.h"

#include <charconv>
#include <cmath>
#include <cwchar>

// The kind is what tells beat markers from other comments: writing, deleting and click handling
// all use it. The same id value also serves as the message id in CmAnalyzeChannel.
HostId ECGDoc::GetBeatMarkerKind() { return GetHostId<ECGDocGUID, 1>(); }

std::wstring ECGDoc::BeatMarkerText(const BeatMetrics& beat)
{
    // The digits a classic-locale stream prints (the id in decimal, the RR as %g with 6 significant
    // digits), without a stream per beat.
    char digits[64];
    // Markers count from 1 while ids count from 0. Widening to 64 bits before adding 1 keeps the
    // largest 32-bit id from overflowing. to_chars writes no terminating zero, so the text is
    // appended up to the returned end.
    char* end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(beat.id) + 1).ptr;
    // OnCommentClicked parses this prefix to find the beat again, so both must change together. Id
    // 41 with an RR of 0.81234567 gives "ECG: Beat 42; RR = 0.812346 s".
    std::wstring text = L"ECG: Beat ";
    text.append(digits, end);
    if (beat.beatClass == BeatMetrics::FirstInBlock) {
        text += L"; First in block.";
    } else {
        end = std::to_chars(digits, digits + sizeof digits, beat.rr, std::chars_format::general, 6).ptr;
        text += L"; RR = ";
        text.append(digits, end);
        text += L" s";
    }
    return text;
}

COLORREF ECGDoc::BeatMarkerColour(int32_t beatClass)
{
    // A COLORREF holds blue, green, red from high to low byte: 0x0000D5 is red and 0xD50000 is
    // blue. A class not listed here shows as magenta.
    switch (beatClass) {
    case BeatMetrics::Good:
        return 0x00BF00;
    case BeatMetrics::RejectedActivityNoise:
        return 0x0000D5;
    case BeatMetrics::RejectedFormFactorRR:
        return 0xD50000;
    case BeatMetrics::FirstInBlock:
        return 0x808080;
    default:
        return 0xD500D5;
    }
}

// Rounds a fractional R position to the nearest sample: 100.4 gives 100 and 100.5 gives 101.
LONG ECGDoc::BeatMarkerPosition(double rPosition) { return static_cast<LONG>(std::trunc(rPosition + 0.5)); }

KVT::COMPtr<IEventCommentContainer> ECGDoc::CommentContainer() const
{
    KVT::COMPtr<IEventCommentContainer> container;
    void* found = nullptr;
    if (IPlexaDataDocument* data = DataDocument();
        data != nullptr && SUCCEEDED(data->QueryInterface(IID_IEventCommentContainer, &found)) && found != nullptr)
        container.Attach(static_cast<IEventCommentContainer*>(found));
    return container;
}

void ECGDoc::WriteBeatMarkers(size_t firstBeat)
{
    const WaitCursor wait;
    if (!showBeatMarkers || firstBeat >= beatList_->Count())
        return;
    KVT::COMPtr<IEventCommentContainer> container = CommentContainer();
    if (!container)
        return;
    // One batch, closed however the writing ends, so that the host redraws once.
    container->BeginBatch(0);
    // Declared after container, so it is destroyed first and EndBatch still has a live object,
    // also when building a text throws.
    struct BatchEnd {
        IEventCommentContainer* container;
        ~BatchEnd() { container->EndBatch(0); }
    } batchEnd{container.Get()};
    const LONG kind = static_cast<LONG>(GetBeatMarkerKind());
    // Only adds markers and removes none. Starting at firstBeat lets a caller mark just the beats
    // appended since the last call; 0 marks the whole list.
    for (size_t i = firstBeat; i < beatList_->Count(); ++i) {
        const BeatMetrics& beat = (*beatList_)[i];
        const std::wstring text = BeatMarkerText(beat);
        container->Add(0, settings.channel, BeatMarkerPosition(beat.position), beat.block, kind, 0,
                       BeatMarkerColour(beat.beatClass), text.c_str());
    }
}

void ECGDoc::RemoveBeatMarkers()
{
    const WaitCursor wait;
    DeleteBeatMarkers();
}

void ECGDoc::DeleteBeatMarkers()
{
    // Removes by kind, so comments of other kinds stay. It does not look at showBeatMarkers, so it
    // also works after the flag is switched off.
    if (KVT::COMPtr<IEventCommentContainer> container = CommentContainer())
        container->RemoveAll(static_cast<LONG>(GetBeatMarkerKind()));
}

void ECGDoc::OnCommentClicked(IEventComment* comment)
{
    if (comment == nullptr)
        return;
    LONG kind = 0;
    if (FAILED(comment->GetKind(&kind)) || static_cast<HostId>(kind) != GetBeatMarkerKind())
        return;
    BSTR text = nullptr;
    if (FAILED(comment->GetText(&text)) || text == nullptr) {
        SysFreeString(text);
        return;
    }
    long number = 0;
    // Reads the number and ignores the rest, so both forms of the text work. "ECG: Beat 42; First
    // in block." gives 42, which becomes id 41 again below. A text without the prefix yields no
    // number and selects nothing.
    const int read = std::swscanf(text, L"ECG: Beat %ld", &number);
    SysFreeString(text);
    if (read == 1)
        SelectAverageContainingBeat(static_cast<int32_t>(number - 1));
}
