// The slot of each host operation is the binary contract with the host: count the placeholders right.
#include "platform/hostsdk/HostSdk.h"

#include "tests/common/VtableSlot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compares the vtable position of each listed interface method with the slot number written down
// for it, so that an edit to the declarations that moves a method shows up here and not as a call
// landing in the wrong slot. The check is one table and one loop: SlotOf turns a member function
// pointer into a slot number while the table is built, and the loop compares that with the literal
// beside it. The test starts no host and calls none of the listed methods itself, so a failure
// points at a declaration or a literal, not at run-time state.
struct SlotCase {
    // Typed by hand beside the SlotOf argument, with nothing tying the two together, so a row
    // copied for a new method needs both changed. It is the only part of a failure message that
    // tells which row failed: the comparison prints two numbers, and many rows share the same
    // ones, 3 and 7 among them.
    const char* operation;
    // Taken from the header as it is compiled now. It counts from 0 and includes what the
    // interface inherits, so it moves by one when a virtual method or placeholder is added or
    // removed ahead of the method. It says nothing about parameters or return type.
    size_t slot;
    // A literal, so that it cannot follow a mistake in the header. The lowest value used is 3,
    // because QueryInterface, AddRef and Release of IUnknown fill slots 0, 1 and 2 of a COM
    // interface. When a row fails, the declaration is what has to move; the number changes only if
    // the host's own layout does.
    size_t expected;
};

// A shift is noticed only when a listed method sits behind it. IHostApplication has rows at 10,
// 20, 21, 33, 34 and 43: a placeholder lost between 21 and 33 fails the last three while the first
// three still match, and a change after 43 fails nothing. A row for the highest slot in use
// therefore guards the most.
TEST(HostSdkSlots, OperationsSitInTheirSlots)
{
    // The gaps between the numbers of one interface matter as much as the numbers. IAxisScale has
    // rows for slots 3 to 6 and then SetPixelRect at 8, which leaves slot 7 to a method without a
    // row. Dropping that one declaration would put SetPixelRect at 7, GetPixelMap at 8 and each
    // later IAxisScale row one too low. Rows do not depend on each other, so their order is free
    // and an interface may turn up in two places, as IHFWPrintout does.
    const SlotCase cases[] = {
        {"IIdRegistry::GetGuidId", SlotOf(&IIdRegistry::GetGuidId), 3},
        {"IIdRegistry::GetIdGuid", SlotOf(&IIdRegistry::GetIdGuid), 4},
        {"IIdRegistry::GetIdText", SlotOf(&IIdRegistry::GetIdText), 6},
        {"IIdRegistry::GetTextId", SlotOf(&IIdRegistry::GetTextId), 7},
        {"IClassRegistry::CreateInstance", SlotOf(&IClassRegistry::CreateInstance), 3},
        {"IClassRegistry::GetObject", SlotOf(&IClassRegistry::GetObject), 5},
        {"IClassRegistry::RegisterClassObject", SlotOf(&IClassRegistry::RegisterClassObject), 6},
        {"ISubjectRegistry::Raise", SlotOf(&ISubjectRegistry::Raise), 5},
        {"ISubjectRegistry::Attach", SlotOf(&ISubjectRegistry::Attach), 8},
        {"ISubjectRegistry::DetachObserver", SlotOf(&ISubjectRegistry::DetachObserver), 10},
        {"IMessageDispatcher::Deliver", SlotOf(&IMessageDispatcher::Deliver), 3},
        {"IObjectTracker::TrackObject", SlotOf(&IObjectTracker::TrackObject), 3},
        {"IMessageFactory::RegisterMessageClass", SlotOf(&IMessageFactory::RegisterMessageClass), 3},
        {"IMessageCreator::CreateMessage", SlotOf(&IMessageCreator::CreateMessage), 9},
        {"IMessage::GetId", SlotOf(&IMessage::GetId), 6},
        {"IMessage::IsOriginator", SlotOf(&IMessage::IsOriginator), 11},
        {"IMessageHandler::Accepts", SlotOf(&IMessageHandler::Accepts), 8},
        {"IPropertyKeyFactory::CreateKey", SlotOf(&IPropertyKeyFactory::CreateKey), 10},
        {"IViewClassService::CreateInstance", SlotOf(&IViewClassService::CreateInstance), 7},
        {"IDocumentService::CreateInnerDocument", SlotOf(&IDocumentService::CreateInnerDocument), 7},
        {"IDocumentClassService::CreateInnerClass", SlotOf(&IDocumentClassService::CreateInnerClass), 7},
        {"ICommandItemFactory::CreateCommand", SlotOf(&ICommandItemFactory::CreateCommand), 7},
        {"ICommandItemFactory::CreateCommandItem", SlotOf(&ICommandItemFactory::CreateCommandItem), 8},
        {"IViewService::GetCommandOwner", SlotOf(&IViewService::GetCommandOwner), 7},
        {"ICopyHostService::BeforeCopy", SlotOf(&ICopyHostService::BeforeCopy), 8},
        {"IProgressService::CreateIndicator", SlotOf(&IProgressService::CreateIndicator), 7},
        {"IProgressIndicator::SetPercent", SlotOf(&IProgressIndicator::SetPercent), 3},
        {"IProgressIndicator::SetText", SlotOf(&IProgressIndicator::SetText), 4},
        {"IHostApplication::GetMainWindow", SlotOf(&IHostApplication::GetMainWindow), 10},
        {"IHostApplication::GetPrintService", SlotOf(&IHostApplication::GetPrintService), 20},
        {"IHostApplication::ShowHelp", SlotOf(&IHostApplication::ShowHelp), 21},
        {"IHostApplication::GetUILanguage", SlotOf(&IHostApplication::GetUILanguage), 33},
        {"IHostApplication::GetSettings", SlotOf(&IHostApplication::GetSettings), 34},
        {"IHostApplication::GetShowPreReleaseNotice", SlotOf(&IHostApplication::GetShowPreReleaseNotice), 43},
        {"IHostPrintService::Print", SlotOf(&IHostPrintService::Print), 3},
        {"IHostPrintService::PrintPreview", SlotOf(&IHostPrintService::PrintPreview), 5},
        {"IHostPrintService::CanPrint", SlotOf(&IHostPrintService::CanPrint), 6},
        {"IHostPrintService::PrintRequested", SlotOf(&IHostPrintService::PrintRequested), 7},
        {"IHFWPrintout::GetFlags", SlotOf(&IHFWPrintout::GetFlags), 3},
        {"IHFWPrintout::SetDevice", SlotOf(&IHFWPrintout::SetDevice), 5},
        {"IAxisScale::SetUnits", SlotOf(&IAxisScale::SetUnits), 3},
        {"IAxisScale::GetUnits", SlotOf(&IAxisScale::GetUnits), 4},
        {"IAxisScale::SetVisibleRange", SlotOf(&IAxisScale::SetVisibleRange), 5},
        {"IAxisScale::GetVisibleRange", SlotOf(&IAxisScale::GetVisibleRange), 6},
        {"IAxisScale::SetPixelRect", SlotOf(&IAxisScale::SetPixelRect), 8},
        {"IAxisScale::GetPixelMap", SlotOf(&IAxisScale::GetPixelMap), 9},
        {"IAxisScale::MeasureMargin", SlotOf(&IAxisScale::MeasureMargin), 11},
        {"IAxisScale::GetRegularTicks", SlotOf(&IAxisScale::GetRegularTicks), 12},
        {"IAxisScale::SetTitle", SlotOf(&IAxisScale::SetTitle), 13},
        {"IAxisScale::Show", SlotOf(&IAxisScale::Show), 14},
        {"IAxisScale::Draw", SlotOf(&IAxisScale::Draw), 19},
        {"IAxisScale::AddObserver", SlotOf(&IAxisScale::AddObserver), 25},
        {"IAxisScale::RemoveObserver", SlotOf(&IAxisScale::RemoveObserver), 26},
        {"IAxisScaleLimits::SetDataLimits", SlotOf(&IAxisScaleLimits::SetDataLimits), 23},
        {"IAxisScaleLimits::SetBounds", SlotOf(&IAxisScaleLimits::SetBounds), 27},
        {"IAxisScaleLimits::SetSpan", SlotOf(&IAxisScaleLimits::SetSpan), 28},
        {"IAxisScaleLimits::GetOptions", SlotOf(&IAxisScaleLimits::GetOptions), 32},
        {"IAxisScaleLimits::SetOptions", SlotOf(&IAxisScaleLimits::SetOptions), 33},
        {"IAxisScaleLimits::SaveState", SlotOf(&IAxisScaleLimits::SaveState), 34},
        {"IAxisScaleRenderer::GetTickCount", SlotOf(&IAxisScaleRenderer::GetTickCount), 3},
        {"IAxisScaleRenderer::GetTickPositions", SlotOf(&IAxisScaleRenderer::GetTickPositions), 4},
        {"IAxisScaleRenderer::GetAxisRect", SlotOf(&IAxisScaleRenderer::GetAxisRect), 5},
        {"IAxisScaleFactory::CreateDragScaleControl", SlotOf(&IAxisScaleFactory::CreateDragScaleControl), 7},
        {"IAxisScaleFactory::CreateAxisScale", SlotOf(&IAxisScaleFactory::CreateAxisScale), 8},
        {"IDragScaleObserver::OnBeginDrag", SlotOf(&IDragScaleObserver::OnBeginDrag), 3},
        {"IDragScaleObserver::OnAutoScale", SlotOf(&IDragScaleObserver::OnAutoScale), 6},
        {"IDragScaleObserver::OnAxisEvent", SlotOf(&IDragScaleObserver::OnAxisEvent), 7},
        {"IHFWPrintout::IsPastEnd", SlotOf(&IHFWPrintout::IsPastEnd), 9},
        {"IHFWPrintout::PrintPage", SlotOf(&IHFWPrintout::PrintPage), 10},
        {"IHFWPrintout::GetSettings", SlotOf(&IHFWPrintout::GetSettings), 14},
        {"IHostDisplaySettings::GetColor", SlotOf(&IHostDisplaySettings::GetColor), 6},
        {"IDocViewClass::GetDefaultName", SlotOf(&IDocViewClass::GetDefaultName), 7},
        {"IDocViewClass::GetModuleInstance", SlotOf(&IDocViewClass::GetModuleInstance), 8},
        {"IDocViewClass::Initialise", SlotOf(&IDocViewClass::Initialise), 10},
        {"IDocViewClass::CreateDocView", SlotOf(&IDocViewClass::CreateDocView), 11},
        {"IDocViewClass::EnumInterfaces", SlotOf(&IDocViewClass::EnumInterfaces), 12},
        {"IDocViewClass::GetOpenViewCount", SlotOf(&IDocViewClass::GetOpenViewCount), 15},
        {"IEnumInterface::Next", SlotOf(&IEnumInterface::Next), 3},
        {"IEnumInterface::Clone", SlotOf(&IEnumInterface::Clone), 6},
        {"IClientWindow::Attach", SlotOf(&IClientWindow::Attach), 3},
        {"IClientWindow::GetFrame", SlotOf(&IClientWindow::GetFrame), 6},
        {"IDocView2::GetName", SlotOf(&IDocView2::GetName), 3},
        {"IDocView2::Close", SlotOf(&IDocView2::Close), 5},
        {"IDocView2::GetIds", SlotOf(&IDocView2::GetIds), 8},
        {"IDocView2::GetHostView", SlotOf(&IDocView2::GetHostView), 11},
        {"IDocView2::SetValue2", SlotOf(&IDocView2::SetValue2), 14},
        {"IHostFrame::GetWindow", SlotOf(&IHostFrame::GetWindow), 4},
        {"IHostFrame::Close", SlotOf(&IHostFrame::Close), 5},
        {"IHostView::GetHostApplication", SlotOf(&IHostView::GetHostApplication), 5},
        {"IHostView::GetRegistration", SlotOf(&IHostView::GetRegistration), 7},
        {"IHostView::QueryClose", SlotOf(&IHostView::QueryClose), 13},
        {"IHostView::ViewClosed", SlotOf(&IHostView::ViewClosed), 15},
        {"IHostView::ViewActivated", SlotOf(&IHostView::ViewActivated), 21},
        {"IHostViewClass::ViewActivated", SlotOf(&IHostViewClass::ViewActivated), 3},
        {"IHostViewClass::Initialise", SlotOf(&IHostViewClass::Initialise), 5},
        {"IHostDocumentTitle::GetTitle", SlotOf(&IHostDocumentTitle::GetTitle), 3},
        {"IHostPropertyObject::GetShort", SlotOf(&IHostPropertyObject::GetShort), 12},
        {"IHostPropertyObject::GetLong", SlotOf(&IHostPropertyObject::GetLong), 18},
        {"IHostPropertyObject::GetUShort", SlotOf(&IHostPropertyObject::GetUShort), 20},
        {"IHostDocument::GetHostApplication", SlotOf(&IHostDocument::GetHostApplication), 5},
        {"IHostDocument::GetChildDocument", SlotOf(&IHostDocument::GetChildDocument), 25},
        {"IUnitTestRegistry::RegisterTest", SlotOf(&IUnitTestRegistry::RegisterTest), 3},
        {"IUnitTest::GetNumber", SlotOf(&IUnitTest::GetNumber), 9},
        {"IHFWClassObject::IsCategory", SlotOf(&IHFWClassObject::IsCategory), 6},
        {"IHFWCommandHandler::Dispatch", SlotOf(&IHFWCommandHandler::Dispatch), 5},
        {"IObserver::Notify", SlotOf(&IObserver::Notify), 4},
        {"ISubject::Attach", SlotOf(&ISubject::Attach), 6},
        {"ICommandUI::SetCheck", SlotOf(&ICommandUI::SetCheck), 5},
    };
    // EXPECT rather than ASSERT keeps the loop going after a wrong slot, so one run shows the
    // whole extent of a shift. Read the failures of one interface together: when its rows are all
    // off by one from some slot onward, a placeholder is missing or extra between the last row
    // that matched and the first that failed. A lone failing row points rather to a wrong literal
    // or a method out of order.
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.operation;
}

} // namespace
