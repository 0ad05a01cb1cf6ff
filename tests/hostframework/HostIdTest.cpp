// Host ids made from GUIDs, against the id registry of the running host's bin/Hfw.dll.
//
// Tests that count registry lookups use GUIDs of their own, so no other test has filled their caches.
#include "HostedFramework.h"
#include "core/XKVT.h"

#include <stdexcept>

namespace {

// Reads from the framework library how often it was asked for the id of this GUID. A missing
// export gives ~0u, which fails both the exact counts and the at-most-one check below, where 0
// would look like a cached id.
ULONG GetIdCallCount(const GUID& guid)
{
    auto count = FrameworkExport<HfwTestGetIdCallCountProc>(HfwTestGetIdCallCountName);
    return count != nullptr ? count(&guid) : ~0u;
}

// The fatal assertion leaves only this helper, so a test that calls it runs on and then meets ~0u
// from GetIdCallCount or an old count.
void ResetIdCallCounts()
{
    auto reset = FrameworkExport<HfwTestResetIdCallCountsProc>(HfwTestResetIdCallCountsName);
    ASSERT_NE(reset, nullptr);
    reset();
}

// Marks a getter whose result is the bare registry id. The other rows add 0, 1 or 16, so ~0u
// cannot be mistaken for an offset.
constexpr HostId kRegistryIdOnly = ~0u;

struct NamedGetter {
    const char* name;
    HostId (*get)();
    const GUID* guid;
    HostId n; // kRegistryIdOnly for the getters of the 16-bit registry id
};

// GetHostClassSetId and GetProgressServiceId share HostClassSetGUID, so the limit of one lookup
// per GUID also covers two getters that must use the same cached id.
const NamedGetter kNamedGetters[] = {
    {"GetHostDataEventSetId", GetHostDataEventSetId, &HostDataEventSetGUID, kRegistryIdOnly},
    {"GetHostClassSetId", GetHostClassSetId, &HostClassSetGUID, kRegistryIdOnly},
    {"GetHostEventSetId", GetHostEventSetId, &HostEventSetGUID, kRegistryIdOnly},
    {"GetECGDocTypeId", GetECGDocTypeId, &ECGDocGUID, kRegistryIdOnly},
    {"GetAnalyserChildDataKey", GetAnalyserChildDataKey, &AnalyserChildDataGUID, 0},
    {"GetChannelCalcInterfaceKey", GetChannelCalcInterfaceKey, &ChannelCalcInterfaceGUID, 0},
    {"GetProgressServiceId", GetProgressServiceId, &HostClassSetGUID, 16},
    {"RR/Time view type", GetViewTypeId<RRViewGUID>, &RRViewGUID, 1},
    {"QT/Time view type", GetViewTypeId<QTViewGUID>, &QTViewGUID, 1},
    {"QT/RR view type", GetViewTypeId<QTRRViewGUID>, &QTRRViewGUID, 1},
    {"Averaging view type", GetViewTypeId<AveragingViewGUID>, &AveragingViewGUID, 1},
    {"Beat Classifier view type", GetViewTypeId<ClassifierViewGUID>, &ClassifierViewGUID, 1},
    {"Table View type", GetViewTypeId<TableViewGUID>, &TableViewGUID, 1},
    {"Waterfall view type", GetViewTypeId<WaterfallViewGUID>, &WaterfallViewGUID, 1},
};

TEST(HostId, NamedGettersGiveTheRegistryIdOrTheIdMadeFromIt)
{
    for (const NamedGetter& g : kNamedGetters) {
        SCOPED_TRACE(g.name);
        const HostId registryId = RegistryIdFromFramework(*g.guid);
        // Both bounds are checked before the shift. 0 is what RegistryIdFromFramework gives on
        // failure, and an id below 0x8000 fits the upper half of a 32-bit id: 0x0034 with n = 16
        // becomes 0x00340010.
        ASSERT_GT(registryId, 0u);
        ASSERT_LT(registryId, 0x8000u);
        const HostId expected = g.n == kRegistryIdOnly ? registryId : (registryId << 16) + g.n;
        EXPECT_EQ(g.get(), expected);
        EXPECT_EQ(g.get(), expected) << "second call";
    }
}

TEST(HostId, NamedGettersAskTheRegistryAtMostOncePerGuid)
{
    ResetIdCallCounts();
    for (int round = 0; round < 2; ++round)
        for (const NamedGetter& g : kNamedGetters)
            g.get();
    // At most one, not exactly one: if an earlier test already filled a getter's cache, the count
    // after the reset stays 0.
    for (const NamedGetter& g : kNamedGetters)
        EXPECT_LE(GetIdCallCount(*g.guid), 1u) << g.name;
    EXPECT_EQ(GetProgressServiceId(), (GetHostClassSetId() << 16) + 16);
}

constexpr GUID kSharedGuid = "{6C1F3B8E-2A47-4D59-9E0B-1F2A3B4C5D60}"_guid;

TEST(HostId, EveryFormOfOneGuidSharesOneLookup)
{
    ResetIdCallCounts();
    // The first call is a form with an offset, so the lookup happens there. The bare registry id
    // fetched next must still come out without the 3.
    const HostId plus3 = GetHostId<kSharedGuid, 3>();
    const HostId registryId = GetRegistryId<kSharedGuid>();
    const HostId plus0 = GetHostId<kSharedGuid, 0>();
    const HostId viewType = GetViewTypeId<kSharedGuid>();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((GetHostId<kSharedGuid, 3>()), plus3);
        EXPECT_EQ(GetRegistryId<kSharedGuid>(), registryId);
    }
    // Read before RegistryIdFromFramework is called below, because that asks the registry itself
    // and would raise the count to 2.
    EXPECT_EQ(GetIdCallCount(kSharedGuid), 1u);

    EXPECT_EQ(registryId, RegistryIdFromFramework(kSharedGuid));
    EXPECT_EQ(plus0, registryId << 16);
    EXPECT_EQ(viewType, (registryId << 16) + 1);
    EXPECT_EQ(plus3, (registryId << 16) + 3);
}

// A lookup that fails leaves nothing cached: the next call asks again, and then never more.
constexpr GUID kThrowingGuid = "{6C1F3B8E-2A47-4D59-9E0B-1F2A3B4C5D61}"_guid;
// Each failure case needs its own GUID: after a case has succeeded the id is cached, and a second
// case on that GUID would never reach the registry to fail.
constexpr GUID kFailingGuid = "{6C1F3B8E-2A47-4D59-9E0B-1F2A3B4C5D62}"_guid;

// One way for a lookup to fail: inject arms the failure for the next lookup, and expectFailure
// calls the getter it is given and checks how the failure reaches the caller.
struct FailedLookup {
    const char* name;
    const GUID* guid;
    HostId (*plusN)();
    HostId (*registryId)();
    void (*inject)();
    void (*expectFailure)(HostId (*get)());
};

// An exception from the registry must arrive as the std::runtime_error it was, while a failed
// HRESULT must arrive as an XKVT that carries the code.
const FailedLookup kFailedLookups[] = {
    {"the registry throws", &kThrowingGuid, GetHostId<kThrowingGuid, 5>, GetRegistryId<kThrowingGuid>,
     [] { FrameworkExport<HfwTestThrowNextGetIdProc>(HfwTestThrowNextGetIdName)(); },
     [](HostId (*get)()) { EXPECT_THROW(get(), std::runtime_error); }},
    {"the registry answers a failure", &kFailingGuid, GetHostId<kFailingGuid, 5>, GetRegistryId<kFailingGuid>,
     [] { FrameworkExport<HfwTestFailNextGetIdProc>(HfwTestFailNextGetIdName)(E_ACCESSDENIED); },
     [](HostId (*get)()) {
         try {
             get();
             ADD_FAILURE() << "no exception";
         } catch (const XKVT& e) {
             EXPECT_EQ(e.Code(), E_ACCESSDENIED);
         }
     }},
};

TEST(HostId, FailedLookupIsAskedAgainOnTheNextCall)
{
    // The inject functions call these exports without a null check, so their presence is settled
    // before the loop.
    ASSERT_NE(FrameworkExport<HfwTestThrowNextGetIdProc>(HfwTestThrowNextGetIdName), nullptr);
    ASSERT_NE(FrameworkExport<HfwTestFailNextGetIdProc>(HfwTestFailNextGetIdName), nullptr);
    for (const FailedLookup& c : kFailedLookups) {
        SCOPED_TRACE(c.name);
        ResetIdCallCounts();
        c.inject();
        c.expectFailure(c.plusN);
        EXPECT_EQ(GetIdCallCount(*c.guid), 1u);

        const HostId id = c.plusN();
        EXPECT_EQ(GetIdCallCount(*c.guid), 2u);
        EXPECT_EQ(c.plusN(), id);
        // Both forms share one cache entry, so the bare id needs no third lookup. The shift drops
        // the offset: 0x00340005 >> 16 is 0x0034.
        EXPECT_EQ(c.registryId(), id >> 16);
        EXPECT_EQ(GetIdCallCount(*c.guid), 2u) << "cached after the successful lookup";
        // Comes last because this call is itself counted as a lookup.
        EXPECT_EQ(id, (RegistryIdFromFramework(*c.guid) << 16) + 5);
    }
}

} // namespace
