// The steps of the module's registration export.
#include "module/ModuleRegistration.h"

#include "document/ECGDocClass.h"
#include "hostframework/HFWClassObject.h"
#include "hostframework/HostServices.h"
#include "hostframework/MessageClassObject.h"
#include "hostframework/OwlDocViewClass.h"
#include "module/Cardivue_Document.h"
#include "module/ModuleObject.h"
#include "views/ClassifierView.h"
#include "views/ECGTableViewEx.h"
#include "views/ECGView.h"
#include "views/OpenGLView.h"
#include "views/QTRRView.h"
#include "views/QTView.h"
#include "views/RRView.h"

namespace ModuleRegistration {

void RegisterStaticClassObjects(IClassRegistry* registry)
{
    for (HFWClassObject* link = HFWClassObject::First(); link != nullptr; link = link->Next())
        registry->RegisterClassObject(link->GetClassObject());
}

void RegisterDocumentClass(IClassRegistry* registry)
{
    // The class object starts with the creator's reference; from here on it lives on the host's.
    HFWDocumentClass<ECGDoc>* documentClass = MakeECGDocClass();
    registry->RegisterClassObject(documentClass);
    documentClass->Release();
}

namespace {

// Makes the view class of V and hands it to the registry, which keeps it for the process.
template <class V>
void RegisterViewClass(IClassRegistry* registry)
{
    const KVT::String name(V::ViewName);
    auto* viewClass = new HFWOwlDocViewClass<V>(name, name, &GetViewTypeId<V::ViewGuid>, GetModuleObject());
    // Held across the call, so that a registry that keeps no reference frees it.
    viewClass->AddRef();
    registry->RegisterClassObject(viewClass);
    viewClass->Release();
}

} // namespace

void RegisterViewClasses(IClassRegistry* registry)
{
    RegisterViewClass<ClassifierView>(registry);
    RegisterViewClass<ECGView>(registry);
    RegisterViewClass<QTRRView>(registry);
    RegisterViewClass<QTView>(registry);
    RegisterViewClass<RRView>(registry);
    RegisterViewClass<OpenGLView>(registry);
    RegisterViewClass<ECGTableViewEx>(registry);
}

void RegisterMessageClassObjects()
{
    IMessageFactory* factory = COMClassObjectAccessor<IMessageFactory, CLSID_HFWFrameWork>::Get();
    if (factory == nullptr)
        return;
    for (MsgIdMessageClassObjectRoot* classObject = FirstMessageClassObject(); classObject != nullptr;
         classObject = classObject->NextClassObject())
        factory->RegisterMessageClass(0, classObject);
}

void RegisterUnitTest()
{
    IUnitTestRegistry* registry = GetUnitTestRegistry();
    // Hold the new object across the call so that it is freed when the registry keeps no reference.
    IUnitTest* test = new Cardivue::Cardivue_Document;
    test->AddRef();
    if (registry != nullptr)
        registry->RegisterTest(test);
    test->Release();
}

} // namespace ModuleRegistration
