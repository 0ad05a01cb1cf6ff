// The trace palette and the reading of a channel's display properties.
#include "HostedFramework.h"

#include "hostframework/ChannelDisplayInfo.h"
#include "hostframework/TracePalette.h"
#include "platform/gdi/Dc.h"
#include "tests/common/StackComObject.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Selects limited on a screen of the given depth, from the other mode, so that the request takes effect.
void SelectOn(int bitsPerPixel, bool limited)
{
    // Going through the opposite mode matters because a request equal to the current one does
    // nothing. Without this step a second SelectOn with the same flag but another depth would
    // leave the old palette in place.
    SelectTracePalette(!limited);
    platform::ScreenMetrics metrics;
    metrics.bitsPixel = bitsPerPixel;
    // The metrics are replaced only until this function returns. The chosen palette outlives them,
    // and the tests read it afterwards.
    const platform::ScreenMetricsScope screen(metrics);
    SelectTracePalette(limited);
}

TEST(TracePaletteTest, TheScreenDepthAndTheRequestChooseThePalette)
{
    struct Case {
        int bits;
        bool limited;
        uint16_t n, s, c;
        COLORREF first;
    };
    // At 8 bits the 12 colours come even though limited is false, while at 24 bits the flag
    // decides. The first two rows start with the same colour, so only n and c tell them apart. In
    // each row n is s + c, as 18 + 19 = 37.
    const Case cases[] = {
        {8, false, 12, 0, 12, 0x000000FF},  // basic FF0000
        {24, true, 20, 0, 20, 0x000000FF},
        {24, false, 37, 18, 19, 0x000000D5}, // full D50000
    };
    for (const Case& c : cases) {
        SelectOn(c.bits, c.limited);
        const TracePalette& palette = CurrentTracePalette();
        EXPECT_EQ(palette.n, c.n) << c.bits << " " << c.limited;
        EXPECT_EQ(palette.s, c.s);
        EXPECT_EQ(palette.c, c.c);
        EXPECT_EQ(palette.colours[0], c.first);
    }
    SelectOn(24, false);
    EXPECT_EQ(CurrentTracePalette().colours[1], 0x000058EAu) << "EA5800 as 0x00BBGGRR";
    // This grey reads the same in either byte order, so the check of index 1 above is the one that
    // proves the order.
    EXPECT_EQ(CurrentTracePalette().colours[36], 0x00555555u);
}

TEST(TracePaletteTest, TheSameRequestChangesNothing)
{
    SelectOn(24, true);
    platform::ScreenMetrics metrics;
    metrics.bitsPixel = 8;
    const platform::ScreenMetricsScope screen(metrics);
    // The screen now reports 8 bits but the mode is already limited, so the 20 colours chosen at
    // 24 bits must stay.
    SelectTracePalette(true);
    EXPECT_EQ(CurrentTracePalette().n, 20) << "the screen is not asked again";
}

// A channel's property object answering the values of a table by property id.
class TableProperties final : public StackComObject<IHostPropertyObject> {
public:
    explicit TableProperties(std::map<HostId, LONG> values) : StackComObject(IID_IHostPropertyObject), values_(std::move(values)) {}

    STDMETHODIMP GetShort(IUnknown* key, SHORT* value) override { return Read(key, value); }
    STDMETHODIMP GetLong(IUnknown* key, LONG* value) override { return Read(key, value); }
    STDMETHODIMP GetUShort(IUnknown* key, USHORT* value) override { return Read(key, value); }

private:
    // Looks the key's id up and narrows the LONG to the caller's type. An id absent from the table
    // gives 0 with S_OK, so a reader cannot tell it from a stored 0.
    template <class T>
    HRESULT Read(IUnknown* key, T* value)
    {
        // The cast is unchecked: each key passed in must be a FakePropertyKey.
        const auto it = values_.find(static_cast<FakePropertyKey*>(key)->propertyId);
        *value = it != values_.end() ? static_cast<T>(it->second) : T{};
        return S_OK;
    }
    std::map<HostId, LONG> values_;
};

// Maps a colour number m to the colour 0x00010000 + m.
class NumberColours final : public StackComObject<IHostDisplaySettings> {
public:
    NumberColours() : StackComObject(IID_IHostDisplaySettings) {}
    STDMETHODIMP GetColor(LONG index, COLORREF* color) override
    {
        *color = 0x00010000u + static_cast<COLORREF>(index);
        return S_OK;
    }
};

TEST(ChannelDisplayInfoTest, ReadsEveryPropertyAndTakesBothColoursFromOnePalette)
{
    TableProperties channel({{0x800c000c, 0}, {0x800c000d, 40}, {0x800c000a, 25}, {0x800c000b, 7},
                             {0x800c000e, 3}, {0x800c0009, 1}, {0x800c0006, 1}, {0x800c0007, 0},
                             {0x800c004b, 1}});
    NumberColours source;
    ChannelDisplayInfo withSource{&channel, &source};
    withSource.Load();
    // The full palette is expected even when the test before it left the limited one selected, so
    // Load has to choose the palette itself.
    EXPECT_EQ(withSource.traceColour, 0x0000BFA8u) << "40 mod 37 = 3 of the full palette: A8BF00";
    EXPECT_EQ(withSource.secondColour, 0x00010019u) << "the source's colour 25";
    EXPECT_EQ(withSource.value0C, 1) << "0 reads as 1";
    EXPECT_EQ(withSource.value0B, 7);
    EXPECT_EQ(withSource.value0E, 3);
    EXPECT_EQ(withSource.value09, 1);
    EXPECT_EQ(withSource.displayFlag1, 1);
    EXPECT_EQ(withSource.displayFlag2, 0);
    EXPECT_EQ(withSource.displayFlag3, 1);

    // Without a source the 20 limited colours serve both colours, however the palette was left.
    TableProperties plain({{0x800c000c, 2}, {0x800c000d, 25}, {0x800c000a, 25}});
    // The first pass starts from the palette the load with a source left, the second from the one
    // the first pass left. Equal results show that neither matters.
    for (int load = 0; load < 2; ++load) {
        ChannelDisplayInfo info{&plain, nullptr};
        info.Load();
        EXPECT_EQ(info.traceColour, 0x00000080u) << "25 mod 20 = 5 of the basic palette: 800000; load " << load;
        EXPECT_EQ(info.secondColour, 0x00000080u) << "0 + 25 mod 20 = 5; load " << load;
        // A stored 2 comes through unchanged, unlike the stored 0 above.
        EXPECT_EQ(info.value0C, 2);
    }
}

} // namespace
