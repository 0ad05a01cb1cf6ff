// The menu registration, the enablers, the command handlers and the document's own messages.
#include "DocumentHost.h"

#include "host/framework/HfwTestHooks.h"
#include "platform/win32/Library.h"

#include <cstdint>

namespace doctest {
namespace {

// Checks how the document offers, enables and runs its menu commands. Registration is read back as
// text through a hook exported by the framework, enablers are run against a fake command-state
// object, and commands are started through Execute, Dispatch or the handler methods themselves.
// What a command sends is caught by a recorder added to the document's message handlers; what it
// changes is read from the document's public fields. Except for the registration test, which needs
// just the document class, a test calls Open first, and its later steps build on the state left by
// the earlier ones.
template <class Proc>
Proc FrameworkExport(const char* name)
{
    // GetModuleHandleW finds a library that is already loaded and adds no reference, so there is
    // nothing to free. A missing library and a missing export both end as null, which the caller
    // has to test.
    HMODULE library = GetModuleHandleW(L"Hfw.dll");
    return library != nullptr ? reinterpret_cast<Proc>(GetProcAddress(library, name)) : nullptr;
}

// Reads the log by index until the hook answers something other than S_OK. Without the hook the
// list is empty, so the registration test stops at its count check, where 0 - 0 is not 22.
std::vector<std::wstring> CommandItemCalls()
{
    auto call = FrameworkExport<HfwTestCommandItemCallProc>(HfwTestCommandItemCallName);
    std::vector<std::wstring> calls;
    if (call == nullptr)
        return calls;
    BSTR text = nullptr;
    for (ULONG i = 0; call(i, &text) == S_OK; ++i) {
        calls.emplace_back(text != nullptr ? text : L"");
        SysFreeString(text);
    }
    return calls;
}

// A command-state object that records what the enabler set.
class FakeCommandUI final : public FakeHostObject<ICommandUI> {
public:
    FakeCommandUI() : FakeHostObject(IID_ICommandUI) {}
    STDMETHODIMP SetText(KVT::IKVTString* value) override
    {
        text = Wide(value);
        return S_OK;
    }
    STDMETHODIMP Enable(VARIANT_BOOL value) override
    {
        enabled = value;
        return S_OK;
    }
    STDMETHODIMP SetCheck(LONG state, LONG mask) override
    {
        check = state;
        checkMask = mask;
        return S_OK;
    }
    std::wstring text = L"<unset>";
    int enabled = 1; // neither -1 nor 0 until set
    // The tests expect 0 or 1, so an enabler that never sets the check fails the comparison
    // instead of passing by chance.
    LONG check = -1;
    LONG checkMask = 0;
};

// A sub-handler of the document that records the messages that reach it.
class MessageRecorder final : public FakeHostObject<IMessageHandler> {
public:
    MessageRecorder() : FakeHostObject(IID_IMessageHandler) {}
    STDMETHODIMP HandleMessage(IMessage* message) override
    {
        HostId id = 0;
        message->GetId(&id);
        const HFWParameterBlock* params = nullptr;
        message->GetPayload(&params);
        ids.push_back(id);
        // Both lists get one entry per message, so equal indexes belong together. -1 marks a
        // message without a payload or with no words.
        words.push_back(params != nullptr && params->count > 0 ? params->words[0] : -1);
        return S_OK;
    }
    STDMETHODIMP AddHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParent(IMessageHandler*) override { return S_OK; }
    STDMETHODIMP GetParent(IMessageHandler**) override { return E_NOTIMPL; }
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage*) override { return VARIANT_TRUE; }
    std::vector<HostId> ids;
    std::vector<LONG_PTR> words;
};

class CommandTest : public DocumentTest {
protected:
    FakeCommandUI Update(HostId n)
    {
        FakeCommandUI state;
        EXPECT_EQ(document->Update(ECGDoc::CommandId(n), &state), S_OK) << n;
        return state;
    }
};

TEST_F(CommandTest, RegistersTheCardivueMenu)
{
    // Earlier registrations may already be in the log, so the test looks only at what is added
    // after this point.
    const size_t before = CommandItemCalls().size();
    KVT::COMPtr<IHFWCommandHandler> handler;
    ASSERT_EQ(documentClass->RegisterCommands(nullptr, nullptr), S_OK);
    const std::vector<std::wstring> all = CommandItemCalls();
    // A fatal check, because the comparison at the end indexes calls up to the length of expected,
    // which also has 22 entries.
    ASSERT_EQ(all.size() - before, 22u);
    const std::vector<std::wstring> calls(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());

    const std::wstring module = std::to_wstring(reinterpret_cast<uintptr_t>(platform::ThisModuleHandle()));
    // Entries with an image. For n 2, base 2016, image 125 and flags 10 the text is 8(2, module,
    // 2016, "Cardivue|&Settings...", 125, "CARDIVUE", "", 10, 0, 0), with the module handle in
    // decimal.
    auto command = [&](int n, const wchar_t* path, int base, int image, int flags) {
        return L"8(" + std::to_wstring(n) + L", " + module + L", " + std::to_wstring(base) + L", \"" + path + L"\", " +
               std::to_wstring(image) + L", \"CARDIVUE\", \"\", " + std::to_wstring(flags) + L", 0, 0)";
    };
    // Entries without an image: three zeros take the place of the image and the two strings after
    // it, and the flags are fixed at 2.
    auto item = [&](int n, const wchar_t* path, int base) {
        return L"8(" + std::to_wstring(n) + L", " + module + L", " + std::to_wstring(base) + L", \"" + path +
               L"\", 0, 0, 0, 2, 0, 0)";
    };
    const std::wstring separator = L"7(0, \"Cardivue|-\", 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0)";
    // Entries are compared position by position, so the order counts. The base numbers do not
    // follow it throughout: 2272 stands between 2128 and 2144, and 2256 before 2208.
    const std::vector<std::wstring> expected = {
        L"7(0, 0, \"Cardivue\", 0, 0, 0, \"CARDIVUE\", 0, 0, 56, 0, 0, 10000)",
        item(23, L"Cardivue^EXTENSION|", 2000),
        command(2, L"Cardivue|&Settings...", 2016, 125, 10),
        separator,
        command(4, L"Cardivue|&Beat Classifier View", 2032, 126, 10),
        command(5, L"Cardivue|&Averaging View", 2048, 124, 10),
        command(24, L"Cardivue|&Table View", 2064, 127, 10),
        command(22, L"Cardivue|Analysis &Plots|", 2080, 130, 522),
        item(7, L"Cardivue|Analysis &Plots|&QT/RR Plot", 2096),
        item(8, L"Cardivue|Analysis &Plots|Q&T/Time Plot", 2112),
        item(9, L"Cardivue|Analysis &Plots|&RR/Time Plot", 2128),
        item(10, L"Cardivue|Analysis &Plots|&Waterfall Plot", 2272),
        separator,
        item(13, L"Cardivue|Table &View Options...", 2144),
        separator,
        item(14, L"Cardivue|&Show Beat Markers", 2160),
        item(15, L"Cardivue|Classify All Beats as &good", 2176),
        item(16, L"Cardivue|Analy&ze while sampling", 2192),
        separator,
        item(20, L"Cardivue|&Reselect Analyzed Data", 2256),
        item(17, L"Cardivue|&Clear Analysis", 2208),
        command(18, L"Cardivue|A&nalyze Channel", 2224, 129, 10),
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(calls[i], expected[i]) << "entry " << i + 1;
}

TEST_F(CommandTest, EnablersFollowSamplingTheAnalysisAndTheSwitches)
{
    ECGDoc& doc = Open();
    EXPECT_EQ(Update(18).text, L"A&nalyze Channel");
    doc.settings.wholeChannel = false;
    EXPECT_EQ(Update(18).text, L"A&nalyze Selection");

    // Each row gives the command, whether sampling runs, whether beats exist, and the expected
    // state. Commands 4 and 22 stay enabled while sampling, where 2, 16 and 18 do not.
    const struct {
        HostId n;
        bool sampling;
        bool withBeats;
        int enabled;
    } cases[] = {
        {2, false, false, VARIANT_TRUE},  {2, true, false, VARIANT_FALSE},  {18, true, true, VARIANT_FALSE},
        {18, false, false, VARIANT_TRUE}, {16, true, false, VARIANT_FALSE}, {16, false, false, VARIANT_TRUE},
        {17, false, false, VARIANT_FALSE}, {17, false, true, VARIANT_TRUE}, {20, false, false, VARIANT_FALSE},
        {20, false, true, VARIANT_TRUE},  {12, false, false, VARIANT_FALSE}, {12, false, true, VARIANT_TRUE},
        {4, true, false, VARIANT_TRUE},   {22, true, false, VARIANT_TRUE},  {19, false, false, VARIANT_TRUE},
    };
    doc.settings.wholeChannel = true;
    for (const auto& c : cases) {
        // Analyses or clears just when the row wants the other state. The first two rows leave the
        // new document empty, the third runs the analysis and the fourth clears it again.
        if (c.withBeats != !doc.Beats().IsEmpty()) {
            if (c.withBeats)
                doc.RunAnalysis(true);
            else
                doc.ClearAnalysis();
        }
        doc.sampling = c.sampling;
        EXPECT_EQ(Update(c.n).enabled, c.enabled) << c.n << " sampling " << c.sampling << " beats " << c.withBeats;
    }
    doc.sampling = false;

    // An open online block with online analysis holds clearing back.
    doc.RunAnalysis(true);
    // The table showed item 17 enabled with beats and no sampling, so with the beats back a
    // disabled answer here comes from the two online flags.
    doc.onlineBlockOpen = true;
    doc.onlineAnalysis = true;
    EXPECT_EQ(Update(17).enabled, VARIANT_FALSE);
    doc.onlineBlockOpen = false;

    FakeCommandUI markers = Update(14);
    EXPECT_EQ(markers.check, 1);
    EXPECT_EQ(markers.checkMask, 3);
    EXPECT_EQ(Update(16).check, 1);
    EXPECT_EQ(Update(15).check, 1);
    doc.settings.limits.acceptAllActivityNoise = false;
    EXPECT_EQ(Update(15).check, 0);
}

TEST_F(CommandTest, AnalyseAndClearGoThroughTheDocumentsOwnMessages)
{
    ECGDoc& doc = Open();
    EXPECT_EQ(doc.Execute(ECGDoc::CommandId(18)), S_OK);
    EXPECT_FALSE(doc.Beats().IsEmpty());
    EXPECT_TRUE(doc.dirty);
    EXPECT_TRUE(doc.attachedToHost);

    // A value other than 0 is planted so that the check below proves that clearing resets it.
    doc.currentAverage = 3;
    EXPECT_EQ(doc.Execute(ECGDoc::CommandId(17)), S_OK);
    EXPECT_TRUE(doc.Beats().IsEmpty());
    EXPECT_EQ(doc.currentAverage, 0);

    // While sampling the analyse message is ignored.
    doc.sampling = true;
    // Execute still answers S_OK; the previous step left no beats, so the empty list shows that no
    // analysis ran.
    EXPECT_EQ(doc.Execute(ECGDoc::CommandId(18)), S_OK);
    EXPECT_TRUE(doc.Beats().IsEmpty());
}

TEST_F(CommandTest, ViewCommandsSendTheOpenViewMessageWithTheViewClass)
{
    ECGDoc& doc = Open();
    // The test keeps its own reference and gives it up at the end, after the document has let go
    // of the handler.
    auto* recorder = new MessageRecorder;
    ASSERT_EQ(doc.AddHandler(recorder), S_OK);
    const struct {
        HostId n;
        HostId viewType;
    } cases[] = {
        {4, GetViewTypeId<ClassifierViewGUID>()}, {5, GetViewTypeId<AveragingViewGUID>()},
        {24, GetViewTypeId<TableViewGUID>()},     {7, GetViewTypeId<QTRRViewGUID>()},
        {8, GetViewTypeId<QTViewGUID>()},         {9, GetViewTypeId<RRViewGUID>()},
        {10, GetViewTypeId<WaterfallViewGUID>()},
    };
    for (const auto& c : cases) {
        recorder->ids.clear();
        recorder->words.clear();
        EXPECT_EQ(doc.Execute(ECGDoc::CommandId(c.n)), S_OK);
        ASSERT_EQ(recorder->ids.size(), 1u) << c.n;
        EXPECT_EQ(recorder->ids[0], 0x80010000u);
        EXPECT_EQ(recorder->words[0], static_cast<LONG_PTR>(c.viewType)) << c.n;
    }
    // The plots' sub-menu picks 0..3 open the four plots; other ids nothing.
    recorder->words.clear();
    // Picks 0 to 3 match commands 7 to 10 in order, so pick 0 opens what command 7 opens. Picks 4
    // and -1 must add no word, which is why exactly four are expected.
    for (LONG_PTR pick : {0, 1, 2, 3, 4, -1})
        doc.Dispatch(ECGDoc::CommandId(22), 7, pick, 0);
    EXPECT_EQ(recorder->words,
              (std::vector<LONG_PTR>{GetViewTypeId<QTRRViewGUID>(), GetViewTypeId<QTViewGUID>(),
                                     GetViewTypeId<RRViewGUID>(), GetViewTypeId<WaterfallViewGUID>()}));
    EXPECT_EQ(doc.RemoveHandler(recorder), S_OK);
    recorder->Release();
}

TEST_F(CommandTest, SettingsAndTableOptionsGoThroughTheirDialogs)
{
    ECGDoc& doc = Open();
    doc.CmSettings(); // the dialog ends at once without a user: nothing happens
    EXPECT_TRUE(doc.Beats().IsEmpty());
    EXPECT_FALSE(doc.dirty);

    bool answer = false;
    // The hook is static and holds references to locals of this test; the fixture's SetUp clears
    // it before the next one. It edits the settings even when it answers false, so the first call
    // shows that a cancelled edit is dropped.
    ECGDoc::settingsDialog = [&](ECGDoc& owner, HWND, AnalysisSettings& edited) {
        EXPECT_EQ(&owner, &doc);
        edited.averagingBeats = 7;
        return answer;
    };
    doc.CmSettings();
    EXPECT_NE(doc.settings.averagingBeats, 7);
    EXPECT_TRUE(doc.Beats().IsEmpty());
    answer = true;
    doc.CmSettings();
    EXPECT_EQ(doc.settings.averagingBeats, 7);
    EXPECT_FALSE(doc.Beats().IsEmpty());
    EXPECT_TRUE(doc.dirty);

    doc.dirty = false;
    ECGDoc::tableViewOptionsDialog = [](ECGDoc&, HWND, TableViewOptions&) { return true; };
    doc.CmTableViewOptions(); // unchanged options are not recorded
    EXPECT_FALSE(doc.dirty);
    ECGDoc::tableViewOptionsDialog = [](ECGDoc&, HWND, TableViewOptions& edited) {
        // Flips between 3 and 4, so the options differ from the current ones whatever those are.
        edited.significantFigures = edited.significantFigures == 3 ? 4 : 3;
        return true;
    };
    FakeView table(TableViewKind);
    doc.AttachView(&table);
    // Read after attaching, so an update made by AttachView itself would not count.
    const int updates = table.updates;
    doc.CmTableViewOptions();
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(table.updates, updates + 1);
    // The view lives on the stack and must leave the document before it goes out of scope.
    doc.DetachView(&table);
}

TEST_F(CommandTest, ClassifyAllGoodAsksFirstAndTurningItOffKeepsTheLimits)
{
    ECGDoc& doc = Open();
    doc.RunAnalysis(true);
    doc.CmClassifyAllGood(); // on -> off
    EXPECT_FALSE(doc.settings.limits.acceptAllFormFactorRR);
    EXPECT_FALSE(doc.settings.limits.acceptAllActivityNoise);
    const ClassifierLimits fitted = doc.settings.limits;
    EXPECT_TRUE(doc.dirty);

    const AveragedBeat& average = doc.Analyser().GetAverage(0);
    // Moves one point of average 0 so that IsEdited(0) becomes true. The edit then shows that
    // cancelling leaves the analysis alone and that OK replaces it.
    ASSERT_TRUE(doc.Analyser().EditFiducialPoint(0, BeatAnalyser::PointIdTEnd, false,
                                                 average.points[AveragedBeat::TEnd].time + 0.004));
    {
        platform::ScopedMessageBoxResponder cancel([](const platform::MessageBoxRequest&) { return IDCANCEL; });
        doc.CmClassifyAllGood();
    }
    EXPECT_FALSE(ClassifierLimits::Differ(fitted, doc.settings.limits));
    EXPECT_TRUE(doc.Analyser().IsEdited(0));
    {
        platform::ScopedMessageBoxResponder ok([](const platform::MessageBoxRequest&) { return IDOK; });
        doc.CmClassifyAllGood();
    }
    EXPECT_TRUE(doc.settings.limits.acceptAllFormFactorRR);
    EXPECT_TRUE(doc.settings.limits.acceptAllActivityNoise);
    EXPECT_FALSE(doc.Analyser().IsEdited(0));
    // First beats of a block keep their own class even when all beats are accepted.
    for (const BeatMetrics& beat : doc.Beats())
        EXPECT_TRUE(beat.beatClass == BeatMetrics::Good || beat.beatClass == BeatMetrics::FirstInBlock);
}

TEST_F(CommandTest, ReselectSelectsTheAnalysedRangeOnTheSettingsChannel)
{
    // Two blocks of 6 seconds at 500 Hz hold 3000 samples each, so the whole range runs from
    // position 0 in block 0 to position 3000 in block 1.
    ECGDoc& doc = Open(GeneratedRecording({6.0, 6.0}));
    doc.CmReselectAnalyzedData(); // no beats: nothing
    EXPECT_FALSE(data->host->GetShownChannel().has_value());
    doc.RunAnalysis(true);
    data->host->ClearSelection();
    doc.CmReselectAnalyzedData();
    const std::optional<hostrec::SelectionRange> selection = data->host->GetSelection();
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->firstPosition, 0);
    EXPECT_EQ(selection->firstBlock, 0);
    EXPECT_EQ(selection->lastPosition, 3000);
    EXPECT_EQ(selection->lastBlock, 1);
    const std::optional<hostrec::ShownChannel> shown = data->host->GetShownChannel();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, (hostrec::ShownChannel{0, 32000.0, -32000.0}));
}

} // namespace
} // namespace doctest
