// Class ids and interface ids of the host and of the interfaces that cross between host and module.
//
// Ids marked "host's own" are not fixed by anything outside this host; they were chosen fresh for it.
#pragma once

#include "platform/com/Unknown.h"

// Class objects that the host registers for the process (CoGetClassObject).
inline constexpr CLSID CLSID_HFWFrameWork = "{818DA440-8037-11D3-80BC-005004AD3C53}"_guid;
inline constexpr CLSID CLSID_HostApplication = "{09C5C1C7-6AEE-4EF7-AD48-5301E8BC3775}"_guid;
inline constexpr CLSID CLSID_UnitTestRegistry = "{E116149C-B118-4599-B6B2-C66DD6BEA7E5}"_guid;

// Answered by the framework class object.
inline constexpr IID IID_IIdRegistry = "{E5140871-1524-11D1-8CCE-00C0D1570D74}"_guid;
inline constexpr IID IID_IClassRegistry = "{3CAD4551-2F23-11D1-8CE9-00C0D1570D74}"_guid;
inline constexpr IID IID_ISubjectRegistry = "{2B389B80-64B6-11D3-80B1-005004AD3C53}"_guid;
inline constexpr IID IID_IMessageDispatcher = "{3AEB28D1-CF32-11D1-B2EC-00600894D72A}"_guid;
inline constexpr IID IID_IObjectTracker = "{F7D6C0D1-331F-11D1-8CEC-00C0D1570D74}"_guid;
inline constexpr IID IID_IMessageFactory = "{C7482421-F548-4440-909D-C8E9FAFEEA10}"_guid;

// Services reached through IClassRegistry::GetObject.
inline constexpr IID IID_IMessageCreator = "{3AEB28D2-CF32-11D1-B2EC-00600894D72A}"_guid;
inline constexpr IID IID_IPropertyKeyFactory = "{9D2010C0-F064-11D1-B370-008048E6CE18}"_guid;
inline constexpr IID IID_IViewClassService = "{5FCB46F0-0B1D-11D2-B325-008048C36FE8}"_guid;
inline constexpr IID IID_IDocumentService = "{D6F52E82-B34D-11D3-80C7-005004AD3C53}"_guid;
inline constexpr IID IID_IDocumentClassService = "{7B542012-6854-11D1-B2A7-00600894D72A}"_guid;
inline constexpr IID IID_ICommandItemFactory = "{812082B1-B7F0-11D3-80C8-005004AD3C53}"_guid;
inline constexpr IID IID_IViewService = "{812082B6-B7F0-11D3-80C8-005004AD3C53}"_guid;
inline constexpr IID IID_ICopyHostService = "{9CDD1CAA-22E0-4468-9026-A92EE8B4844E}"_guid;
inline constexpr IID IID_IProgressService = "{D9CF6C34-C00C-4792-A17D-9D8311972BF2}"_guid;
inline constexpr IID IID_IProgressIndicator = "{6A1A8D8D-ABAE-4A51-A26F-79705B02842F}"_guid; // host's own

// The application object, its unit-test registry and the objects reached from the application.
inline constexpr IID IID_IHostApplication = "{70380571-34EA-11D3-8099-005004AD3C53}"_guid;
inline constexpr IID IID_IUnitTestRegistry = "{500FCAA6-ED64-454F-A41B-6AA43047823B}"_guid;
inline constexpr IID IID_IUnitTest = "{E2EE6DD6-5D96-4BF4-B34B-08B817C9998B}"_guid;
inline constexpr IID IID_IHostDisplaySettings = "{4EBE8A1C-A218-4A6C-A970-12116A1A59BC}"_guid;
inline constexpr IID IID_IHostPrintService = "{D0D26607-AEBE-4500-B47C-0F99FF9B161E}"_guid; // host's own
inline constexpr IID IID_IHostSettings = "{5152B2D4-0B30-4E05-900E-0946F6E48276}"_guid;     // host's own

// The host document interface: it leads to the host application object.
inline constexpr IID IID_IHostDocument = "{CD8A64F4-48D2-11D1-8D03-00C0D1570D74}"_guid;

// Class objects, events, commands and messages.
inline constexpr IID IID_IHFWClassObject = "{2EC7CEA3-1D34-11D2-B333-008048C36FE8}"_guid;
inline constexpr IID IID_IObserver = "{F7D6C0D2-331F-11D1-8CEC-00C0D1570D74}"_guid;
inline constexpr IID IID_ISubject = "{25816D34-6A19-44F4-9B60-0F9D5FAB7F76}"_guid;   // host's own
inline constexpr IID IID_IHFWCommandHandler = "{812082B5-B7F0-11D3-80C8-005004AD3C53}"_guid;
inline constexpr IID IID_ICommandUI = "{95EE8042-2753-41AA-8096-D22EAB92EBAA}"_guid; // host's own
inline constexpr IID IID_IMessage = "{D0C7F633-2902-11CF-8E78-00C0DF48DF77}"_guid;
inline constexpr IID IID_IMessageHandler = "{35D41FE2-B563-11D2-B801-008048C36FE8}"_guid;
inline constexpr IID IID_IMsgIdMessageClassObject = "{B08F5EBD-A5F1-428D-8EF6-1543888F973F}"_guid;
inline constexpr IID IID_IObjInfo = "{E4962D4D-0E34-4484-926C-0DAE6195673C}"_guid;   // host's own

// The host's id sets: ids (registry id << 16) + n made from these name host notifications, host classes
// and services, and the channel-calculation class object.
inline constexpr GUID ChannelCalcInterfaceGUID = "{88736FEF-F85F-4B09-862A-B4E59B348DE4}"_guid;
inline constexpr GUID HostDataEventSetGUID = "{3A7D80F0-59D6-11D3-80AE-005004AD3C53}"_guid;
inline constexpr GUID HostClassSetGUID = "{C203FC30-7AAA-11D3-80B9-005004AD3C53}"_guid;
inline constexpr GUID HostEventSetGUID = "{659C39BA-EB97-4486-842E-10E185D5C17A}"_guid;

// Links between the module's documents and the host's inner objects: the inner class object's link interface,
// kept by every document of the class, and the inner document's content interface (asked through slot 8).
inline constexpr IID IID_IHostDocumentClass = "{CD8A64F3-48D2-11D1-8D03-00C0D1570D74}"_guid;
inline constexpr IID IID_IHostDocumentContent = "{376B4751-F226-11D2-B84E-008048C36FE8}"_guid;
