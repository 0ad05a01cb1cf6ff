// The steps of DllRegisterClassObjects, in the order it takes them. The host's answers to the registration
// calls are not examined.
#pragma once

#include "platform/hostsdk/Framework.h"

namespace ModuleRegistration {

// The static class objects, from the head of their list.
void RegisterStaticClassObjects(IClassRegistry* registry);
// The document class "Cardivue Document".
void RegisterDocumentClass(IClassRegistry* registry);
// The seven view classes, each right after it is made: Beat Classifier, Averaging, QT/RR, QT/Time,
// RR/Time, Waterfall, Table View.
void RegisterViewClasses(IClassRegistry* registry);
// The message classes, with the host's message factory (slot 3, reserved word 0).
void RegisterMessageClassObjects();
// One self-test object Cardivue::Cardivue_Document, with the host's unit-test registry.
void RegisterUnitTest();

} // namespace ModuleRegistration
