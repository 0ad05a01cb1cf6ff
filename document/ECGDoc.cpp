/*
 * Ties an ECG analysis to its host document: it builds the beat list, detector, class store and
 * analyser, registers the analyser and a data sink, and routes host events and menu commands to
 * handlers. A host link is kept only where registration succeeded, and UnregisterFromHost undoes
 * just those, from Detach or at the latest from the destructor. Views are held in one slot per
 * view kind, and updates reach them through these slots, so a view that has been detached is no
 * longer called.
 */
#include "document/ECGDoc.h"
#include "core/COMPtr.h"

#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"

#include <utility>

namespace {

// Command n of the document: (ECGDocGUID id << 16) + n.
template <HostId N>
HostId DocumentCommandId()
{
    return GetHostId<ECGDocGUID, N>();
}

// Notification n of the host's data events.
template <HostId N>
HostId DataEventId()
{
    // The set id fills the upper 16 bits and N the lower: with a set id of 0x12, event 13 becomes
    // 0x12000D. The static holds one value per N, worked out on the first call.
    static const HostId id = (GetHostDataEventSetId() << 16) | N;
    return id;
}

// Request n of the analysis manager.
template <HostId N>
HostId ManagerEventId()
{
    return GetHostId<HostEventSetGUID, N>();
}

// The interface iid of object with a reference for the caller; null when it has none.
} // namespace

// A command and its update handler are paired by using the same id on both lines. Some handlers
// serve several ids: CeViewCommand answers for most view commands, CeClearAnalysis for both 17 and
// 20, and VetoDataEdit for events 13 and 15, so a change to one of them reaches every id that
// names it.
HFW_BEGIN_EVENT_TABLE(ECGDoc, PlexaChildDocument)
    // Host notifications.
    HFW_ON_EVENT(DataEventId<0>, IgnoreNotification)
    HFW_ON_EVENT(DataEventId<4>, IgnoreNotification)
    HFW_ON_EVENT(DataEventId<13>, VetoDataEdit)
    HFW_ON_EVENT(DataEventId<14>, OnDataRemoved)
    HFW_ON_EVENT(DataEventId<19>, VetoChannelClear)
    HFW_ON_EVENT(DataEventId<20>, OnChannelCleared)
    HFW_ON_EVENT(DataEventId<15>, VetoDataEdit)
    HFW_ON_EVENT(DataEventId<16>, OnDataChanged)
    HFW_ON_EVENT(DataEventId<17>, VetoDataChange)
    HFW_ON_EVENT(DataEventId<18>, OnDataModified)
    HFW_ON_EVENT(DataEventId<6>, OnChannelChanged)
    HFW_ON_EVENT(DataEventId<27>, VetoCalculationChange)
    HFW_ON_EVENT(DataEventId<21>, IgnoreNotification)
    HFW_ON_EVENT(DataEventId<22>, OnCommentsReset)
    HFW_ON_EVENT(DataEventId<7>, OnRefreshNotification)
    HFW_ON_EVENT(0x80000000u, OnDocumentReady)
    HFW_ON_EVENT(ManagerEventId<7>, ReportAnalysedRange)
    HFW_ON_EVENT(ManagerEventId<5>, OnClearRequest)
    HFW_ON_EVENT(ManagerEventId<6>, OnAnalyseRequest)
    // The clicked comment is the sixth word.
    HFW_ON_EVENT_WORD(DataEventId<31>, 5, OnCommentClicked)
    HFW_ON_EVENT(DataEventId<11>, OnCommentsChanged)
    HFW_ON_EVENT(DataEventId<10>, OnCommentsChanged)
    // Commands.
    HFW_ON_COMMAND(DocumentCommandId<2>, CmSettings)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<2>, CeSettings)
    HFW_ON_COMMAND(DocumentCommandId<4>, CmBeatClassifierView)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<4>, CeViewCommand)
    HFW_ON_COMMAND(DocumentCommandId<5>, CmAveragingView)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<5>, CeViewCommand)
    HFW_ON_COMMAND(DocumentCommandId<6>, CmNothing)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<6>, CeViewCommand)
    HFW_ON_COMMAND(DocumentCommandId<24>, CmTableView)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<24>, CeViewCommand)
    HFW_ON_COMMAND(DocumentCommandId<7>, CmQTRRPlot)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<7>, CeViewCommand)
    HFW_ON_COMMAND(DocumentCommandId<8>, CmQTTimePlot)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<8>, CeViewCommand)
    HFW_ON_COMMAND(DocumentCommandId<9>, CmRRTimePlot)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<9>, CeViewCommand)
    HFW_ON_COMMAND(DocumentCommandId<10>, CmWaterfallPlot)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<10>, CeViewCommand)
    HFW_ON_COMMAND(DocumentCommandId<12>, CmSaveResultsAsText)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<12>, CeSaveResultsAsText)
    HFW_ON_COMMAND(DocumentCommandId<13>, CmTableViewOptions)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<13>, CeViewCommand)
    HFW_ON_COMMAND(DocumentCommandId<14>, CmShowBeatMarkers)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<14>, CeShowBeatMarkers)
    HFW_ON_COMMAND(DocumentCommandId<15>, CmClassifyAllGood)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<15>, CeClassifyAllGood)
    HFW_ON_COMMAND(DocumentCommandId<16>, CmAnalyzeWhileSampling)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<16>, CeAnalyzeWhileSampling)
    HFW_ON_COMMAND(DocumentCommandId<17>, CmClearAnalysis)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<17>, CeClearAnalysis)
    HFW_ON_COMMAND(DocumentCommandId<20>, CmReselectAnalyzedData)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<20>, CeClearAnalysis)
    HFW_ON_COMMAND(DocumentCommandId<18>, CmAnalyzeChannel)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<18>, CeAnalyzeChannel)
    HFW_ON_COMMAND(DocumentCommandId<19>, CmNothing)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<19>, CeViewCommand)
    HFW_ON_POPUP_MENU(DocumentCommandId<22>, InitPlotsPopup)
    HFW_ON_SUB_MENU(DocumentCommandId<22>, CmPlotsSubMenu)
    HFW_ON_COMMAND_UPDATE(DocumentCommandId<22>, CeViewCommand)
    // The document's own messages.
    HFW_ON_MESSAGE(DocumentCommandId<0>, MessageIdExact, OnClearAnalysisMessage)
    HFW_ON_MESSAGE(DocumentCommandId<1>, MessageIdExact, OnAnalyzeMessage)
HFW_END_EVENT_TABLE()

ECGDoc::ECGDoc(IUnknown* hostObject, ICustomDocClass* documentClass, ULONG flags)
    : PlexaChildDocument(hostObject, documentClass, flags), hostObject_(hostObject)
{
    settings.SetDefaults();
    beatList_ = std::make_unique<BeatList>();
    detector_ = std::make_unique<BeatDetector>(DataDocument());
    classStore_ = std::make_unique<BeatClassStore>(*this);
    // The analyser has to exist before RegisterWithHost, which passes it to the host as child
    // data.
    analyser_ = KVT::COMPtr<BeatAnalyser>(new BeatAnalyser(this));
    RegisterWithHost();
    views.fill(ViewSlot{});
}

ECGDoc::~ECGDoc()
{
    // Unregistering comes first, while the analyser and the sink are still whole, so the host is
    // not left with pointers into a document being destroyed. After an earlier Detach the links
    // are already empty.
    UnregisterFromHost();
    rangeComments.clear();
    traceBuffer_.clear();
}

// The registry id takes the upper 16 bits: with an id of 0x12, command 22 gives 0x120016. An n of
// 65536 or more would spill into the id part.
HostId ECGDoc::CommandId(HostId n) { return (GetRegistryId<ECGDocGUID>() << 16) + n; }

void ECGDoc::RegisterWithHost()
{
    IPlexaDataDocument* data = DataDocument();
    if (data == nullptr)
        return;
    // The container is remembered only if AddChildData succeeded, so a later unregister never
    // removes a child that was not added. The data service below follows the same rule, and either
    // link can exist without the other.
    if (auto container = KVT::QueryAs<IPlexaChannelContainer>(data, IID_IPlexaChannelContainer);
        container && SUCCEEDED(container->AddChildData(0, analyser_.Get())))
        childDataContainer_ = std::move(container);
    if (auto service = KVT::QueryAs<IOnlineDataService>(data, IID_IOnlineDataService);
        service && SUCCEEDED(service->RegisterSink(static_cast<IOnlineDataSink*>(this))))
        onlineDataService_ = std::move(service);
}

void ECGDoc::UnregisterFromHost() noexcept
{
    // The exchange empties the member before the call goes out, so a repeated or nested call finds
    // nothing left to undo, while the temporary keeps the service alive until UnregisterSink
    // returns.
    if (onlineDataService_)
        std::exchange(onlineDataService_, nullptr)->UnregisterSink(static_cast<IOnlineDataSink*>(this));
    if (childDataContainer_)
        std::exchange(childDataContainer_, nullptr)->RemoveChildData(0, analyser_.Get());
    // Channel calculations hold counted references to the analyser and can outlive this document,
    // so its pointer back must be cleared or they would follow a dangling one.
    if (analyser_)
        analyser_->SetDocument(nullptr);
}

STDMETHODIMP ECGDoc::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    // Each interface is a separate base with its own table of methods, so the cast has to name the
    // one asked for. Other ids go to the base class, which does its own counting; the AddRef below
    // is for these two only.
    if (iid == IID_IECGDocInterface)
        *out = static_cast<IECGDocInterface*>(this);
    else if (iid == IID_IOnlineDataSink)
        *out = static_cast<IOnlineDataSink*>(this);
    else
        return PlexaChildDocument::QueryInterface(iid, out);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ECGDoc::AddRef() { return PlexaChildDocument::AddRef(); }

STDMETHODIMP_(ULONG) ECGDoc::Release() { return PlexaChildDocument::Release(); }

STDMETHODIMP ECGDoc::Detach()
{
    // The document's own host links are taken down before the base class detaches.
    UnregisterFromHost();
    ReleaseManager();
    return PlexaChildDocument::Detach();
}

STDMETHODIMP ECGDoc::GetPersistObject(LONG kind, LONG format, LONG* value, IUnknown** object)
{
    // The value is zeroed even when the call then fails for a null object pointer. Any pair other
    // than kind 0 with format 2 answers S_FALSE and a null object.
    if (value != nullptr)
        *value = 0;
    if (object == nullptr)
        return E_POINTER;
    if (kind == 0 && format == 2) {
        *object = static_cast<IPersistStreamInit*>(&persist_);
        return S_OK;
    }
    *object = nullptr;
    return S_FALSE;
}

STDMETHODIMP ECGDoc::HookMessage(IMessage*) { return S_OK; }

// --- Views ---

ViewKind ECGDoc::ViewSlotOf(const ECGViewLink* view)
{
    if (view == nullptr)
        return NoViewKind;
    // QTRRViewKind is not among the cases and so yields NoViewKind here; SlotForAttach adds it for
    // attaching and detaching.
    switch (const ViewKind kind = view->GetViewKind()) {
    case ClassifierViewKind:
    case AveragingViewKind:
    case QTViewKind:
    case RRViewKind:
    case WaterfallViewKind:
    case TableViewKind:
        return kind;
    default:
        return NoViewKind;
    }
}

namespace {

ViewKind SlotForAttach(const ECGViewLink* view)
{
    // The view is used without a null test, so callers must check it first, as AttachView and
    // DetachView do.
    return view->GetViewKind() == QTRRViewKind ? QTRRViewKind : ECGDoc::ViewSlotOf(view);
}

} // namespace

LONG ECGDoc::AttachView(ECGViewLink* view)
{
    if (view == nullptr)
        return 0;
    const ViewKind kind = SlotForAttach(view);
    if (kind == NoViewKind)
        return -1;
    // A newer view of the same kind simply takes over the slot. It is stored before the updates
    // below, so code that looks it up through AttachedView already finds it.
    ViewSlot& slot = views[static_cast<size_t>(kind)];
    slot.attached = true;
    slot.view = view;
    if (kind == AveragingViewKind) {
        UpdateAveragingTitle();
        UpdateAveragingAxes();
    } else if (kind == ClassifierViewKind) {
        UpdateClassifierView();
    }
    // The result is the view's own update result; 0 also stands for a null view and -1 for a kind
    // without a slot.
    return view->UpdateFromDocument();
}

void ECGDoc::DetachView(ECGViewLink* view)
{
    if (view == nullptr)
        return;
    // The slot is worked out again from the view, so a view must report the same kind here as when
    // it was attached.
    const ViewKind kind = SlotForAttach(view);
    if (kind == NoViewKind)
        return;
    ViewSlot& slot = views[static_cast<size_t>(kind)];
    // A view that was replaced in its slot leaves the newer one attached.
    if (slot.view != view)
        return;
    slot.attached = false;
    slot.view = nullptr;
}

ECGViewLink* ECGDoc::AttachedView(ViewKind kind) const
{
    // The range test must come before the cast, since a kind of -1 would turn into a huge index.
    if (kind < 0 || kind >= ViewKindCount)
        return nullptr;
    const ViewSlot& slot = views[static_cast<size_t>(kind)];
    return slot.attached ? slot.view : nullptr;
}

void ECGDoc::UpdateView(ViewKind kind)
{
    if (ECGViewLink* view = AttachedView(kind))
        view->UpdateFromDocument();
}

void ECGDoc::RefreshViews()
{
    for (const ViewSlot& slot : views) {
        if (!slot.attached || slot.view == nullptr)
            continue;
        // Each view is marked for repainting and then brought up to date; the channel calculations
        // follow once after the loop, even when no view is attached.
        slot.view->Invalidate(true);
        slot.view->UpdateFromDocument();
    }
    RefreshChannelCalculations();
}

void ECGDoc::RefreshTableView() { UpdateView(TableViewKind); }

// --- Host links ---

void ECGDoc::AttachToHost()
{
    // Registers at most once, and not at all once settingsLoaded is set. A failed attempt leaves
    // attachedToHost clear, so a later call can try again.
    if (attachedToHost || settingsLoaded)
        return;
    auto container = KVT::QueryAs<IHostObjectContainer>(InnerDocument(), IID_IHostObjectContainer);
    if (!container)
        return;
    BSTR name = nullptr;
    // The outer host object is registered when there is one, otherwise this document. The cast
    // names one interface because the class reaches IUnknown through several bases.
    IUnknown* object = hostObject_ != nullptr ? hostObject_ : static_cast<ICustomDocument2*>(this);
    if (SUCCEEDED(container->RegisterHostObject(object, &name)))
        attachedToHost = true;
    // The name is not used but belongs to this function, so it is freed on success and failure
    // alike; SysFreeString accepts null.
    SysFreeString(name);
}

HWND ECGDoc::GetMainWindow()
{
    // Stays null when there is no host application, so callers must accept a null window.
    HWND window = nullptr;
    if (IHostApplication* application = GetHostApplication())
        application->GetMainWindow(&window);
    return window;
}
