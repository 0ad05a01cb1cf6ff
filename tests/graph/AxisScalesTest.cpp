// The library's side of the host's axis scales, over the running stand-in framework.
#include "graph/AxisScales.h"
#include "host/app/HostStartup.h"
#include "tests/graph/HfwHooks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace MGraph1;

// Starting the host here, once for the whole test program, gives the tests below a running
// framework. SetUp's ASSERT records a failed start as a fatal failure, and GoogleTest then skips
// the tests.
class HostEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(StartHost(), S_OK); }
    void TearDown() override { StopHost(); }
};
// Registered while statics are initialised, so before RUN_ALL_TESTS can run. GoogleTest takes
// ownership of the environment, so nothing here deletes it.
const auto* const hostEnvironment = testing::AddGlobalTestEnvironment(new HostEnvironment);

using graphtest::Hook;
using graphtest::ScaleLog;
void ClearLog() { graphtest::ClearScaleLog(); }

// A scale whose only interface is IAxisScale.
struct BareScale : IAxisScale {
    // Hands out the pointer without an AddRef, which is harmless here because the counts below are
    // constants.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = (iid == IID_IUnknown || iid == IID_IAxisScale) ? this : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    // Fixed counts, with no delete in Release: the test keeps this object on the stack, and its
    // lifetime is the scope's.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetUnits(const AxisTransform*, KVT::IKVTString*) override { return S_OK; }
    STDMETHODIMP GetUnits(AxisTransform*, KVT::IKVTString**) override { return S_OK; }
    STDMETHODIMP SetVisibleRange(const double*) override { return S_OK; }
    STDMETHODIMP GetVisibleRange(double*) override { return S_OK; }
    STDMETHODIMP SetPixelRect(const RECT*) override { return S_OK; }
    STDMETHODIMP GetPixelMap(LONG*, AxisTransform*) override { return S_OK; }
    STDMETHODIMP MeasureMargin(LONG, HDC, LONG, LONG*) override { return S_OK; }
    STDMETHODIMP GetRegularTicks(double*, double*, double*) override { return S_OK; }
    STDMETHODIMP SetTitle(KVT::IKVTString*) override { return S_OK; }
    STDMETHODIMP Show(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP Draw(HDC, HDC, VARIANT_BOOL) override { return S_OK; }
};

TEST(ScaleFactory, AFailedLookupIsTriedAgain)
{
    // The factory pointer is kept once found, so a failed lookup can be seen only in a process
    // where no earlier test has found it.
    graphtest::InAFreshProcess([] {
        auto withhold = Hook<HfwTestWithholdAxisScaleFactoryProc>(HfwTestWithholdAxisScaleFactoryName);
        withhold(TRUE);
        EXPECT_EQ(GetScaleFactory(), nullptr);
        EXPECT_EQ(CreatePlainScale(-1, PlainXScaleFlags), nullptr);
        withhold(FALSE);
        IAxisScaleFactory* factory = GetScaleFactory();
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(GetScaleFactory(), factory);
        // The factory can't be looked up now, so the same pointer has to come from the kept one.
        withhold(TRUE);
        EXPECT_EQ(GetScaleFactory(), factory) << "kept once found";
        withhold(FALSE);
    });
}

TEST(ScaleFactory, PlainScalesAndRangesCrossingAsMaxMin)
{
    ClearLog();
    // Counted first and compared after Release: the test asks for balance, whatever number was
    // alive before.
    const ULONG live = Hook<HfwTestLiveAxisScaleCountProc>(HfwTestLiveAxisScaleCountName)();
    IAxisScale* x = CreatePlainScale(-1, PlainXScaleFlags);
    ASSERT_NE(x, nullptr);
    // The helpers take the minimum first while the interface takes the maximum first: (2, 5) is
    // logged as "5 2", and GetScaleRange turns it back into {2, 5}.
    SetScaleRange(x, 2, 5);
    const auto range = GetScaleRange(x);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, 2);
    EXPECT_EQ(range->second, 5);
    SetScaleDataLimits(x, -1, 3);
    SetScaleBounds(x, 0, 10);
    SetScaleSpan(x, 0.5);
    SetScaleOption(x, AxisScaleUserFlag);
    // Options add up: the flag logged as 512 stays set, and 0x1 makes it 513.
    SetScaleOption(x, 0x1);
    EXPECT_EQ(ScaleLog(), "factory CreateAxisScale -1 67\n"
                          "-1 SetVisibleRange 5 2\n"
                          "-1 SetDataLimits 3 -1\n"
                          "-1 SetBounds 10 0\n"
                          "-1 SetSpan 0.5\n"
                          "-1 SetOptions 512\n"
                          "-1 SetOptions 513\n");
    x->Release();
    EXPECT_EQ(Hook<HfwTestLiveAxisScaleCountProc>(HfwTestLiveAxisScaleCountName)(), live);
}

TEST(ScaleFactory, ReadyWhenBothScalesHaveABand)
{
    IAxisScale* x = CreatePlainScale(0, PlainXScaleFlags);
    IAxisScale* y = CreatePlainScale(0, PlainYScaleFlags);
    BareScale bare;
    EXPECT_FALSE(ScalesReady(x, y));
    const RECT xBand{60, 90, 200, 150};
    // A band on one scale isn't enough. ScalesReady turns true only after y has its rectangle too.
    x->SetPixelRect(&xBand);
    EXPECT_FALSE(ScalesReady(x, y)) << "y has no band";
    EXPECT_FALSE(ScalesReady(x, nullptr));
    const RECT yBand{0, 0, 60, 90};
    y->SetPixelRect(&yBand);
    EXPECT_TRUE(ScalesReady(x, y));
    // BareScale refuses every id but two in QueryInterface, so whatever needs a further interface
    // has to cope with E_NOINTERFACE.
    EXPECT_FALSE(ScalesReady(x, &bare)) << "no limits interface";
    const auto band = ScaleAxisRect(y);
    ASSERT_TRUE(band.has_value());
    EXPECT_EQ(band->bottom, 90);
    EXPECT_FALSE(ScaleAxisRect(&bare).has_value());
    ClearLog();
    SetScaleBounds(&bare, 0, 1); // skipped silently
    // A null scale is skipped in the same way, and the empty log shows that neither call reached a
    // framework scale.
    SetScaleRange(nullptr, 0, 1);
    EXPECT_EQ(ScaleLog(), "");
    x->Release();
    y->Release();
}

} // namespace
