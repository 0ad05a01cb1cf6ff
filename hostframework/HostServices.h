// Accessors of the host's services.
//
// Each accessor asks once for its host object and keeps the pointer for the rest of the process without a
// reference: the host keeps its services alive for the whole process, so nothing releases the caches.
// An accessor answers null when the host has no such object; callers test for null.
//
// Class objects (COMClassObjectAccessor) come from COM. When COM has none, the accessor makes sure the
// framework is started (EnsureHostFramework) and asks once more; a framework that cannot be loaded gives
// null. Services (HostServiceAccessor) come from the framework's class registry by fixed service id.
// A null answer is not cached: the next call asks again.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "core/String.h"
#include "platform/hostsdk/HostSdk.h"

KVT_INTERFACE_ID(IIdRegistry, IID_IIdRegistry);
KVT_INTERFACE_ID(IClassRegistry, IID_IClassRegistry);
KVT_INTERFACE_ID(ISubjectRegistry, IID_ISubjectRegistry);
KVT_INTERFACE_ID(IMessageDispatcher, IID_IMessageDispatcher);
KVT_INTERFACE_ID(IObjectTracker, IID_IObjectTracker);
KVT_INTERFACE_ID(IMessageFactory, IID_IMessageFactory);
KVT_INTERFACE_ID(IHostApplication, IID_IHostApplication);
KVT_INTERFACE_ID(IUnitTestRegistry, IID_IUnitTestRegistry);
KVT_INTERFACE_ID(IMessageCreator, IID_IMessageCreator);
KVT_INTERFACE_ID(IPropertyKeyFactory, IID_IPropertyKeyFactory);
KVT_INTERFACE_ID(ICommandItemFactory, IID_ICommandItemFactory);
KVT_INTERFACE_ID(IViewService, IID_IViewService);
KVT_INTERFACE_ID(ICopyHostService, IID_ICopyHostService);
KVT_INTERFACE_ID(IProgressService, IID_IProgressService);

namespace HostServices {

// The class object of clsid asked for iid, with one retry after EnsureHostFramework; the reference COM
// returned is released. Null when there is none or the framework cannot be loaded.
void* FetchClassObject(REFCLSID clsid, REFIID iid);
// The object the class registry files under serviceId, asked for iid, its reference released. Null when
// there is no class registry or no such service.
void* FetchService(HostId serviceId, REFIID iid);

} // namespace HostServices

// The class object Clsid as interface I, fetched once.
template <class I, const CLSID& Clsid, const IID& Iid = KVT::InterfaceId<I>::value>
class COMClassObjectAccessor {
public:
    static I* Get()
    {
        if (cache_ == nullptr)
            cache_ = static_cast<I*>(HostServices::FetchClassObject(Clsid, Iid));
        return cache_;
    }

private:
    static inline I* cache_ = nullptr;
};

// The framework service ServiceId as interface I, fetched once.
template <class I, HostId ServiceId, const IID& Iid = KVT::InterfaceId<I>::value>
class HostServiceAccessor {
public:
    static I* Get()
    {
        if (cache_ == nullptr)
            cache_ = static_cast<I*>(HostServices::FetchService(ServiceId, Iid));
        return cache_;
    }

private:
    static inline I* cache_ = nullptr;
};

// Class objects of the framework.
IIdRegistry* GetIdRegistry();
IClassRegistry* GetClassRegistry();
ISubjectRegistry* GetSubjectRegistry();
IMessageDispatcher* GetMessageDispatcher();
IObjectTracker* GetObjectTracker();
// Class objects of the host application.
IHostApplication* GetHostApplication();
IUnitTestRegistry* GetUnitTestRegistry();

// Services of the framework.
IMessageCreator* GetMessageCreator();
IPropertyKeyFactory* GetPropertyKeyFactory();
ICommandItemFactory* GetCommandItemFactory();
IViewService* GetViewService();
ICopyHostService* GetCopyHostService();

// A new property key object for propertyId (the reference is the caller's); null without a property-key
// factory or when it makes none.
IUnknown* GetPropertyKey(HostId propertyId);

// A new progress indicator (the reference is the caller's) from the progress service, asked afresh each
// time; null when there is no service or it gives no indicator.
IProgressIndicator* CreateProgressIndicator(const KVT::String& title, const KVT::String& text);
