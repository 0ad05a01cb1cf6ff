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
