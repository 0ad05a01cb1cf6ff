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
// (HostServiceId::Document, DocumentClass, ViewClass, CommandItemFactory, View); 0 for any other id.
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
