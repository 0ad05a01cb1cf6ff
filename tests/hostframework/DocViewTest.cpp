// View classes and document views with counting stand-ins for the host's frame and view objects.
#include "HostedFramework.h"
#include "ViewTestObjects.h"

#include "core/COMPtr.h"
#include "hostframework/IterEnum.h"
#include "hostframework/OwlDocViewClass.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

// The class registry's operation is meant below, not the drawing layer's GetObject.
#undef GetObject

namespace {

using TestViewClass = HFWOwlDocViewClass<TestView>;
using TestDocView = HFWOwlDocView<TestView>;

// Takes over the BSTR: the text is copied and the original freed, so the caller must not use or
// free it again. A null text becomes "<null>", which keeps it distinct from an empty name, and
// SysFreeString accepts null.
std::wstring Take(BSTR text)
{
    std::wstring s = text != nullptr ? text : L"<null>";
    SysFreeString(text);
    return s;
}

struct TrackedEvent {
    HostId id = 0;
    const void* object = nullptr;
    std::wstring name;
};

// Reads the newest entry of the framework's event record, found at index count() - 1. With no
// events, or when either export is not found, the result keeps id 0 and a null object, and its
// name is "<null>" because Take receives a null text.
TrackedEvent LastTrackedEvent()
{
    auto count = FrameworkExport<HfwTestTrackedEventCountProc>(HfwTestTrackedEventCountName);
    auto event = FrameworkExport<HfwTestTrackedEventProc>(HfwTestTrackedEventName);
    TrackedEvent last;
    BSTR name = nullptr;
    if (count != nullptr && event != nullptr && count() > 0)
        event(count() - 1, &last.id, &last.object, &name);
    last.name = Take(name);
    return last;
}

// The export fills both counters, but only the activations are returned. Callers compare the value
// before and after an action.
ULONG InnerActivations(IDocViewClass* viewClass)
{
    auto counts = FrameworkExport<HfwViewClassCountsProc>(HfwViewClassCountsName);
    ULONG initialised = 0, activated = 0;
    EXPECT_EQ(counts(viewClass, &initialised, &activated), S_OK);
    return activated;
}

// Each test gets a fresh view class, held by one reference of the fixture, and a plain popup that
// serves as the frame's window. A test must release its document views before it ends, since each
// of them holds the class and its window counts in TestView::live.
class DocViewTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        testing_support::WindowFixture::SetUp();
        // These are static and outlast a test, so a test that stops halfway with canClose false
        // would otherwise affect the next one.
        TestView::live = 0;
        TestView::canClose = true;
        viewClass = new TestViewClass(L"", L"Test View", TestViewTypeId, &module);
        // A new class object starts with a count of 0. Without this reference, releasing the first
        // document view would bring the count back to 0 and delete the class under the fixture.
        viewClass->AddRef();
        frameWindow = Popup({0, 0, 300, 200});
    }
    void TearDown() override
    {
        viewClass->Release();
        EXPECT_EQ(TestView::live, 0) << "a view window outlived its document view";
        testing_support::WindowFixture::TearDown();
    }

    // The view comes with a reference that the caller has to release. It has no window until
    // Attach is called through its IClientWindow interface.
    IDocView2* MakeView()
    {
        IDocView2* view = nullptr;
        EXPECT_EQ(viewClass->CreateDocView(0, &host, &view), S_OK);
        return view;
    }
    static KVT::COMPtr<IClientWindow> Client(IDocView2* view)
    {
        return KVT::QueryAs<IClientWindow>(view, IID_IClientWindow);
    }

    owl::TModule module{L"Test Module", nullptr};
    TestViewClass* viewClass = nullptr;
    CountingHostView host;
    HWND frameWindow = nullptr;
};

TEST_F(DocViewTest, TheViewClassNamesItsTypeCategoryAndDocumentInterfaces)
{
    // The lambda turns the out parameter into a value, so that Take can compare the text and free
    // it in one expression.
    EXPECT_EQ(Take([&] { BSTR n = nullptr; viewClass->GetName(&n); return n; }()), L"Test View")
        << "an empty name gives the default name";
    auto* named = new TestViewClass(L"Named", L"Test View", TestViewTypeId, &module);
    named->AddRef();
    EXPECT_EQ(Take([&] { BSTR n = nullptr; named->GetName(&n); return n; }()), L"Named");
    EXPECT_EQ(Take([&] { BSTR n = nullptr; named->GetDefaultName(&n); return n; }()), L"Test View");
    named->Release();

    HostId typeId = 0;
    ASSERT_EQ(viewClass->GetTypeId(&typeId), S_OK);
    // The registry id of the view's GUID fills the upper 16 bits and the lower half is 1. A
    // registry id of 5, for example, would give 0x00050001.
    EXPECT_EQ(typeId, (RegistryIdFromFramework(TestViewGUID) << 16) + 1);
    // The copy has the same value at another address, so the differing answers for the two
    // categories must come from comparing GUID values, not pointers.
    const GUID categoryCopy = HostViewCategoryGUID;
    EXPECT_EQ(viewClass->IsCategory(&categoryCopy), 0);
    EXPECT_EQ(viewClass->IsCategory(&HostDocumentCategoryGUID), 1);
    LONG value = 0;
    EXPECT_EQ(viewClass->GetValue(&value), S_OK);
    EXPECT_EQ(value, 1);

    IEnumInterface* ids = nullptr;
    ASSERT_EQ(viewClass->EnumInterfaces(&ids), S_OK);
    const GUID* got[3] = {};
    ULONG fetched = 0;
    // Asking for three when there are two still delivers both: S_FALSE means fewer than requested,
    // and fetched tells how many entries of got are valid. The entries are pointers to GUIDs, and
    // they are read before the enumerator is released.
    EXPECT_EQ(ids->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(*got[0], "{CD8A64F4-48D2-11D1-8D03-00C0D1570D74}"_guid);
    EXPECT_EQ(*got[1], "{C3E53371-BA24-4FAE-AED2-87E573969344}"_guid);
    ids->Release();

    // Interfaces the class does not answer itself come from the host's inner object.
    KVT::COMPtr<IHostViewClass> inner = KVT::QueryAs<IHostViewClass>(viewClass, IID_IHostViewClass);
    EXPECT_TRUE(inner);
}

// The cursor is followed over two ids, a and b. The first successful Next moves it from 0 to 1,
// the clone starts there and reaches the end after b, and Reset puts the original back to 0 for
// the later calls.
TEST(IterEnumTest, NextSkipResetAndCloneFollowTheCursor)
{
    const GUID a = "{00000001-0000-0000-0000-000000000000}"_guid;
    const GUID b = "{00000002-0000-0000-0000-000000000000}"_guid;
    const GUID* const ids[] = {&a, &b};
    StackComObject<IUnknown> owner(IID_IUnknown);
    auto* e = new KVTCOM::IterEnum(ids, 2, &owner);
    e->AddRef();
    EXPECT_EQ(owner.count, 1u) << "the enumerator holds its owner";

    const GUID* got[3] = {};
    // The nonzero start means that the 0 expected after the exhausted clone must have been written
    // by the enumerator.
    ULONG fetched = 7;
    EXPECT_EQ(e->Next(2, got, nullptr), E_POINTER) << "more than one id needs a fetched count";
    EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(e->Next(1, got, nullptr), S_OK) << "one id needs no fetched count";
    // Getting the first id here also shows that the two refused calls did not move the cursor.
    EXPECT_EQ(got[0], &a);

    IEnumInterface* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(owner.count, 2u);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0], &b) << "the clone goes on from the cursor";
    EXPECT_EQ(clone->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    clone->Release();
    EXPECT_EQ(e->Clone(nullptr), E_POINTER);

    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Next(3, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(1), S_OK);
    // Skip(1) left one id, so skipping five runs past the end and reports S_FALSE.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    e->Release();
    // A count of 0 covers the clone as well, which took its own reference to the owner.
    EXPECT_EQ(owner.count, 0u);
}

// A view-class service that, like many aggregating hosts, takes and drops a reference to the outer object
// while it makes the inner one; it then hands the request to the framework's own service.
class PokingViewClassService final : public FakeService<IViewClassService> {
public:
    explicit PokingViewClassService(IViewClassService* real)
        : FakeService(HostServiceId::ViewClass, IID_IViewClassService), real_(real)
    {}
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** inner) override
    {
        // The outer object has no lasting reference while it is being made. Unless it guards its
        // count during construction, this pair takes it from 0 to 1 and back to 0, and the Release
        // deletes an object whose constructor is still running.
        outer->AddRef();
        outer->Release();
        return real_->CreateInstance(outer, iid, inner);
    }

private:
    KVT::COMPtr<IViewClassService> real_;
};

TEST_F(DocViewTest, AClassSurvivesAHostThatTakesAndDropsAReferenceWhileItIsMade)
{
    IClassRegistry* classes = FrameworkInterface<IClassRegistry>(IID_IClassRegistry);
    void* real = nullptr;
    // The framework's service must be fetched before the replacement is registered. Otherwise the
    // lookup could return the poking service itself, and its CreateInstance would call itself
    // without end.
    ASSERT_EQ(classes->GetObject(HostServiceId::ViewClass, IID_IViewClassService, &real), S_OK);
    auto* poking = new PokingViewClassService(static_cast<IViewClassService*>(real));
    static_cast<IUnknown*>(real)->Release();
    // Filed for the rest of the program; it passes every request on.
    ASSERT_EQ(classes->RegisterClassObject(poking), S_OK);

    auto live = FrameworkExport<HfwTestTrackedLiveCountProc>(HfwTestTrackedLiveCountName);
    // The fixture's own class is already alive, so the count is compared with this starting value,
    // not with zero.
    const ULONG before = live();
    auto* made = new TestViewClass(L"", L"Test View", TestViewTypeId, &module);
    // Read directly after construction, before another tracked object can add an event. A deletion
    // during construction would show up here as a destroyed event.
    const TrackedEvent created = LastTrackedEvent();
    EXPECT_EQ(created.id, HFW_OBJECT_CREATED);
    // Objects are tracked by the address of their IObjInfo part. The cast matters because the
    // comparison is between untyped pointers, and the class object itself may begin at another
    // address.
    EXPECT_EQ(created.object, static_cast<IObjInfo*>(&made->DebugPart()));
    EXPECT_EQ(created.name, L"Unamed object");
    EXPECT_EQ(made->RefCount(), 0u) << "the creator takes the first reference";
    EXPECT_NE(made->InnerClassObject(), nullptr);
    EXPECT_EQ(live(), before + 1);
    made->AddRef();
    made->Release();
    EXPECT_EQ(live(), before) << "the last release deletes it";
}

TEST_F(DocViewTest, AttachMakesOneViewWindowInTheFrameAndStandsInForAFrameWithoutAnOwlObject)
{
    IDocView2* view = MakeView();
    KVT::COMPtr<IClientWindow> client = Client(view);
    ASSERT_TRUE(client);
    CountingFrame frame(frameWindow);
    EXPECT_EQ(Take([&] { BSTR n = nullptr; view->GetName(&n); return n; }()), L"Test Module")
        << "the module's name while there is no window";

    HWND window = nullptr;
    ASSERT_EQ(client->Attach(&frame, &window), S_OK);
    EXPECT_EQ(GetParent(window), frameWindow);
    EXPECT_NE(owl::GetWindowPtr(frameWindow), nullptr) << "a stand-in for the frame";
    EXPECT_EQ(Take([&] { BSTR n = nullptr; view->GetName(&n); return n; }()), L"Test View");

    HWND second = nullptr;
    EXPECT_EQ(client->Attach(&frame, &second), E_FAIL);
    EXPECT_TRUE(IsWindow(window)) << "the first window stays";
    // The refused Attach left no second view window behind, not even one without a handle returned
    // to the caller.
    EXPECT_EQ(TestView::live, 1);

    EXPECT_EQ(client->Detach(), S_OK);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(owl::GetWindowPtr(frameWindow), nullptr) << "the stand-in goes with the view window";
    EXPECT_TRUE(IsWindow(frameWindow)) << "the frame's own window stays";
    // The client pointer holds a reference too. Dropping it first makes the Release below the last
    // one, so the document view is destroyed while the frame object still exists.
    client = nullptr;
    view->Release();
}

TEST_F(DocViewTest, AttachReusesTheOwlObjectOfAKnownFrame)
{
    // Declared first and therefore destroyed last, so the frame's window outlives the view window
    // that is its child.
    owl::TWindow owlFrame(nullptr, L"Frame");
    ASSERT_TRUE(owlFrame.Create());
    IDocView2* view = MakeView();
    CountingFrame frame(owlFrame.GetHandle());
    HWND window = nullptr;
    ASSERT_EQ(Client(view)->Attach(&frame, &window), S_OK);
    // The cast is valid because this fixture's class makes its document views as TestDocView.
    auto* docView = static_cast<TestDocView*>(view);
    ASSERT_NE(docView->View(), nullptr);
    EXPECT_EQ(docView->View()->GetParentO(), &owlFrame);
    view->Release();
    EXPECT_FALSE(IsWindow(window)) << "destruction deletes the view window";
}

TEST_F(DocViewTest, QueryCloseAsksTheWindowThenTheHost)
{
    IDocView2* view = MakeView();
    CountingFrame frame(frameWindow);
    HWND window = nullptr;
    ASSERT_EQ(Client(view)->Attach(&frame, &window), S_OK);
    // Starts as true so that the false expected below has to be written by QueryClose.
    VARIANT_BOOL mayClose = VARIANT_TRUE;

    TestView::canClose = false;
    EXPECT_EQ(view->QueryClose(&mayClose), S_FALSE);
    EXPECT_EQ(mayClose, VARIANT_FALSE);
    EXPECT_EQ(host.queryCloses, 0) << "the host is not asked when the window refuses";

    TestView::canClose = true;
    host.veto = true;
    EXPECT_EQ(view->QueryClose(&mayClose), S_FALSE);
    EXPECT_EQ(host.queryCloses, 1);

    host.veto = false;
    EXPECT_EQ(view->QueryClose(&mayClose), S_OK);
    EXPECT_EQ(mayClose, VARIANT_TRUE);
    view->Release();
}

TEST_F(DocViewTest, CloseRunsOnceAndReleasesTheHostViewOnce)
{
    IDocView2* view = MakeView();
    EXPECT_EQ(host.count, 2u) << "the document view holds the host view object";
    CountingFrame frame(frameWindow);
    HWND window = nullptr;
    ASSERT_EQ(Client(view)->Attach(&frame, &window), S_OK);

    // The value 1 is S_FALSE, which is a success code to the SUCCEEDED macro. Close must therefore
    // look for S_OK itself, or it would tear the view down despite the refusal.
    frame.closeAnswer = 1;
    EXPECT_EQ(view->Close(), 1) << "the frame's refusal is passed on";
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(host.closed, 0);

    frame.closeAnswer = S_OK;
    EXPECT_EQ(view->Close(), S_OK);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(owl::GetWindowPtr(frameWindow), nullptr) << "the frame's stand-in is freed";
    EXPECT_EQ(host.closed, 1);
    // One reference is left, the test's own; the document view's was given up during Close, before
    // its destruction.
    EXPECT_EQ(host.count, 1u);

    EXPECT_EQ(view->Close(), S_OK);
    // The two calls are the refused one and the accepted one. The third Close did not reach the
    // frame.
    EXPECT_EQ(frame.closes, 2) << "a second Close does nothing";
    EXPECT_EQ(host.closed, 1);

    // The address is taken while the view exists, because the Release below destroys it.
    // Afterwards it is only compared, not dereferenced.
    const void* debugPart = static_cast<IObjInfo*>(&static_cast<TestDocView*>(view)->DebugPart());
    view->Release();
    const TrackedEvent last = LastTrackedEvent();
    EXPECT_EQ(last.id, HFW_OBJECT_DESTROYED);
    EXPECT_EQ(last.object, debugPart);
    EXPECT_EQ(host.count, 1u) << "destruction after Close releases nothing more";
}

TEST_F(DocViewTest, DestructionWithoutCloseReleasesTheHostViewAndTheWindow)
{
    IDocView2* view = MakeView();
    CountingFrame frame(frameWindow);
    HWND window = nullptr;
    ASSERT_EQ(Client(view)->Attach(&frame, &window), S_OK);
    view->Release();
    EXPECT_EQ(host.count, 1u);
    EXPECT_EQ(host.closed, 0) << "only Close tells the host the view closed";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(owl::GetWindowPtr(frameWindow), nullptr);
}

// No window is attached, so activation has to work for a document view that has none yet.
TEST_F(DocViewTest, ActivateTellsTheInnerClassObjectThenTheHostView)
{
    IDocView2* view = MakeView();
    const ULONG before = InnerActivations(viewClass);
    EXPECT_EQ(view->Activate(), S_OK);
    EXPECT_EQ(InnerActivations(viewClass), before + 1);
    EXPECT_EQ(host.activated, 1);
    view->Release();
}

TEST_F(DocViewTest, OpenViewsCountWithEveryDocumentViewMadeAndDestroyed)
{
    // Starts at -1 so that the 0 expected next must come from the call.
    LONG open = -1;
    viewClass->GetOpenViewCount(0, &open);
    EXPECT_EQ(open, 0);
    IDocView2* first = MakeView();
    IDocView2* second = MakeView();
    viewClass->GetOpenViewCount(0, &open);
    EXPECT_EQ(open, 2);
    // The three are the fixture's reference and one for each of the two document views.
    EXPECT_EQ(viewClass->RefCount(), 3u) << "each document view holds the class";
    first->Release();
    viewClass->GetOpenViewCount(0, &open);
    EXPECT_EQ(open, 1);
    second->Release();
    EXPECT_EQ(viewClass->OpenViewCount(), 0);
}

// The packed value is the second value shifted up by 16 bits, joined with the low 16 bits of the
// first. From 0x12345678 only 0x5678 remains, and 9 becomes 0x00090000, which gives 0x00095678.
// With 0x12345 the shift pushes the leading 1 out of the 32 bits, leaving 0x23450000 and so
// 0x23455678.
TEST_F(DocViewTest, GetIdsPacksTheSecondValueAboveTheLowHalfOfTheFirst)
{
    struct Case {
        LONG first;
        LONG second;
        ULONG packed;
    };
    const Case cases[] = {
        {0x12345678, 9, 0x00095678u},
        {0x12345678, 0x12345, 0x23455678u},
    };
    IDocView2* view = MakeView();
    for (const Case& c : cases) {
        view->SetValue1(c.first);
        view->SetValue2(c.second);
        HostId typeId = 0;
        ULONG packed = 0;
        ASSERT_EQ(view->GetIds(&typeId, &packed), S_OK);
        EXPECT_EQ(typeId, TestViewTypeId());
        EXPECT_EQ(packed, c.packed) << std::hex << c.first << " " << c.second;
    }
    view->Release();
}

TEST_F(DocViewTest, TheHostsCommandsReachTheViewWindowsTablesThroughTheDocumentView)
{
    IDocView2* view = MakeView();
    KVT::COMPtr<IHFWCommandHandler> handler = KVT::QueryAs<IHFWCommandHandler>(view, IID_IHFWCommandHandler);
    ASSERT_TRUE(handler);
    RecordingCommandUI state;
    EXPECT_EQ(handler->Update(HostCopyCommand, &state), S_OK) << "harmless before the window exists";
    EXPECT_TRUE(state.calls.empty());

    CountingFrame frame(frameWindow);
    HWND window = nullptr;
    ASSERT_EQ(Client(view)->Attach(&frame, &window), S_OK);
    EXPECT_EQ(handler->Update(HostCopyCommand, &state), S_OK);
    // The whole list is compared, so the text must be set before the enabling and nothing else may
    // be called.
    EXPECT_EQ(state.calls, (std::vector<std::wstring>{L"text Copy Test View", L"enable -1"}));

    ASSERT_EQ(view->Close(), S_OK);
    // Without this the two calls recorded above would still be in the list and hide what the next
    // Update does.
    state.calls.clear();
    handler->Update(HostCopyCommand, &state);
    EXPECT_TRUE(state.calls.empty()) << "the closed view's window is no longer reached";
    // The handler's reference kept the document view usable after Close. It is dropped first so
    // that the Release below is the last.
    handler = nullptr;
    view->Release();
}

} // namespace
