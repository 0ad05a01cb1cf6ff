/*
 * Obtains the host's objects from two sources and hands them out as borrowed pointers. Class
 * objects are asked of COM, with the framework started in between when the first request fails;
 * services are asked of the class registry, which is itself such a class object, so a service
 * request can start the framework too. The accessor templates keep what the two fetch functions
 * return. The last two functions instead create a new object per call and pass its reference on.
 */
#include "hostframework/HostServices.h"

#include "hostframework/HostFramework.h"
#include "hostframework/HostId.h"
#include "hostframework/XHResult.h"
#include "platform/com/ClassObjects.h"

namespace {

// CoGetClassObject that answers null on any failure.
void* QueryClassObject(REFCLSID clsid, REFIID iid)
{
    void* out = nullptr;
    if (FAILED(CoGetClassObject(clsid, CLSCTX_ALL, nullptr, iid, &out)))
        return nullptr;
    return out;
}

} // namespace

void* HostServices::FetchClassObject(REFCLSID clsid, REFIID iid)
{
    // The plain request comes first, so a process that already has the class never starts the
    // framework.
    void* object = QueryClassObject(clsid, iid);
    if (object == nullptr) {
        try {
            EnsureHostFramework();
        } catch (const XHResult&) {
            // The start-up has told the user; the caller goes on without the service.
            return nullptr;
        }
        // Asked again because the class can be registered now; a second failure gives null.
        object = QueryClassObject(clsid, iid);
    }
    // The reference is dropped here, so the pointer is borrowed: a caller that released it would
    // take away a reference held by someone else.
    if (object != nullptr)
        static_cast<IUnknown*>(object)->Release();
    return object;
}

void* HostServices::FetchService(HostId serviceId, REFIID iid)
{
    IClassRegistry* registry = GetClassRegistry();
    if (registry == nullptr)
        return nullptr;
    void* service = nullptr;
    // A call that succeeds but leaves the pointer null counts as no service, which keeps the
    // Release below from going through null.
    if (FAILED(registry->GetObject(serviceId, iid, &service)) || service == nullptr)
        return nullptr;
    static_cast<IUnknown*>(service)->Release();
    return service;
}

IIdRegistry* GetIdRegistry() { return COMClassObjectAccessor<IIdRegistry, CLSID_HFWFrameWork>::Get(); }
IClassRegistry* GetClassRegistry() { return COMClassObjectAccessor<IClassRegistry, CLSID_HFWFrameWork>::Get(); }
ISubjectRegistry* GetSubjectRegistry()
{
    return COMClassObjectAccessor<ISubjectRegistry, CLSID_HFWFrameWork>::Get();
}
IMessageDispatcher* GetMessageDispatcher()
{
    return COMClassObjectAccessor<IMessageDispatcher, CLSID_HFWFrameWork>::Get();
}
IObjectTracker* GetObjectTracker() { return COMClassObjectAccessor<IObjectTracker, CLSID_HFWFrameWork>::Get(); }
IHostApplication* GetHostApplication()
{
    return COMClassObjectAccessor<IHostApplication, CLSID_HostApplication>::Get();
}
IUnitTestRegistry* GetUnitTestRegistry()
{
    return COMClassObjectAccessor<IUnitTestRegistry, CLSID_UnitTestRegistry>::Get();
}

IMessageCreator* GetMessageCreator()
{
    return HostServiceAccessor<IMessageCreator, HostServiceId::MessageCreator>::Get();
}
IPropertyKeyFactory* GetPropertyKeyFactory()
{
    return HostServiceAccessor<IPropertyKeyFactory, HostServiceId::PropertyKeyFactory>::Get();
}
ICommandItemFactory* GetCommandItemFactory()
{
    return HostServiceAccessor<ICommandItemFactory, HostServiceId::CommandItemFactory>::Get();
}
IViewService* GetViewService() { return HostServiceAccessor<IViewService, HostServiceId::View>::Get(); }
ICopyHostService* GetCopyHostService()
{
    return HostServiceAccessor<ICopyHostService, HostServiceId::CopyHost>::Get();
}

IUnknown* GetPropertyKey(HostId propertyId)
{
    IPropertyKeyFactory* factory = GetPropertyKeyFactory();
    if (factory == nullptr)
        return nullptr;
    IUnknown* key = nullptr;
    if (FAILED(factory->CreateKey(propertyId, 0, &key)))
        return nullptr;
    return key;
}

IProgressIndicator* CreateProgressIndicator(const KVT::String& title, const KVT::String& text)
{
    // The service's id comes from the id registry: without one there is no service to ask.
    IClassRegistry* registry = GetClassRegistry();
    // Both registries are tested before the id is made, because GetProgressServiceId throws when
    // there is no id registry, while this function reports that case as null.
    if (registry == nullptr || GetIdRegistry() == nullptr)
        return nullptr;
    IProgressService* service = nullptr;
    if (FAILED(registry->GetObject(GetProgressServiceId(), IID_IProgressService, reinterpret_cast<void**>(&service)))
        || service == nullptr)
        return nullptr;
    IProgressIndicator* indicator = nullptr;
    const HRESULT hr = service->CreateIndicator(1, title.GetInterface(), text.GetInterface(), 1, &indicator);
    // Unlike FetchService, the service was used under its own reference, which ends here, before
    // the result is tested, so that failure and success both drop it.
    service->Release();
    if (FAILED(hr))
        return nullptr;
    return indicator;
}
