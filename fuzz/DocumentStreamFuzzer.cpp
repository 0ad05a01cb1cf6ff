// Feeds arbitrary bytes to the document's stream record reader. A record must be refused (damaged, newer,
// or one of the two stored-record exceptions) with the current state untouched, or give a sound state that
// saves and loads back unchanged.
#include "fuzz/FuzzCheck.h"
#include "core/BinStreamInterfaces.h"
#include "core/HResultMessage.h"
#include "core/XKVT.h"
#include "document/DocumentStream.h"
#include "platform/com/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {


DocumentStreamState Current()
{
    DocumentStreamState state;
    state.settings.SetDefaults();
    state.settings.channel = 9;
    return state;
}

// Takes every value of the layout block it is handed.
struct LayoutCopy {
    int calls = 0;
    std::vector<int32_t> values;

    DocumentLayoutReader Reader()
    {
        return [this](IBinInStream& in) {
            ++calls;
            values.clear();
            int32_t value = 0;
            while (in.Read4(&value) == S_OK)
                values.push_back(value);
            return S_OK;
        };
    }
    DocumentLayoutWriter Writer() const
    {
        return [this](IBinOutStream& out) {
            for (int32_t value : values)
                out.WriteLong(value);
            return out.GetStatus();
        };
    }
};

DocumentRecordResult ReadFrom(std::vector<BYTE> bytes, LayoutCopy& layout)
{
    auto* stream = new platform::MemoryStream(STGM_READ, std::move(bytes));
    DocumentRecordResult result;
    try {
        result = ReadDocumentRecord(stream, Current(), layout.Reader());
    } catch (const XKVT& error) {
        stream->Release();
        Require(error.Code() == KVT_E_BADSTRINGRECORD || error.Code() == KVT_E_UNKNOWNVERSION);
        throw;
    }
    stream->Release();
    return result;
}

bool SameState(const DocumentStreamState& a, const DocumentStreamState& b)
{
    const AnalysisSettings& x = a.settings;
    const AnalysisSettings& y = b.settings;
    if (!(x.preset == y.preset) || x.channel != y.channel || x.wholeChannel != y.wholeChannel ||
        ClassifierLimits::Differ(x.limits, y.limits) || TableViewOptions::Differ(x.tableOptions, y.tableOptions) ||
        x.averagingBeats != y.averagingBeats || x.averagingMode != y.averagingMode)
        return false;
    if (a.beatCount != b.beatCount || !(a.analysedRange == b.analysedRange) || a.edits.size() != b.edits.size())
        return false;
    // A record of a stream before version 8 lacks ST and P end; saved again, it carries all nine points.
    for (size_t i = 0; i < a.edits.size(); ++i)
        if (a.edits[i].index != b.edits[i].index || (b.edits[i].hasSTAndPEnd && !a.edits[i].hasSTAndPEnd))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LayoutCopy layout;
    DocumentRecordResult result;
    try {
        result = ReadFrom(std::vector<BYTE>(data, data + size), layout);
    } catch (const XKVT&) {
        return 0;
    }

    if (result.outcome != DocumentRecordOutcome::Loaded) {
        Require(result.state.settings.channel == 9 && result.state.edits.empty());
        Require(layout.calls == 0);
        Require(result.outcome == DocumentRecordOutcome::NewerVersion || !result.problem.empty());
        return 0;
    }

    DocumentStreamState state = result.state;
    Require(state.settings.Validate() == SettingsFault::None);
    for (size_t i = 1; i < state.edits.size(); ++i)
        Require(state.edits[i - 1].index < state.edits[i].index);

    // A loaded state saves as a current record and loads back the same, with its layout block.
    auto* saved = new platform::MemoryStream();
    const DocumentLayoutWriter writer = layout.calls != 0 ? layout.Writer() : DocumentLayoutWriter{};
    Require(WriteDocumentRecord(saved, state, writer) == S_OK);
    LayoutCopy again;
    const DocumentRecordResult back = ReadFrom(saved->Bytes(), again);
    saved->Release();
    Require(back.outcome == DocumentRecordOutcome::Loaded);
    Require(SameState(back.state, state));
    if (layout.calls != 0)
        Require(again.values == layout.values);
    return 0;
}
