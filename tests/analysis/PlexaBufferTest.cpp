// Reading a beat window through the host's data document: zeros before the block and for what the host
// does not deliver, the host's own address and reading values passed through unchanged, no reader kept.
#include "analysis/PlexaBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// A reader over a vector from a position.
class VectorStream final : public ISampleStream {
public:
    // Each reader adds itself to the shared counter here and takes itself off in Release when its
    // last reference goes. A test that finds the counter at 0 after a read therefore knows that no
    // reader was left unreleased.
    VectorStream(const std::vector<float>& samples, LONG position, int* live)
        : samples_(samples), position_(position), live_(live)
    {
        ++*live_;
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // Success hands out one more reference, which the caller has to release; a refusal clears
        // the pointer and leaves the count as it was.
        if (iid != IID_IUnknown && iid != IID_ISampleStream) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because the member no longer exists once the object has
        // deleted itself.
        const ULONG n = --references_;
        if (n == 0) {
            --*live_;
            delete this;
        }
        return n;
    }
    STDMETHODIMP Skip(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPosition(LONG* position) override
    {
        *position = position_;
        return S_OK;
    }
    STDMETHODIMP IsComplete(VARIANT_BOOL* complete) override
    {
        *complete = VARIANT_TRUE;
        return S_OK;
    }
    STDMETHODIMP Read(LONG count, float* buffer, LONG* read) override
    {
        // A read delivers at most what remains: at position 195 of 200 samples, a count of 10
        // gives n = 5. At position 200, n is 0 and the buffer is left untouched, so the zeros a
        // test expects there must come from the code under test. The position must not exceed the
        // sample count, or n would be negative.
        const LONG n = std::min<LONG>(count, static_cast<LONG>(samples_.size()) - position_);
        std::copy_n(samples_.begin() + position_, n, buffer);
        position_ += n;
        *read = n;
        // S_FALSE is still a success code, so a caller that tests only for failure must take the
        // number of delivered samples from the read count.
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Clone(ISampleStream**) override { return E_NOTIMPL; }

private:
    // The private destructor leaves Release as the way to destroy a reader; one placed on the
    // stack would not compile.
    ~VectorStream() = default;

    // Held by reference, so the document that owns the vector has to outlive the reader.
    const std::vector<float>& samples_;
    LONG position_;
    int* live_;
    // The count starts at 1 for the reference OpenReader passes to its caller, which is why
    // OpenReader makes no AddRef call and a single Release destroys the reader.
    ULONG references_ = 1;
};

// The number is pasted onto the name, so FAKE_RESERVED(3) defines Reserved3. With override, a
// number the interface does not declare fails to compile.
#define FAKE_RESERVED(n)                                                                                      \
    STDMETHODIMP Reserved##n() override { return E_NOTIMPL; }

// A data document of one block (block 3) of one channel. Addresses are its own encoding, so a caller that
// computes them instead of passing the document's on is caught.
class FakeDocument final : public IPlexaDataDocument {
public:
    static constexpr LONG Block = 3;
    // The base fills only the upper 32 bits, so position 30 becomes high half 7 and low half 30,
    // and a test can check the two halves separately.
    static constexpr ULONGLONG AddressBase = 0x0000000700000000ull;

    explicit FakeDocument(LONG length)
    {
        samples.resize(static_cast<size_t>(length));
        std::iota(samples.begin(), samples.end(), 1.0f); // sample i is i + 1
    }

    std::vector<float> samples;
    // Readers keep a pointer to this counter, so they must be gone before the document is.
    int liveReaders = 0;
    int opened = 0;
    // Holds the arguments of the latest OpenReader call and stays all zero until the first one.
    struct {
        ULONG format, low, high;
        LONG length;
        ULONG options;
        LONG channel, reserved;
    } last{};

    STDMETHODIMP ResolvePosition(LONG position, LONG block, ULONGLONG* address) override
    {
        *address = 0;
        // A position equal to the sample count is accepted, as the end of the block. A window
        // starting at 200 of 200 thus still opens a reader, which delivers nothing, while one
        // starting at 250 is refused here.
        if (block != Block || position < 0 || position > static_cast<LONG>(samples.size()))
            return E_INVALIDARG;
        *address = AddressBase + static_cast<ULONGLONG>(position);
        return S_OK;
    }
    STDMETHODIMP OpenReader(ULONG format, ULONG low, ULONG high, LONG length, ULONG options, LONG channel,
                            LONG reserved, ISampleStream** reader) override
    {
        // Counts calls, not readers still alive, so a test can tell a window that never needed a
        // reader from one whose reader was released.
        ++opened;
        last = {format, low, high, length, options, channel, reserved};
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. With high 7 and low 30 the address is 0x70000001E, and taking off the base
        // gives position 30.
        const ULONGLONG address = (ULONGLONG{high} << 32) | low;
        *reader = new VectorStream(samples, static_cast<LONG>(address - AddressBase), &liveReaders);
        return S_OK;
    }

    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The tests keep the document on the stack, so the counts are constants and Release must not
    // delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    FAKE_RESERVED(3) FAKE_RESERVED(4) FAKE_RESERVED(5) FAKE_RESERVED(6) FAKE_RESERVED(7)
    STDMETHODIMP GetViewSelection(IPlexaViewSelection**) override { return E_NOTIMPL; }
    FAKE_RESERVED(9) FAKE_RESERVED(10) FAKE_RESERVED(11)
    STDMETHODIMP GetChannelCount(LONG, LONG*) override { return E_NOTIMPL; }
    FAKE_RESERVED(13) FAKE_RESERVED(14) FAKE_RESERVED(15)
    STDMETHODIMP GetChannelSettings(IPlexaChannelSettings**) override { return E_NOTIMPL; }
    FAKE_RESERVED(17)
    STDMETHODIMP GetPropertyObject(IUnknown**) override { return E_NOTIMPL; }
    FAKE_RESERVED(19) FAKE_RESERVED(20)
    STDMETHODIMP GetSelectionService(IPlexaSelectionService**) override { return E_NOTIMPL; }
    FAKE_RESERVED(22) FAKE_RESERVED(23) FAKE_RESERVED(24) FAKE_RESERVED(25) FAKE_RESERVED(26)
    FAKE_RESERVED(27) FAKE_RESERVED(28) FAKE_RESERVED(29) FAKE_RESERVED(30) FAKE_RESERVED(31)
    FAKE_RESERVED(32) FAKE_RESERVED(33) FAKE_RESERVED(34) FAKE_RESERVED(35) FAKE_RESERVED(36)
    FAKE_RESERVED(37) FAKE_RESERVED(38) FAKE_RESERVED(39) FAKE_RESERVED(40) FAKE_RESERVED(41)
    FAKE_RESERVED(42) FAKE_RESERVED(43) FAKE_RESERVED(44) FAKE_RESERVED(45) FAKE_RESERVED(46)
    STDMETHODIMP FormatAddress(ULONGLONG, ULONG, BSTR*) override { return E_NOTIMPL; }
    FAKE_RESERVED(48) FAKE_RESERVED(49)
    STDMETHODIMP GetHostObject50(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP GetHostObject51(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP GetHostObject52(IUnknown**) override { return E_NOTIMPL; }
    FAKE_RESERVED(53) FAKE_RESERVED(54) FAKE_RESERVED(55) FAKE_RESERVED(56) FAKE_RESERVED(57)
    FAKE_RESERVED(58) FAKE_RESERVED(59) FAKE_RESERVED(61) FAKE_RESERVED(63) FAKE_RESERVED(64)
    STDMETHODIMP GetHostObject65(LONG, IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP GetBlockCount(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRecordCount(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRecordOfBlock(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSampleCount(LONG, LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSampleInterval(LONG, double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRecordStartTime(LONG, double*) override { return E_NOTIMPL; }
    STDMETHODIMP PositionToTime(LONG, LONG, double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUnits(ULONG, LONG, LONG, IPlexaUnits**) override { return E_NOTIMPL; }
    STDMETHODIMP GetChannelData(LONG, LONG, IPlexaChannelData**) override { return E_NOTIMPL; }
};

// n zeros, then the samples first .. first + count - 1 (sample i of the fake is i + 1), then zeros up to
// size.
std::vector<float> Expected(size_t size, size_t zeros, int first, size_t count)
{
    // Everything starts at zero, so only the sample part is written; zeros + count must not exceed
    // size. Expected(10, 0, 195, 5) gives 196 to 200 followed by five zeros.
    std::vector<float> v(size, 0.0f);
    for (size_t i = 0; i < count; ++i)
        v[zeros + i] = static_cast<float>(first + static_cast<int>(i) + 1);
    return v;
}

TEST(PlexaBufferRead, FillsTheWindowFromTheBlockWithZerosWhereItHasNoSamples)
{
    struct Case {
        const char* name;
        int32_t start;
        size_t size;
        std::vector<float> expected;
        int readersOpened;
    };
    // A start of -10 puts sample 0 at index 10, leaving room for samples 0 to 89 in a window of
    // 100. The window from -100 with 100 samples ends exactly where the block begins, so it must
    // open no reader.
    const Case cases[] = {
        {"inside the block", 5, 10, Expected(10, 0, 5, 10), 1},
        {"starting 10 before the block", -10, 100, Expected(100, 10, 0, 90), 1},
        {"running past the block's end", 195, 10, Expected(10, 0, 195, 5), 1},
        {"starting at the block's end", 200, 4, Expected(4, 0, 0, 0), 1},
        {"wholly before the block", -100, 100, Expected(100, 0, 0, 0), 0},
        {"starting after the block", 250, 4, Expected(4, 0, 0, 0), 0},
        {"of no samples", 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case starts the opened count at 0 again.
        FakeDocument document(200);
        PlexaBuffer buffer(&document, 2);
        std::vector<float> samples(c.size, 7.0f); // stale values from an earlier read
        buffer.Read(c.start, FakeDocument::Block, samples);
        EXPECT_EQ(samples, c.expected);
        EXPECT_EQ(document.opened, c.readersOpened);
        // This would also hold if no reader had been opened, so it means something only together
        // with the count above.
        EXPECT_EQ(document.liveReaders, 0) << "the reader is released after the read";
    }
}

TEST(PlexaBufferRead, OpensTheReaderAtTheDocumentsAddressWithTheHostsReadingValues)
{
    FakeDocument document(200);
    PlexaBuffer buffer(&document, 2);
    std::vector<float> samples(20);
    buffer.Read(30, FakeDocument::Block, samples);
    EXPECT_EQ(document.last.format, 0xC0001000u);
    EXPECT_EQ(document.last.low, 30u);
    EXPECT_EQ(document.last.high, 7u);
    // The length passed on is -1 although the window has 20 samples; it does not follow the size
    // of the window.
    EXPECT_EQ(document.last.length, -1);
    EXPECT_EQ(document.last.options, 0xFFFFu);
    // The second constructor argument of the buffer arrives as the channel.
    EXPECT_EQ(document.last.channel, 2);
    EXPECT_EQ(document.last.reserved, 0);
}

TEST(PlexaBufferRead, WithoutADocumentGivesZeros)
{
    PlexaBuffer buffer(nullptr, 0);
    std::vector<float> samples(8, 7.0f);
    // The window reaches from before position 0 to after it, and all eight stale values must still
    // be overwritten.
    buffer.Read(-2, 0, samples);
    EXPECT_EQ(samples, std::vector<float>(8, 0.0f));
}

} // namespace
