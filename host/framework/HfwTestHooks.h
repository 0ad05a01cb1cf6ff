// Test-only exports of Hfw.dll, looked up with GetProcAddress on the loaded library.
//
// They let the tests of the framework's clients see and disturb the id registry's GUID lookups
// (IIdRegistry::GetGuidId) and see what the framework holds.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

// ULONG HfwTestGetIdCallCount(const GUID* guid): GetGuidId calls for guid since the last reset; all
// calls when guid is null.
inline constexpr char HfwTestGetIdCallCountName[] = "HfwTestGetIdCallCount";
using HfwTestGetIdCallCountProc = ULONG (*)(const GUID* guid);

// void HfwTestResetIdCallCounts(): sets the counts to 0 (the ids handed out stay).
inline constexpr char HfwTestResetIdCallCountsName[] = "HfwTestResetIdCallCounts";
using HfwTestResetIdCallCountsProc = void (*)();

// void HfwTestFailNextGetId(HRESULT failure): the next GetGuidId call answers failure with id 0 and hands
// out nothing. It is counted like any other call.
inline constexpr char HfwTestFailNextGetIdName[] = "HfwTestFailNextGetId";
using HfwTestFailNextGetIdProc = void (*)(HRESULT failure);

// void HfwTestThrowNextGetId(): the next GetGuidId call throws std::runtime_error. It is counted.
inline constexpr char HfwTestThrowNextGetIdName[] = "HfwTestThrowNextGetId";
using HfwTestThrowNextGetIdProc = void (*)();

// ULONG HfwTestRegistrationCount(): class objects registered through IClassRegistry and still held.
inline constexpr char HfwTestRegistrationCountName[] = "HfwTestRegistrationCount";
using HfwTestRegistrationCountProc = ULONG (*)();

// ULONG HfwTestReferenceCount(): references to the framework class object (each process registration
// holds one).
inline constexpr char HfwTestReferenceCountName[] = "HfwTestReferenceCount";
using HfwTestReferenceCountProc = ULONG (*)();

// ULONG HfwTestTrackedEventCount(): events recorded by the object tracker (IObjectTracker).
inline constexpr char HfwTestTrackedEventCountName[] = "HfwTestTrackedEventCount";
using HfwTestTrackedEventCountProc = ULONG (*)();

// HRESULT HfwTestTrackedEvent(ULONG index, HostId* eventId, const void** object, BSTR* name): the record
// at index (in order of arrival); name is a new BSTR (null for no name) that the caller frees.
// E_INVALIDARG for an index past the end.
inline constexpr char HfwTestTrackedEventName[] = "HfwTestTrackedEvent";
using HfwTestTrackedEventProc = HRESULT (*)(ULONG index, uint32_t* eventId, const void** object, BSTR* name);

// ULONG HfwTestTrackedLiveCount(): tracked objects made and not yet destroyed.
inline constexpr char HfwTestTrackedLiveCountName[] = "HfwTestTrackedLiveCount";
using HfwTestTrackedLiveCountProc = ULONG (*)();

// ULONG HfwTestObserverCount(void* subject): attachments held by the subject registry for the ISubject.
inline constexpr char HfwTestObserverCountName[] = "HfwTestObserverCount";
using HfwTestObserverCountProc = ULONG (*)(void* subject);

// The framework's document, class, view and command services record their calls (see the services'
// headers); the records are forgotten when the framework's last reference goes.

// ULONG HfwTestServiceCallCount(uint32_t serviceId): calls recorded by the service filed under serviceId
// (HostServiceId::Document, DocumentClass, ViewClass, CommandItemFactory, View; CopyHost: BeforeCopy
// calls); 0 for any other id.
inline constexpr char HfwTestServiceCallCountName[] = "HfwTestServiceCallCount";
using HfwTestServiceCallCountProc = ULONG (*)(uint32_t serviceId);

// HRESULT HfwTestDocumentServiceCall(ULONG index, const void** documentClass, const void** hostObject,
// const void** document, ULONG* flags, const void** inner): a CreateInnerDocument call and the inner
// object it answered. E_INVALIDARG past the end. Outs may be null.
inline constexpr char HfwTestDocumentServiceCallName[] = "HfwTestDocumentServiceCall";
using HfwTestDocumentServiceCallProc = HRESULT (*)(ULONG index, const void** documentClass, const void** hostObject,
                                                   const void** document, ULONG* flags, const void** inner);

// HRESULT HfwTestDocumentClassServiceCall(ULONG index, const void** outer, LONG* innerFlag,
// const void** inner): a CreateInnerClass call and its answer.
inline constexpr char HfwTestDocumentClassServiceCallName[] = "HfwTestDocumentClassServiceCall";
using HfwTestDocumentClassServiceCallProc = HRESULT (*)(ULONG index, const void** outer, LONG* innerFlag,
                                                        const void** inner);

// HRESULT HfwTestViewServiceCall(ULONG index, GUID* classGuid, const void** handler,
// const void** classObject, const void** owner): a GetCommandOwner call and the owner it answered.
inline constexpr char HfwTestViewServiceCallName[] = "HfwTestViewServiceCall";
using HfwTestViewServiceCallProc = HRESULT (*)(ULONG index, GUID* classGuid, const void** handler,
                                               const void** classObject, const void** owner);

// HRESULT HfwTestCommandItemCall(ULONG index, BSTR* call): the command-item factory call at index as
// text, "slot(arguments)" (CommandItemFactory.h); a new BSTR that the caller frees.
inline constexpr char HfwTestCommandItemCallName[] = "HfwTestCommandItemCall";
using HfwTestCommandItemCallProc = HRESULT (*)(ULONG index, BSTR* call);

// HRESULT HfwTestCommandItemLastError(BSTR* problem): the call and problem of the last call the factory
// refused, null when none.
inline constexpr char HfwTestCommandItemLastErrorName[] = "HfwTestCommandItemLastError";
using HfwTestCommandItemLastErrorProc = HRESULT (*)(BSTR* problem);

// HRESULT HfwMenuText(BSTR* text): the menu built through the command-item factory (MenuModel::Text),
// null when empty. Also used by the cardivue program to print the menu.
inline constexpr char HfwMenuTextName[] = "HfwMenuText";
using HfwMenuTextProc = HRESULT (*)(BSTR* text);

// --- progress service (ProgressService.h) ---

// HRESULT HfwTestProgressLog(BSTR* text): the indicators' log, one line per call ending in "\n"; null
// when empty. The log is forgotten with the framework's last reference.
inline constexpr char HfwTestProgressLogName[] = "HfwTestProgressLog";
using HfwTestProgressLogProc = HRESULT (*)(BSTR* text);

// void HfwTestCancelProgressAt(ULONG call): the call-th SetPercent from now on (1: the next) answers
// S_FALSE (cancel); 0 takes that back.
inline constexpr char HfwTestCancelProgressAtName[] = "HfwTestCancelProgressAt";
using HfwTestCancelProgressAtProc = void (*)(ULONG call);

// --- analysis manager (HostAnalysisManager.h) and host objects of documents (InnerDocument.h) ---

// HRESULT HfwTestAnalysisManagerText(IUnknown* manager, BSTR* text): the record of the manager (the
// IAnalysisManager a document's service container handed out). E_INVALIDARG for anything else.
inline constexpr char HfwTestAnalysisManagerTextName[] = "HfwTestAnalysisManagerText";
using HfwTestAnalysisManagerTextProc = HRESULT (*)(IUnknown* manager, BSTR* text);

// HRESULT HfwTestSetClientInUse(IUnknown* manager, LONG clientId, BOOL inUse): what IsClientInUse
// answers for the client from now on (true until set).
inline constexpr char HfwTestSetClientInUseName[] = "HfwTestSetClientInUse";
using HfwTestSetClientInUseProc = HRESULT (*)(IUnknown* manager, LONG clientId, BOOL inUse);

// HRESULT HfwTestAnalysisRequest(IUnknown* manager, uint32_t n, const LONG_PTR* words, ULONG count):
// raises the manager's request n (5 clear, 6 analyse, 7 report the range) with the payload words to its
// document. E_ABORT when an observer refused (threw).
inline constexpr char HfwTestAnalysisRequestName[] = "HfwTestAnalysisRequest";
using HfwTestAnalysisRequestProc = HRESULT (*)(IUnknown* manager, uint32_t n, const LONG_PTR* words, ULONG count);

// HRESULT HfwTestHostObject(IUnknown* document, ULONG index, const void** object, BSTR* name): the host
// object registered at index with the inner document (its IHostDocument or own IUnknown) and its name.
// E_INVALIDARG past the end or for an unknown document.
inline constexpr char HfwTestHostObjectName[] = "HfwTestHostObject";
using HfwTestHostObjectProc = HRESULT (*)(IUnknown* document, ULONG index, const void** object, BSTR* name);

// --- menu commands by path (MenuCommands.h); also used by the cardivue program ---

// HRESULT HfwFindMenuCommand(LPCOLESTR path, uint32_t* id, BSTR* problem): the command id of the menu
// item at path ("Cardivue|A&nalyze Channel"). E_INVALIDARG with the problem for an unknown path, a pop-up
// or an item of no command owner.
inline constexpr char HfwFindMenuCommandName[] = "HfwFindMenuCommand";
using HfwFindMenuCommandProc = HRESULT (*)(LPCOLESTR path, uint32_t* id, BSTR* problem);

// HRESULT HfwRunMenuCommand(LPCOLESTR path, IUnknown* target, BSTR* state, BSTR* problem): runs the
// command at path on target's IHFWCommandHandler (a document), or on its class's command owner when
// target is null: Update with a host ICommandUI, then Execute when enabled. state is what the update
// left ("enabled 1 check 0 text "...""). S_OK when executed; a failure with the problem for an unknown
// path, a disabled command (E_ACCESSDENIED) or one nobody handled.
inline constexpr char HfwRunMenuCommandName[] = "HfwRunMenuCommand";
using HfwRunMenuCommandProc = HRESULT (*)(LPCOLESTR path, IUnknown* target, BSTR* state, BSTR* problem);

// HRESULT HfwUpdateMenuCommand(LPCOLESTR path, IUnknown* target, BSTR* state, BSTR* problem): as
// HfwRunMenuCommand, but only the update runs: state is what a menu shows before the user chooses.
inline constexpr char HfwUpdateMenuCommandName[] = "HfwUpdateMenuCommand";
using HfwUpdateMenuCommandProc = HfwRunMenuCommandProc;

// The axis scales (host class set + 9): every call on the factory and its scales, one line each (see
// AxisScale.h).
// HRESULT HfwTestAxisScaleLog(BSTR* text): the lines since the last clear, each ended by "\n"; a new BSTR
// (null when empty) that the caller frees.
inline constexpr char HfwTestAxisScaleLogName[] = "HfwTestAxisScaleLog";
using HfwTestAxisScaleLogProc = HRESULT (*)(BSTR* text);

// void HfwTestClearAxisScaleLog(): forgets the lines.
inline constexpr char HfwTestClearAxisScaleLogName[] = "HfwTestClearAxisScaleLog";
using HfwTestClearAxisScaleLogProc = void (*)();

// ULONG HfwTestLiveAxisScaleCount(): scales and saved states not yet released.
inline constexpr char HfwTestLiveAxisScaleCountName[] = "HfwTestLiveAxisScaleCount";
using HfwTestLiveAxisScaleCountProc = ULONG (*)();

// void HfwTestWithholdAxisScaleFactory(BOOL withhold): while TRUE the factory's id finds nothing.
inline constexpr char HfwTestWithholdAxisScaleFactoryName[] = "HfwTestWithholdAxisScaleFactory";
using HfwTestWithholdAxisScaleFactoryProc = void (*)(BOOL withhold);

// --- module views (ViewHost.h); also used by the cardivue program ---

// ULONG HfwViewCount(): the views open now, oldest first.
inline constexpr char HfwViewCountName[] = "HfwViewCount";
using HfwViewCountProc = ULONG (*)();

// HRESULT HfwView(ULONG index, HWND* frame, IUnknown** view, uint32_t* viewType): the frame window, the
// document view (IDocView2, no reference) and the view type id of the open view at index. Outs may be
// null. E_INVALIDARG past the end.
inline constexpr char HfwViewName[] = "HfwView";
using HfwViewProc = HRESULT (*)(ULONG index, HWND* frame, IUnknown** view, uint32_t* viewType);

// void HfwSetViewFrameClientSize(LONG width, LONG height): the views opened from now on open in a frame whose
// client area (the view's window) is width x height; 0 x 0: the default frame.
inline constexpr char HfwSetViewFrameClientSizeName[] = "HfwSetViewFrameClientSize";
using HfwSetViewFrameClientSizeProc = void (*)(LONG width, LONG height);

// HRESULT HfwCloseView(ULONG index): closes the view at index as the user would (QueryClose, Close,
// Release); S_FALSE when it stays open, E_INVALIDARG past the end.
inline constexpr char HfwCloseViewName[] = "HfwCloseView";
using HfwCloseViewProc = HRESULT (*)(ULONG index);

// void HfwCloseAllViews(): closes and releases every open view without asking (the end of a session).
inline constexpr char HfwCloseAllViewsName[] = "HfwCloseAllViews";
using HfwCloseAllViewsProc = void (*)();

// HRESULT HfwSetViewRefusals(ULONG index, BOOL veto, HRESULT frameClose): from now on the view's host
// object vetoes closing (veto) and its frame answers frameClose to Close (S_OK closes).
inline constexpr char HfwSetViewRefusalsName[] = "HfwSetViewRefusals";
using HfwSetViewRefusalsProc = HRESULT (*)(ULONG index, BOOL veto, HRESULT frameClose);

// HRESULT HfwViewHostCounts(ULONG index, ULONG* closed, ULONG* activated): how often the view's host
// object heard that the view closed and was activated.
inline constexpr char HfwViewHostCountsName[] = "HfwViewHostCounts";
using HfwViewHostCountsProc = HRESULT (*)(ULONG index, ULONG* closed, ULONG* activated);

// HRESULT HfwViewClassCounts(IUnknown* viewClass, ULONG* initialised, ULONG* activated): what the
// inner object of a module view class heard. E_INVALIDARG for anything else.
inline constexpr char HfwViewClassCountsName[] = "HfwViewClassCounts";
using HfwViewClassCountsProc = HRESULT (*)(IUnknown* viewClass, ULONG* initialised, ULONG* activated);

// HRESULT HfwSetDocumentTitle(IUnknown* document, LPCOLESTR title): the title a module document's inner
// document answers (IHostDocumentTitle) when its host object has none. E_INVALIDARG for anything but a
// module document with an inner document.
inline constexpr char HfwSetDocumentTitleName[] = "HfwSetDocumentTitle";
using HfwSetDocumentTitleProc = HRESULT (*)(IUnknown* document, LPCOLESTR title);

// --- property keys and channel display properties (PropertyKeys.h) ---

// HRESULT HfwCreateChannelDisplayProperties(LONG channel, IUnknown** properties): a new display property
// object of channel with the host's defaults (IHostPropertyObject, one reference for the caller).
inline constexpr char HfwCreateChannelDisplayPropertiesName[] = "HfwCreateChannelDisplayProperties";
using HfwCreateChannelDisplayPropertiesProc = HRESULT (*)(LONG channel, IUnknown** properties);

// HRESULT HfwSetChannelDisplayProperty(IUnknown* properties, uint32_t propertyId, LONG value): sets one
// property of an object made by HfwCreateChannelDisplayProperties (E_INVALIDARG for any other object).
inline constexpr char HfwSetChannelDisplayPropertyName[] = "HfwSetChannelDisplayProperty";
using HfwSetChannelDisplayPropertyProc = HRESULT (*)(IUnknown* properties, uint32_t propertyId, LONG value);
