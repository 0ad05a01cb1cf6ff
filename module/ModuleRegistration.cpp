// The steps of the module's registration export.
#include "module/ModuleRegistration.h"

#include "document/ECGDocClass.h"
#include "hostframework/HFWClassObject.h"
#include "hostframework/HostServices.h"
#include "hostframework/MessageClassObject.h"
#include "module/Cardivue_Document.h"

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

void RegisterViewClasses(IClassRegistry* registry)
{
    // The views are not part of the module yet.
    static_cast<void>(registry);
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
