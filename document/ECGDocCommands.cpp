// The menu, the command handlers with their enablers and the document's own two messages.
#include "document/ECGDoc.h"

#include "hostframework/CommandItems.h"
#include "hostframework/HFWMessageSender.h"
#include "hostframework/HostId.h"
#include "platform/win32/Library.h"
#include "platform/win32/Menu.h"
#include "views/SettingsDialog.h"
#include "views/TableViewOptionsDialog.h"

#include <array>
#include <utility>

namespace {

HINSTANCE ModuleInstance() { return platform::ThisModuleHandle(); }

// Reads from this module's own resources, not those of the host executable that loaded it.
KVT::String ModuleText(UINT id) { return KVT::String(ModuleInstance(), id, false); }

// The host's open-view message.
constexpr HostId OpenViewMessage = 0x80010000u;

// VARIANT_TRUE is -1, not 1, so a C++ bool has to be translated and not passed straight on.
void Enable(ICommandUI& state, bool enabled) { state.Enable(enabled ? VARIANT_TRUE : VARIANT_FALSE); }
void Check(ICommandUI& state, bool checked) { state.SetCheck(checked ? 1 : 0, 3); }

} // namespace

void ECGDoc::RegisterCommands(IUnknown*, HFWDocumentClassBase& documentClass)
{
    const HINSTANCE module = ModuleInstance();
    const KVT::String moduleName(L"CARDIVUE");
    const KVT::String none;
    // The create functions hand over a reference; releasing it after AddCommand leaves none behind
    // here.
    auto add = [&documentClass](IHFWCommand* command) {
        documentClass.AddCommand(command);
        if (command != nullptr)
            command->Release();
    };
    // The first argument is the command number and the third the resource id its strings start
    // from. The numbers identify commands and do not follow menu order: Table View is 24 but
    // stands between 5 and 22.
    auto command = [&](LONG n, const wchar_t* path, UINT stringBase, UINT image, ULONG flags) {
        add(CreateCommandItem(n, module, stringBase, KVT::String(path), image, moduleName, none, flags));
    };
    auto item = [&](LONG n, const wchar_t* path, UINT stringBase) {
        add(CreateMenuItem(n, module, stringBase, KVT::String(path)));
    };
    auto separator = [&] { add(CreateMenuEntry(KVT::String(L"Cardivue|-"))); };

    // In the paths, | separates menu levels and & marks the access key. The group comes first,
    // since the entries after it are placed under its name.
    add(CreateCommandGroup(KVT::String(L"Cardivue"), KVT::String(L"CARDIVUE")));
    item(23, L"Cardivue^EXTENSION|", 2000);
    command(2, L"Cardivue|&Settings...", 2016, 125, CommandItemFlagsCommand);
    separator();
    command(4, L"Cardivue|&Beat Classifier View", 2032, 126, CommandItemFlagsCommand);
    command(5, L"Cardivue|&Averaging View", 2048, 124, CommandItemFlagsCommand);
    command(24, L"Cardivue|&Table View", 2064, 127, CommandItemFlagsCommand);
    command(22, L"Cardivue|Analysis &Plots|", 2080, 130, CommandItemFlagsPopup);
    // The string ids of these four plots (2096, 2112, 2128, 2272) are loaded again by
    // InitPlotsPopup, so a change here has to be made there too.
    item(7, L"Cardivue|Analysis &Plots|&QT/RR Plot", 2096);
    item(8, L"Cardivue|Analysis &Plots|Q&T/Time Plot", 2112);
    item(9, L"Cardivue|Analysis &Plots|&RR/Time Plot", 2128);
    item(10, L"Cardivue|Analysis &Plots|&Waterfall Plot", 2272);
    separator();
    item(13, L"Cardivue|Table &View Options...", 2144);
    separator();
    item(14, L"Cardivue|&Show Beat Markers", 2160);
    item(15, L"Cardivue|Classify All Beats as &good", 2176);
    item(16, L"Cardivue|Analy&ze while sampling", 2192);
    separator();
    item(20, L"Cardivue|&Reselect Analyzed Data", 2256);
    item(17, L"Cardivue|&Clear Analysis", 2208);
    command(18, L"Cardivue|A&nalyze Channel", 2224, 129, CommandItemFlagsCommand);
}

// --- Enablers ---

void ECGDoc::CeViewCommand(ICommandUI& state) { Enable(state, true); }

void ECGDoc::CeSettings(ICommandUI& state) { Enable(state, !sampling); }

// Beats alone are not enough: with beats in the list but no averages the command stays disabled.
void ECGDoc::CeSaveResultsAsText(ICommandUI& state) { Enable(state, analyser_->AverageCount() > 0); }

void ECGDoc::CeShowBeatMarkers(ICommandUI& state)
{
    Enable(state, true);
    Check(state, showBeatMarkers);
}

void ECGDoc::CeClassifyAllGood(ICommandUI& state)
{
    Enable(state, true);
    // The check mark needs both flags. With only one set the item shows unchecked, and choosing it
    // switches both on.
    Check(state, settings.limits.acceptAllActivityNoise && settings.limits.acceptAllFormFactorRR);
}

void ECGDoc::CeAnalyzeWhileSampling(ICommandUI& state)
{
    Enable(state, !sampling);
    Check(state, onlineAnalysis);
}

void ECGDoc::CeClearAnalysis(ICommandUI& state)
{
    // Beats must exist, and the block being received must not be under online analysis, which
    // would still be adding to them. OnClearAnalysisMessage applies the same test.
    Enable(state, !beatList_->IsEmpty() && !(onlineBlockOpen && onlineAnalysis));
}

void ECGDoc::CeAnalyzeChannel(ICommandUI& state)
{
    // Both captions are loaded on the first call and kept, so later menu updates read no resources
    // and the interface passed to SetText stays valid after this method returns.
    static const KVT::String channelText = ModuleText(161);
    static const KVT::String selectionText = ModuleText(162);
    state.SetText((settings.wholeChannel ? channelText : selectionText).GetInterface());
    Enable(state, !sampling);
}

// --- Handlers ---

void ECGDoc::CmSettings()
{
    // The dialog works on a copy, so Cancel leaves the live settings as they were and starts no
    // run.
    AnalysisSettings edited = settings;
    const bool ok = settingsDialog ? settingsDialog(*this, GetMainWindow(), edited)
                                   : SettingsDialog::Run(*this, GetMainWindow(), edited);
    if (!ok)
        return;
    NotifyAnalysisManager();
    AttachToHost();
    dirty = true;
    // The new settings must be in place before RunAnalysis, or the run would still work with the
    // old ones.
    settings = std::move(edited);
    RunAnalysis(true);
}

void ECGDoc::CmTableViewOptions()
{
    TableViewOptions edited = settings.tableOptions;
    const bool ok = tableViewOptionsDialog ? tableViewOptionsDialog(*this, GetMainWindow(), edited)
                                           : TableViewOptionsDialog::Run(*this, GetMainWindow(), edited);
    if (!ok)
        return;
    // OK without a real change stops here, so the document is not marked dirty for nothing.
    if (!TableViewOptions::Differ(edited, settings.tableOptions))
        return;
    AttachToHost();
    dirty = true;
    settings.tableOptions = std::move(edited);
    // The table data object is made on first use. Touching it only while the Table View is
    // attached avoids creating it just to set the figures; the options themselves are already
    // stored in settings.
    if (AttachedView(TableViewKind) != nullptr) {
        GetTableViewData()->SetSignificantFigures(settings.tableOptions.significantFigures);
        RefreshTableView();
    }
}

void ECGDoc::OpenView(HostId viewTypeId)
{
    // The request carries one parameter, the type id of the view class. The seven view commands
    // differ only in that id.
    MessageRequest request;
    request.id = OpenViewMessage;
    request.params.count = 1;
    request.params.words[0] = static_cast<LONG_PTR>(viewTypeId);
    request.Send(MessageSender(), MessageSender().Target());
}

void ECGDoc::CmBeatClassifierView() { OpenView(GetViewTypeId<ClassifierViewGUID>()); }
void ECGDoc::CmAveragingView() { OpenView(GetViewTypeId<AveragingViewGUID>()); }
void ECGDoc::CmTableView() { OpenView(GetViewTypeId<TableViewGUID>()); }
void ECGDoc::CmQTRRPlot() { OpenView(GetViewTypeId<QTRRViewGUID>()); }
void ECGDoc::CmQTTimePlot() { OpenView(GetViewTypeId<QTViewGUID>()); }
void ECGDoc::CmRRTimePlot() { OpenView(GetViewTypeId<RRViewGUID>()); }
void ECGDoc::CmWaterfallPlot() { OpenView(GetViewTypeId<WaterfallViewGUID>()); }

// The pop-up's items are the four plots, ids 0 to 3; the platform has no menu objects to rebuild yet, so
// the host keeps the items it was registered with.
void ECGDoc::InitPlotsPopup(LONG_PTR menu)
{
    static const std::array<KVT::String, 4> texts = {ModuleText(2096), ModuleText(2112), ModuleText(2128),
                                                     ModuleText(2272)};
    const HMENU popup = reinterpret_cast<HMENU>(menu);
    // Deletes from the last position down, because removing an entry shifts the ones after it.
    // With three entries the positions go 2, 1, 0; an empty menu skips the loop, and so does the
    // -1 that GetMenuItemCount returns on failure.
    for (int position = GetMenuItemCount(popup) - 1; position >= 0; --position)
        DeleteMenu(popup, static_cast<UINT>(position), MF_BYPOSITION);
    // The array index becomes the menu id, and CmPlotsSubMenu switches on that number. Reordering
    // the texts means reordering its cases: index 3, the waterfall text, must stay case 3.
    for (size_t id = 0; id < texts.size(); ++id)
        AppendMenuW(popup, MF_STRING, id, texts[id].c_str());
}

void ECGDoc::CmPlotsSubMenu(LONG_PTR item)
{
    switch (item) {
    case 0:
        CmQTRRPlot();
        break;
    case 1:
        CmQTTimePlot();
        break;
    case 2:
        CmRRTimePlot();
        break;
    case 3:
        CmWaterfallPlot();
        break;
    default:
        break;
    }
}

void ECGDoc::CmShowBeatMarkers()
{
    const bool wasOn = showBeatMarkers;
    // The flag has to flip before the markers are touched: WriteBeatMarkers returns at once while
    // showBeatMarkers is false, so switching on would otherwise write nothing.
    showBeatMarkers = !showBeatMarkers;
    if (wasOn)
        RemoveBeatMarkers();
    else
        WriteBeatMarkers(0);
    NotifyAnalysisManager();
    AttachToHost();
    dirty = true;
}

void ECGDoc::CmClassifyAllGood()
{
    ClassifierLimits& limits = settings.limits;
    // Works as a toggle. Only when both flags are set does it switch off, which clears the flags
    // without asking; every other combination goes on to switch both on.
    if (limits.acceptAllActivityNoise && limits.acceptAllFormFactorRR) {
        limits.acceptAllActivityNoise = false;
        limits.acceptAllFormFactorRR = false;
        NotifyAnalysisManager();
    } else {
        // Asked before anything is changed, so a refusal leaves limits, classes and the dirty flag
        // untouched.
        if (!ConfirmDiscardEdits(nullptr))
            return;
        limits.acceptAllActivityNoise = true;
        limits.acceptAllFormFactorRR = true;
        // The order matters: the limits are fitted first, the beats are classed by them, the
        // averages are rebuilt from those classes, and only then do the views redraw.
        FitLimitsToRanges(true);
        Reclassify();
        Reaverage();
        RefreshViews();
        NotifyAnalysisManager();
    }
    AttachToHost();
    dirty = true;
}

void ECGDoc::CmAnalyzeWhileSampling()
{
    // The mode must not change in the middle of a block, since StepOnline and the clear command
    // depend on it while one is open. The enabler is stricter and disables the item for the whole
    // of sampling.
    if (onlineBlockOpen)
        return;
    onlineAnalysis = !onlineAnalysis;
    NotifyAnalysisManager();
    AttachToHost();
    dirty = true;
}

// Clears nothing itself; it sends message 0 of the document's own ids. CmAnalyzeChannel does the
// same with message 1.
void ECGDoc::CmClearAnalysis()
{
    MessageRequest request;
    request.id = GetHostId<ECGDocGUID, 0>();
    request.Send(MessageSender(), MessageSender().Target());
}

void ECGDoc::CmAnalyzeChannel()
{
    MessageRequest request;
    request.id = GetHostId<ECGDocGUID, 1>();
    request.Send(MessageSender(), MessageSender().Target());
}

LONG ECGDoc::OnClearAnalysisMessage()
{
    // Repeats the enabler's test because a message can arrive without the menu item having been
    // checked. The answer is 1 whether or not anything was cleared.
    if (!(onlineBlockOpen && onlineAnalysis) && !beatList_->IsEmpty())
        ClearAnalysisConfirmed();
    return 1;
}

void ECGDoc::ClearAnalysisConfirmed()
{
    if (!ConfirmDiscardEdits(nullptr))
        return;
    // The index refers to averages that are about to go, so it returns to 0 before the analysis is
    // cleared.
    currentAverage = 0;
    ClearAnalysis();
    NotifyAnalysisManager();
    AttachToHost();
    dirty = true;
}

LONG ECGDoc::OnAnalyzeMessage()
{
    // A request during sampling is dropped, not postponed, and still gets the answer 1.
    if (!sampling)
        AnalyzeConfirmed();
    return 1;
}

void ECGDoc::CmReselectAnalyzedData()
{
    // Without beats in the live list there is no analysed data to select, even if analysedRange
    // still holds values from a loaded record.
    if (beatList_->IsEmpty())
        return;
    IPlexaViewSelection* selection = ViewSelection();
    if (selection == nullptr)
        return;
    // Opens a new selection before Select adds the span from the first to the last analysed point,
    // which may lie in different blocks.
    selection->BeginSelection();
    selection->Select(0, analysedRange.firstPosition, analysedRange.firstBlock, analysedRange.lastPosition,
                      analysedRange.lastBlock);
    selection->ShowChannel(0, settings.channel, 32000.0, -32000.0);
}
