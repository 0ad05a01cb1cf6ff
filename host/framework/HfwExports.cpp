// The exports of Hfw.dll: the library entry, the class-object entry and the test hooks.
#include "host/framework/AxisScale.h"
#include "host/framework/CommandItemFactory.h"
#include "host/framework/DocumentClassService.h"
#include "host/framework/DocumentService.h"
#include "host/framework/FrameworkObject.h"
#include "host/framework/FrameworkServices.h"
#include "host/framework/CopyHostService.h"
#include "host/framework/HfwTestHooks.h"
#include "host/framework/HostAnalysisManager.h"
#include "host/framework/InnerDocument.h"
#include "host/framework/InnerViewClass.h"
#include "host/framework/MenuCommands.h"
#include "host/framework/ProgressService.h"
#include "host/framework/PropertyKeys.h"
#include "host/framework/ViewClassService.h"
#include "host/framework/ViewHost.h"
#include "host/framework/ViewService.h"
#include "platform/hostsdk/Guids.h"
#include "platform/win32/Library.h"

#include <exception>
#include <string>
#include <vector>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // Registry ids hold for the whole run of the host, and modules keep them in statics: the library
        // stays loaded once loaded, so a later load finds the same registry.
        HMODULE self = nullptr;
        // FROM_ADDRESS makes the second argument an address inside the module instead of a name,
        // so the library finds itself whatever its file is called. PIN keeps it loaded until the
        // process ends, however many FreeLibrary calls follow.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&DllMain), &self);
    }
    return TRUE;
}

// The framework class object for CLSID_HFWFrameWork, asked for iid.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_HFWFrameWork)
        return CLASS_E_CLASSNOTAVAILABLE;
    // No separate factory stands in between: the reference taken here counts on the shared object
    // itself, and releasing the last one leads to OnFinalRelease.
    return FrameworkObject::Instance().QueryInterface(iid, out);
}

extern "C" ULONG HfwTestGetIdCallCount(const GUID* guid)
{
    const IdLookupProbe& probe = FrameworkObject::Instance().Probe();
    // Null asks for the total over all GUIDs. A GUID that was not looked up since the last reset
    // gives 0, and find, unlike the index operator, adds no entry for it.
    if (guid == nullptr)
        return probe.total;
    const auto it = probe.perGuid.find(*guid);
    return it == probe.perGuid.end() ? 0 : it->second;
}

extern "C" void HfwTestResetIdCallCounts()
{
    IdLookupProbe& probe = FrameworkObject::Instance().Probe();
    // Only the counts go; a fault that is armed but not yet used stays armed.
    probe.total = 0;
    probe.perGuid.clear();
}

extern "C" void HfwTestFailNextGetId(HRESULT failure)
{
    // Faults do not queue: a second call before the next lookup replaces the first. The code is
    // returned as it is, together with id 0, so a success code would look like a lookup that
    // worked but gave 0.
    IdLookupProbe& probe = FrameworkObject::Instance().Probe();
    probe.nextFault = IdLookupProbe::Fault::Fail;
    probe.failure = failure;
}

// Replaces a pending failure code fault, since both share nextFault. GetGuidId then throws once,
// out of a method that otherwise reports by HRESULT.
extern "C" void HfwTestThrowNextGetId() { FrameworkObject::Instance().Probe().nextFault = IdLookupProbe::Fault::Throw; }

extern "C" ULONG HfwTestRegistrationCount()
{
    return static_cast<ULONG>(FrameworkObject::Instance().Classes().RegistrationCount());
}

extern "C" ULONG HfwTestReferenceCount() { return FrameworkObject::Instance().RefCount(); }

extern "C" ULONG HfwTestTrackedEventCount()
{
    return static_cast<ULONG>(FrameworkObject::Instance().Tracker().Events().size());
}

extern "C" HRESULT HfwTestTrackedEvent(ULONG index, uint32_t* eventId, const void** object, BSTR* name)
{
    // Reads the tracker's list in place, so an index is good only until the tracker is cleared,
    // which happens at the framework's last release.
    const auto& events = FrameworkObject::Instance().Tracker().Events();
    if (index >= events.size())
        return E_INVALIDARG;
    const TrackedEvent& e = events[index];
    if (eventId != nullptr)
        *eventId = e.eventId;
    // The address is given without AddRef, so the caller can compare it but must not release it.
    if (object != nullptr)
        *object = e.object;
    // An empty name gives null, which BSTR users read as the empty string. Otherwise the caller
    // owns the copy and frees it with SysFreeString.
    if (name != nullptr)
        *name = e.name.empty() ? nullptr : SysAllocStringLen(e.name.data(), static_cast<UINT>(e.name.size()));
    return S_OK;
}

extern "C" ULONG HfwTestTrackedLiveCount()
{
    return static_cast<ULONG>(FrameworkObject::Instance().Tracker().LiveCount());
}

extern "C" ULONG HfwTestObserverCount(void* subject)
{
    // A cast from void* adjusts nothing, so the caller must pass the address of the object's
    // ISubject interface, not that of another of its bases.
    return static_cast<ULONG>(FrameworkObject::Instance().Subjects().ObserverCount(static_cast<ISubject*>(subject)));
}

namespace {

// Null stands for the empty string, as is usual for BSTRs. The length is passed along, so text
// after an embedded null character is kept. Whoever receives the string frees it.
BSTR CopyBstr(const std::wstring& text)
{
    return text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Makes an output optional. T is deduced from both arguments, so their types must agree exactly or
// the caller must name T, as in Put<uint32_t>(id, 0), where the plain 0 would otherwise be an int.
template <class T>
void Put(T* out, T value)
{
    if (out != nullptr)
        *out = value;
}

} // namespace

extern "C" ULONG HfwTestServiceCallCount(uint32_t serviceId)
{
    const FrameworkServiceSet& s = FrameworkServices();
    // Unlike the hooks that read a single call, this one does not make the framework object:
    // before it exists there are no services, and so no calls to count.
    if (s.document == nullptr)
        return 0;
    switch (serviceId) {
    case HostServiceId::Document:
        return static_cast<ULONG>(s.document->Calls().size());
    case HostServiceId::DocumentClass:
        return static_cast<ULONG>(s.documentClass->Calls().size());
    case HostServiceId::ViewClass:
        return static_cast<ULONG>(s.viewClass->Calls().size());
    case HostServiceId::CommandItemFactory:
        return static_cast<ULONG>(s.commandItems->Calls().size());
    case HostServiceId::View:
        return static_cast<ULONG>(s.view->Calls().size());
    case HostServiceId::CopyHost:
        // This service hands back a plain count, where the others hand back a list whose length is
        // the count.
        return s.copy->Calls();
    default:
        return 0;
    }
}

extern "C" HRESULT HfwTestDocumentServiceCall(ULONG index, const void** documentClass, const void** hostObject,
                                              const void** document, ULONG* flags, const void** inner)
{
    // Called for its effect: the first Instance call creates the services, without which the
    // document pointer below would still be null. Other hooks that read a service start the same
    // way.
    FrameworkObject::Instance();
    const auto& calls = FrameworkServices().document->Calls();
    // Valid indexes run from 0 to one below what HfwTestServiceCallCount gives for the Document
    // id. With three recorded calls, 2 is the last and 3 is refused.
    if (index >= calls.size())
        return E_INVALIDARG;
    const DocumentServiceCall& c = calls[index];
    Put(documentClass, c.documentClass);
    Put(hostObject, c.hostObject);
    Put(document, c.document);
    Put(flags, c.flags);
    Put(inner, c.inner);
    return S_OK;
}

extern "C" HRESULT HfwTestDocumentClassServiceCall(ULONG index, const void** outer, LONG* innerFlag,
                                                   const void** inner)
{
    FrameworkObject::Instance();
    const auto& calls = FrameworkServices().documentClass->Calls();
    if (index >= calls.size())
        return E_INVALIDARG;
    // Each output may be null on its own, so a test can ask for just the one value it checks. On a
    // bad index none of them is written.
    const DocumentClassServiceCall& c = calls[index];
    Put(outer, c.outer);
    Put(innerFlag, c.innerFlag);
    Put(inner, c.inner);
    return S_OK;
}

extern "C" HRESULT HfwTestViewServiceCall(ULONG index, GUID* classGuid, const void** handler,
                                          const void** classObject, const void** owner)
{
    FrameworkObject::Instance();
    const auto& calls = FrameworkServices().view->Calls();
    if (index >= calls.size())
        return E_INVALIDARG;
    const ViewServiceCall& c = calls[index];
    // The GUID is copied into the caller's variable, while the three values after it are bare
    // addresses without a reference.
    Put(classGuid, c.classGuid);
    Put(handler, c.handler);
    Put(classObject, c.classObject);
    Put(owner, c.owner);
    return S_OK;
}

extern "C" HRESULT HfwTestCommandItemCall(ULONG index, BSTR* call)
{
    if (call == nullptr)
        return E_POINTER;
    *call = nullptr;
    // The output is already null at this point, so a refused index leaves no stale string for the
    // caller to free.
    FrameworkObject::Instance();
    const auto& calls = FrameworkServices().commandItems->Calls();
    if (index >= calls.size())
        return E_INVALIDARG;
    *call = CopyBstr(calls[index]);
    return S_OK;
}

extern "C" HRESULT HfwTestCommandItemLastError(BSTR* problem)
{
    if (problem == nullptr)
        return E_POINTER;
    // An empty error text comes back as null with S_OK; the return code says nothing about whether
    // the factory met a problem, only the text does.
    FrameworkObject::Instance();
    *problem = CopyBstr(FrameworkServices().commandItems->LastError());
    return S_OK;
}

extern "C" HRESULT HfwMenuText(BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    // The text shows the menu as it stands at this moment. The factory is cleared when the
    // framework loses its last reference, so it must be read before that.
    FrameworkObject::Instance();
    *text = CopyBstr(FrameworkServices().commandItems->Menu().Text());
    return S_OK;
}

// --- axis scales ---

extern "C" HRESULT HfwTestAxisScaleLog(BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    // Every line ends in a newline, the last one too. The lines are widened char by char, which is
    // right only for ASCII, so what goes into the log has to stay ASCII.
    std::wstring joined;
    for (const std::string& line : AxisScaleCalls())
        joined += std::wstring(line.begin(), line.end()) + L"\n";
    *text = CopyBstr(joined);
    return S_OK;
}

extern "C" void HfwTestClearAxisScaleLog() { AxisScaleCalls().clear(); }

extern "C" ULONG HfwTestLiveAxisScaleCount() { return LiveAxisScaleCount(); }

// Works on the next GetObject call for the factory's id; a client that already holds the factory
// keeps it. The switch outlives the framework's last release, so a test has to turn it off itself.
extern "C" void HfwTestWithholdAxisScaleFactory(BOOL withhold) { WithholdAxisScaleFactory(withhold != FALSE); }

// --- progress service ---

extern "C" HRESULT HfwTestProgressLog(BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    FrameworkObject::Instance();
    // These lines are wide already and need no conversion, but they are joined like the axis-scale
    // log, with a newline after each.
    std::wstring joined;
    for (const auto& line : FrameworkServices().progress->Log())
        joined += line + L"\n";
    *text = CopyBstr(joined);
    return S_OK;
}

extern "C" void HfwTestCancelProgressAt(ULONG call)
{
    FrameworkObject::Instance();
    // Clearing the service records sets this back to 0, so it must be set again after the
    // framework's last release.
    FrameworkServices().progress->CancelAt(call);
}

// --- analysis manager and host objects of documents ---

extern "C" HRESULT HfwTestAnalysisManagerText(IUnknown* manager, BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    // The pointer is borrowed: nothing here releases it, and the caller's reference to manager has
    // to last through the call.
    HostAnalysisManager* found = HostAnalysisManager::FromInterface(manager);
    if (found == nullptr)
        return E_INVALIDARG;
    *text = CopyBstr(found->Text());
    return S_OK;
}

extern "C" HRESULT HfwTestSetClientInUse(IUnknown* manager, LONG clientId, BOOL inUse)
{
    HostAnalysisManager* found = HostAnalysisManager::FromInterface(manager);
    return found != nullptr ? found->SetClientInUse(clientId, inUse != FALSE) : E_INVALIDARG;
}

extern "C" HRESULT HfwTestAnalysisRequest(IUnknown* manager, uint32_t n, const LONG_PTR* words, ULONG count)
{
    HostAnalysisManager* found = HostAnalysisManager::FromInterface(manager);
    // words may be null only when count is 0; the range from null to null + 0 is then an empty
    // vector.
    if (found == nullptr || (count > 0 && words == nullptr))
        return E_INVALIDARG;
    // Building the vector is inside the try as well, so neither a failed allocation nor an
    // observer's std::exception leaves the C interface. A failure code that Request returns
    // normally is passed on unchanged.
    try {
        return found->Request(n, std::vector<LONG_PTR>(words, words + count));
    } catch (const std::exception&) {
        return E_ABORT; // an observer refused
    }
}

extern "C" HRESULT HfwTestHostObject(IUnknown* document, ULONG index, const void** object, BSTR* name)
{
    InnerDocument* inner = InnerDocument::FromInterface(document);
    // The index test also covers a document without host objects: its size is 0, so even index 0
    // is refused.
    if (inner == nullptr || index >= inner->HostObjects().size())
        return E_INVALIDARG;
    const auto& entry = inner->HostObjects()[index];
    Put(object, entry.object);
    if (name != nullptr)
        *name = CopyBstr(entry.name);
    return S_OK;
}

// --- menu commands by path ---

extern "C" HRESULT HfwFindMenuCommand(LPCOLESTR path, uint32_t* id, BSTR* problem)
{
    // Outputs are set before the first check, so a caller who ignores the result reads id 0 and no
    // text rather than leftovers.
    Put<uint32_t>(id, 0);
    if (problem != nullptr)
        *problem = nullptr;
    if (path == nullptr)
        return E_POINTER;
    // Must come before FrameworkServices() is used, because making the framework object fills in
    // the command item pointer.
    FrameworkObject& framework = FrameworkObject::Instance();
    std::wstring why;
    const auto found = MenuCommands::Find(FrameworkServices().commandItems->Menu(), framework.Ids(), path, why);
    if (!found) {
        if (problem != nullptr)
            *problem = CopyBstr(why);
        return E_INVALIDARG;
    }
    Put<uint32_t>(id, *found);
    return S_OK;
}

namespace {

// The command at path on target (or its class's command owner): updated, and executed too when execute.
HRESULT MenuCommandAt(LPCOLESTR path, IUnknown* target, bool execute, BSTR* state, BSTR* problem)
{
    if (state != nullptr)
        *state = nullptr;
    if (problem != nullptr)
        *problem = nullptr;
    if (path == nullptr)
        return E_POINTER;
    FrameworkObject& framework = FrameworkObject::Instance();
    // Failures after the path's null check leave through here, so the code and its explanation are
    // set together.
    auto fail = [&](HRESULT hr, const std::wstring& why) {
        if (problem != nullptr)
            *problem = CopyBstr(why);
        return hr;
    };
    std::wstring why;
    const MenuModel& menu = FrameworkServices().commandItems->Menu();
    // Resolved before a handler is fetched, so an unknown path can return without a reference to
    // give back.
    const auto id = MenuCommands::Find(menu, framework.Ids(), path, why);
    if (!id)
        return fail(E_INVALIDARG, why);

    // Both branches below leave exactly one reference in handler, from QueryInterface or from
    // AddRef, so the single Release after the command fits either.
    IHFWCommandHandler* handler = nullptr;
    if (target != nullptr) {
        void* found = nullptr;
        if (FAILED(target->QueryInterface(IID_IHFWCommandHandler, &found)) || found == nullptr)
            return fail(E_NOINTERFACE, L"menu item \"" + std::wstring(path) + L"\": the target runs no commands");
        // The void pointer came from a query for this very interface, so casting it back to the
        // same type is exact.
        handler = static_cast<IHFWCommandHandler*>(found);
    } else {
        // Without a target the same path is looked up again, this time for its node, which names
        // the owner. The node is not tested because MenuCommands::Find has just accepted this path
        // in this menu.
        const MenuNode* node = menu.FindCommand(path, why);
        CommandOwner* owner = FrameworkServices().view->OwnerOf(*node->owner);
        if (owner == nullptr)
            return fail(E_FAIL, L"menu item \"" + std::wstring(path) + L"\": its command owner is gone");
        handler = static_cast<IHFWCommandHandler*>(owner);
        // Running a command may lead to the owner's other references being dropped; this one keeps
        // it alive until the call is back.
        handler->AddRef();
    }
    CommandUIState ui;
    const HRESULT hr = execute ? MenuCommands::Run(handler, *id, ui, why) : MenuCommands::Update(handler, *id, ui, why);
    handler->Release();
    // Written before the result is tested, so the caller sees the command's state even when the
    // update or the run failed.
    if (state != nullptr)
        *state = CopyBstr(ui.Text());
    if (FAILED(hr))
        return fail(hr, L"menu item \"" + std::wstring(path) + L"\": " + why);
    return S_OK;
}

} // namespace

// A target takes the command itself if it has a command handler. With a null target the command
// goes to the owner recorded for the menu item.
extern "C" HRESULT HfwRunMenuCommand(LPCOLESTR path, IUnknown* target, BSTR* state, BSTR* problem)
{
    return MenuCommandAt(path, target, true, state, problem);
}

extern "C" HRESULT HfwUpdateMenuCommand(LPCOLESTR path, IUnknown* target, BSTR* state, BSTR* problem)
{
    return MenuCommandAt(path, target, false, state, problem);
}

// --- module views ---

extern "C" ULONG HfwViewCount() { return static_cast<ULONG>(ViewHost::Instance().Views().size()); }

extern "C" HRESULT HfwView(ULONG index, HWND* frame, IUnknown** view, uint32_t* viewType)
{
    const std::vector<OpenView>& views = ViewHost::Instance().Views();
    // An index is a position in the list of open views, so it has to be found anew after a view
    // opens or closes.
    if (index >= views.size())
        return E_INVALIDARG;
    const OpenView& open = views[index];
    if (frame != nullptr)
        *frame = open.frame->Window();
    // Handed out without AddRef; a caller who wants to keep the view beyond this moment adds a
    // reference of its own.
    if (view != nullptr)
        *view = open.view;
    if (viewType != nullptr)
        *viewType = open.viewType;
    return S_OK;
}

extern "C" void HfwSetViewFrameClientSize(LONG width, LONG height)
{
    // Both sides must be positive: 800 by 600 sets a size, while 800 by 0 or 0 by 0 passes no size
    // at all. The optional is spelled out because a plain SIZE and nullopt have no common type for
    // the conditional.
    ViewHost::Instance().SetFrameClientSize(width > 0 && height > 0 ? std::optional<SIZE>(SIZE{width, height})
                                                                    : std::nullopt);
}

extern "C" HRESULT HfwCloseView(ULONG index) { return ViewHost::Instance().Close(index); }

extern "C" void HfwCloseAllViews() { ViewHost::Instance().CloseAll(); }

extern "C" HRESULT HfwSetViewRefusals(ULONG index, BOOL veto, HRESULT frameClose)
{
    const std::vector<OpenView>& views = ViewHost::Instance().Views();
    if (index >= views.size())
        return E_INVALIDARG;
    // Each call sets both answers, so a test that changes one has to repeat the other.
    views[index].hostView->SetVeto(veto != FALSE);
    views[index].frame->SetCloseAnswer(frameClose);
    return S_OK;
}

extern "C" HRESULT HfwViewHostCounts(ULONG index, ULONG* closed, ULONG* activated)
{
    const std::vector<OpenView>& views = ViewHost::Instance().Views();
    if (index >= views.size())
        return E_INVALIDARG;
    // The counts are read through the open view's entry, so they are out of reach once the view
    // has left the list.
    if (closed != nullptr)
        *closed = views[index].hostView->ClosedCount();
    if (activated != nullptr)
        *activated = views[index].hostView->ActivatedCount();
    return S_OK;
}

extern "C" HRESULT HfwViewClassCounts(IUnknown* viewClass, ULONG* initialised, ULONG* activated)
{
    // Takes the view class object instead of an index, so its counts can be read while no view is
    // open.
    const InnerViewClass* inner = InnerViewClass::FromObject(viewClass);
    if (inner == nullptr)
        return E_INVALIDARG;
    if (initialised != nullptr)
        *initialised = inner->InitialiseCount();
    if (activated != nullptr)
        *activated = inner->ActivationCount();
    return S_OK;
}

extern "C" HRESULT HfwSetDocumentTitle(IUnknown* document, LPCOLESTR title)
{
    InnerDocument* inner = InnerDocument::FromOuter(document);
    if (inner == nullptr)
        return E_INVALIDARG;
    // A null title is taken as the empty one, not as a request to leave the title alone.
    inner->SetTitle(title != nullptr ? title : L"");
    return S_OK;
}

// --- channel display properties ---

extern "C" HRESULT HfwCreateChannelDisplayProperties(LONG channel, IUnknown** properties)
{
    if (properties == nullptr)
        return E_POINTER;
    auto* made = new ChannelDisplayProperties(channel);
    // This is the reference the caller receives; releasing the returned pointer gives it back.
    made->AddRef();
    *properties = static_cast<IHostPropertyObject*>(made);
    return S_OK;
}

extern "C" HRESULT HfwSetChannelDisplayProperty(IUnknown* properties, uint32_t propertyId, LONG value)
{
    void* found = nullptr;
    // The query doubles as a type check: an object that does not answer this id is refused before
    // the cast to the concrete class.
    if (properties == nullptr || FAILED(properties->QueryInterface(IID_ChannelDisplayProperties, &found)))
        return E_INVALIDARG;
    // Cast in two steps, because the void pointer must first become the interface it stands for;
    // only from there can the compiler work out the address of the whole object.
    auto* object = static_cast<ChannelDisplayProperties*>(static_cast<IHostPropertyObject*>(found));
    object->Set(propertyId, value);
    // Gives back the reference that QueryInterface added; the caller's own is untouched.
    object->Release();
    return S_OK;
}
