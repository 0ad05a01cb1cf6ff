// The framework's object tracker through IObjectTracker of the running host.
#include "tests/common/StackComObject.h"
#include "HostFixture.h"
#include "platform/hostsdk/Framework.h"

#include <string>
#include <vector>

namespace {

// The debug-name part of a tracked object; counts its calls and its references.
class FakeObjInfo final : public StackComObject<IObjInfo> {
public:
    explicit FakeObjInfo(std::wstring name) : StackComObject(IID_IObjInfo), name(std::move(name)) {}
    STDMETHODIMP GetName(BSTR* out) override
    {
        // Counted so that a test can show the name is asked for once, at creation, and not again.
        ++nameCalls;
        *out = name.empty() ? nullptr : SysAllocString(name.c_str());
        return S_OK;
    }
    std::wstring name;
    int nameCalls = 0;
};

// One tracked event as the test exports report it. The object is compared by address and never
// called through, so it may describe something already destroyed.
struct Record {
    HostId eventId;
    const void* object;
    std::wstring name;
    bool operator==(const Record&) const = default;
};

// Sends events in through the COM interface and reads the results back through test functions
// exported by the framework, since the tracker interface is used here only for reporting.
class ObjectTrackerTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        tracker = ClassObject<IObjectTracker>(CLSID_HFWFrameWork, IID_IObjectTracker);
        ASSERT_NE(tracker, nullptr);
        eventCount = FrameworkExport<HfwTestTrackedEventCountProc>(HfwTestTrackedEventCountName);
        eventAt = FrameworkExport<HfwTestTrackedEventProc>(HfwTestTrackedEventName);
        liveCount = FrameworkExport<HfwTestTrackedLiveCountProc>(HfwTestTrackedLiveCountName);
        ASSERT_TRUE(eventCount && eventAt && liveCount);
    }
    void TearDown() override
    {
        if (tracker != nullptr)
            tracker->Release();
        HostFixture::TearDown();
    }

    // Copies the whole record in the order of the events, and checks its upper end on the way.
    std::vector<Record> Records() const
    {
        std::vector<Record> records;
        for (ULONG i = 0; i < eventCount(); ++i) {
            Record r{};
            BSTR name = nullptr;
            EXPECT_EQ(eventAt(i, &r.eventId, &r.object, &name), S_OK);
            // A null BSTR stands for an empty string, but a std::wstring must not be built from a
            // null pointer.
            r.name = name != nullptr ? name : L"";
            SysFreeString(name);
            records.push_back(r);
        }
        // The count itself is one past the last index and must be refused; for an empty record
        // that is index 0.
        EXPECT_EQ(eventAt(eventCount(), nullptr, nullptr, nullptr), E_INVALIDARG);
        return records;
    }

    IObjectTracker* tracker = nullptr;
    HfwTestTrackedEventCountProc eventCount = nullptr;
    HfwTestTrackedEventProc eventAt = nullptr;
    HfwTestTrackedLiveCountProc liveCount = nullptr;
};

TEST_F(ObjectTrackerTest, CreationAndDestructionAreRecordedWithTheNameGivenAtCreation)
{
    FakeObjInfo view(L"RR/Time view");
    FakeObjInfo viewClass(L"view class");
    EXPECT_EQ(tracker->TrackObject(HFW_OBJECT_CREATED, &viewClass), S_OK);
    EXPECT_EQ(tracker->TrackObject(HFW_OBJECT_CREATED, &view), S_OK);
    EXPECT_EQ(liveCount(), 2u);
    // The new name must not turn up anywhere: the destruction is recorded under the name kept from
    // the creation.
    view.name = L"renamed while dying";
    EXPECT_EQ(tracker->TrackObject(HFW_OBJECT_DESTROYED, &view), S_OK);

    const std::vector<Record> expected{{HFW_OBJECT_CREATED, &viewClass, L"view class"},
                                       {HFW_OBJECT_CREATED, &view, L"RR/Time view"},
                                       {HFW_OBJECT_DESTROYED, &view, L"RR/Time view"}};
    EXPECT_EQ(Records(), expected);
    // Two objects made and one destroyed leave one alive.
    EXPECT_EQ(liveCount(), 1u);
    EXPECT_EQ(view.nameCalls, 1) << "a dying object is not called";
    EXPECT_EQ(view.count, 0u) << "the tracker holds no references";
}

TEST_F(ObjectTrackerTest, OddEventsAreAnsweredAndRecordedAsTheyCame)
{
    FakeObjInfo object(L"thing");
    FakeObjInfo nameless(L"");
    EXPECT_EQ(tracker->TrackObject(HFW_OBJECT_DESTROYED, &object), S_FALSE) << "never made";
    EXPECT_EQ(tracker->TrackObject(HFW_OBJECT_CREATED, &nameless), S_OK);
    EXPECT_EQ(tracker->TrackObject(HFW_OBJECT_CREATED, &nameless), S_FALSE) << "made twice";
    EXPECT_EQ(tracker->TrackObject(0x80030001, &object), E_INVALIDARG);
    EXPECT_EQ(tracker->TrackObject(HFW_OBJECT_CREATED, nullptr), E_POINTER);

    // Five calls leave three records: the unknown event id and the null object are refused without
    // a trace. The destruction has an empty name although the object is called "thing", as no
    // creation had stored one.
    const std::vector<Record> expected{{HFW_OBJECT_DESTROYED, &object, L""},
                                       {HFW_OBJECT_CREATED, &nameless, L""},
                                       {HFW_OBJECT_CREATED, &nameless, L""}};
    EXPECT_EQ(Records(), expected);
    // The repeated creation is recorded but not counted as a second live object.
    EXPECT_EQ(liveCount(), 1u);
}

TEST_F(ObjectTrackerTest, ANewRunStartsWithAnEmptyRecord)
{
    FakeObjInfo object(L"thing");
    tracker->TrackObject(HFW_OBJECT_CREATED, &object);
    // The interface is given back before the host stops, and cleared so that TearDown does not
    // release it again.
    tracker->Release();
    tracker = nullptr;
    StopHost();
    ASSERT_EQ(StartHost(), S_OK);
    // The export pointers fetched in SetUp are used for the second run as well. The first run had
    // one event and one live object, so zeros here mean that both were reset.
    EXPECT_EQ(eventCount(), 0u);
    EXPECT_EQ(liveCount(), 0u);
}

} // namespace
