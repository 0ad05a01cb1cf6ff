/*
 * Runs a host calculation through its COM interfaces and compares what it gives with a reference
 * computed by driving the channel filter directly over the same samples. The fixture builds
 * signal, reference and one fresh calculation per test; a test then sets an expression, begins
 * with its inputs, and reads through the stream interface of that same object. Without an accepted
 * expression Begin is refused, and without a successful Begin, or after End, so is Read. Output
 * samples are compared for exact equality, so any difference in arithmetic between the two paths
 * fails. The remaining tests cover the class registration, refused input, moves, a growing block
 * and a failing input.
 */
#include "VectorSampleStream.h"

#include "core/COMPtr.h"
#include "core/String.h"
#include "host/calc/BufferSource.h"
#include "host/calc/ChannelFilter.h"
#include "host/calc/ExpressionParser.h"
#include "host/calc/HostCalcClass.h"
#include "host/calc/HostCalculation.h"
#include "host/recording/EcgGenerator.h"
#include "host/recording/SampleStream.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using KVT::COMPtr;

namespace {

// A class registry that keeps the one class object filed with it.
struct FakeClassRegistry final : IClassRegistry {
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count is a constant because the registry lives on the test's stack: a Release must never
    // delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(HostId, IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP GetObject(HostId, REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterClassObject(IHFWClassObject* object) override
    {
        filed.Assign(object);
        return S_OK;
    }
    COMPtr<IHFWClassObject> filed;
};

// Something that is not a sample stream.
struct NotAStream final : SimpleUnknownImp1<IUnknown, 1> {};

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// A failed query is therefore reported here, but the caller still goes on with the pointer it
// gets.
template <class I>
COMPtr<I> Query(IUnknown* object, REFIID iid)
{
    COMPtr<I> result;
    EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(result.ReleaseAndGetAddressOf())), S_OK);
    return result;
}

// Asks the calculation itself for its error interface, then converts the wide text to UTF-8 so
// that it can be compared with the narrow literals in the tests.
std::string ErrorText(IHostCalculation* calculation)
{
    auto info = Query<IHostCalcErrorInfo>(calculation, IID_IHostCalcErrorInfo);
    KVT::String text;
    KVT::IKVTString* received = nullptr;
    info->GetErrorText(&received);
    text.Adopt(received);
    return platform::WideToUtf8(text.c_str());
}

constexpr double dt = 1.0 / 360;
// The band edge of 16.25 Hz is far below the 180 Hz Nyquist frequency at this dt.
// RefusesInputsItCannotCompute relies on the same edge being too high at 30 samples a second.
const wchar_t* const expression = L"Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),37)";

class HostCalculationTest : public testing::Test {
protected:
    HostCalculationTest()
    {
        samples.resize(7000);
        // A slow 0.7 Hz wave with a sharp spike every 300 samples. The spike jumps to 1.2 and
        // falls linearly over nine samples: i % 300 = 0 adds 1.2, 8 adds about 0.13, 9 adds
        // nothing.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(0.2 * std::sin(2 * std::numbers::pi * 0.7 * double(i) * dt) +
                               (i % 300 < 9 ? 1.2 * double(9 - i % 300) / 9.0 : 0.0));
        // Source and filter are needed only inside this constructor: the whole reference is
        // computed here in a single read, so nothing kept in the fixture points to them.
        hostcalc::BufferSource source(samples);
        hostcalc::SampleSource* inputs[] = {&source};
        hostcalc::ChannelFilter filter(hostcalc::ExpressionParser::Parse(expression), dt, inputs);
        reference.resize(samples.size());
        EXPECT_EQ(filter.Read(reference.data(), reference.size()), reference.size());
        // Kept because the tests on growing and failing inputs work out from it how far the output
        // may have got for a given number of input samples.
        lookAhead = filter.LookAhead();

        classObject.Attach(new hostcalc::HostCalcClass(0x00420000));
        EXPECT_EQ(classObject->CreateCalculation(nullptr, calculation.ReleaseAndGetAddressOf()), S_OK);
    }

    HRESULT SetExpression(const wchar_t* text)
    {
        // Starts nonzero so that the check below proves SetParameters wrote the flags, for a
        // refused expression as well as for an accepted one.
        ULONG flags = 7;
        const HRESULT hr = calculation->SetParameters(KVT::String(text).GetInterface(), &flags);
        EXPECT_EQ(flags, 0u);
        return hr;
    }

    // Begins with exactly one input, which the expression sees as Ch1. The result is returned
    // unchecked, as some tests expect a refusal.
    HRESULT Begin(IUnknown* input, double interval = dt)
    {
        IUnknown* inputs[] = {input};
        return calculation->Begin(0, 1, inputs, nullptr, interval, 0);
    }

    COMPtr<ISampleStream> Output() { return Query<ISampleStream>(calculation.Get(), IID_ISampleStream); }

    // Reads 32 samples and checks them against the reference at the output's position.
    void ExpectReadsReferenceAt(ISampleStream* output, LONG position)
    {
        // An impossible position, so that a GetPosition that succeeds without writing is caught.
        LONG at = -1;
        ASSERT_EQ(output->GetPosition(&at), S_OK);
        ASSERT_EQ(at, position);
        float chunk[32];
        LONG read = 0;
        // S_OK stands for a full chunk, so position must leave at least 32 samples before the end.
        // Afterwards the output stands at position + 32, which callers must count in when they
        // skip relative to it.
        ASSERT_EQ(output->Read(32, chunk, &read), S_OK);
        for (LONG i = 0; i < 32; ++i)
            ASSERT_EQ(chunk[i], reference[std::size_t(position + i)]) << "at " << position + i;
    }

    std::vector<float> samples;
    std::vector<float> reference;
    std::size_t lookAhead = 0;
    COMPtr<IHostCalcClass> classObject;
    COMPtr<IHostCalculation> calculation;
};

} // namespace

TEST(HostCalcClassTest, IsFiledUnderItsKeyAndMakesCalculations)
{
    EXPECT_EQ(hostcalc::RegisterChannelCalcService(nullptr, 1), E_POINTER);
    FakeClassRegistry registry;
    ASSERT_EQ(hostcalc::RegisterChannelCalcService(&registry, 0x00420000), S_OK);
    ASSERT_TRUE(registry.filed);
    HostId id = 0;
    EXPECT_EQ(registry.filed->GetTypeId(&id), S_OK);
    EXPECT_EQ(id, 0x00420000u);
    const GUID* category = nullptr;
    EXPECT_EQ(registry.filed->GetCategory(&category), S_OK);
    EXPECT_EQ(registry.filed->IsCategory(category), S_OK);
    // An interface id serves as a GUID that is certainly not the category; the answer is S_FALSE,
    // a success code, so a caller testing only SUCCEEDED would take it for a yes.
    EXPECT_EQ(registry.filed->IsCategory(&IID_IUnknown), S_FALSE);

    auto calcClass = Query<IHostCalcClass>(registry.filed.Get(), IID_IHostCalcClass);
    EXPECT_EQ(calcClass->CreateCalculation(nullptr, nullptr), E_POINTER);
    COMPtr<IHostCalculation> calculation;
    ASSERT_EQ(calcClass->CreateCalculation(nullptr, calculation.ReleaseAndGetAddressOf()), S_OK);
    // One object behind the calculation, its output and seek interface and its error text.
    auto output = Query<ISampleStream>(calculation.Get(), IID_ISampleStream);
    // Each interface is asked of the one before, not of the calculation, so the chain shows that
    // every one leads on to the next and finally back to the same pointer.
    auto seek = Query<ISampleSeek64>(output.Get(), IID_ISampleSeek64);
    auto back = Query<IHostCalculation>(seek.Get(), IID_IHostCalculation);
    EXPECT_EQ(back.Get(), calculation.Get());
    Query<IHostCalcErrorInfo>(calculation.Get(), IID_IHostCalcErrorInfo);
}

TEST_F(HostCalculationTest, RefusesExpressionsAndKeepsTheReason)
{
    // Positions in the messages are line:column counted from 1. In the first case
    // "Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25))," is 44 characters long, so the offending 100
    // starts at 1:45.
    const struct {
        const wchar_t* text;
        const char* error;
    } cases[] = {
        {L"Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),100)",
         "Smooth: the length must be an odd whole number from 1 to 999999, got 100 at 1:45"},
        {L"Foo(Ch1)", "unknown function 'Foo' at 1:1"},
        {L"", "empty expression"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetExpression(c.text), E_INVALIDARG) << c.error;
        EXPECT_EQ(ErrorText(calculation.Get()), c.error);
        // A refused expression leaves nothing to begin.
        VectorSampleStream* input = new VectorSampleStream(samples);
        EXPECT_EQ(Begin(input->Unknown()), E_UNEXPECTED);
        input->Release();
    }
    // A null string is a pointer error, unlike the empty string above, which is refused as an
    // expression with a reason.
    EXPECT_EQ(calculation->SetParameters(nullptr, nullptr), E_POINTER);
    // An accepted expression also clears the reason left by the last refusal.
    EXPECT_EQ(SetExpression(expression), S_OK);
    EXPECT_EQ(ErrorText(calculation.Get()), "");
}

TEST_F(HostCalculationTest, RefusesInputsItCannotCompute)
{
    COMPtr<VectorSampleStream> stream;
    stream.Attach(new VectorSampleStream(samples));
    COMPtr<NotAStream> notAStream;
    notAStream.Attach(new NotAStream);
    // Each expression here parses; what is wrong shows only once Begin knows the inputs and the
    // interval. With an interval of 1/30 s the Nyquist frequency is 15 Hz, below the 16.25 Hz
    // edge, and the reported 1:12 is the column after the 11 characters "Smooth(Abs(".
    const struct {
        const wchar_t* expression;
        LONG count;
        IUnknown* input;
        IUnknown* second;
        double interval;
        HRESULT result;
        const char* error;
    } cases[] = {
        {expression, 0, nullptr, nullptr, dt, E_INVALIDARG, "the expression reads Ch1 but Begin gave 0 inputs"},
        {L"Abs(Ch2)", 1, stream->Unknown(), nullptr, dt, E_INVALIDARG,
         "the expression reads Ch2 but Begin gave 1 input"},
        {expression, 1, notAStream.Get(), nullptr, dt, E_INVALIDARG, "input 1 is not a sample stream"},
        {expression, 1, nullptr, nullptr, dt, E_INVALIDARG, "input 1 is not a sample stream"},
        {L"Abs(Ch2)", 2, stream->Unknown(), notAStream.Get(), dt, E_INVALIDARG, "input 2 is not a sample stream"},
        {expression, 1, stream->Unknown(), nullptr, 1.0 / 30, E_INVALIDARG,
         "Narrowbandpass at 1:12: the upper frequency 16.25 Hz is not below the Nyquist frequency 15 Hz"},
        {expression, 1, stream->Unknown(), nullptr, -1.0, E_INVALIDARG,
         "the sample interval must be a positive number of seconds, got -1"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SetExpression(c.expression), S_OK);
        // Always two entries, though Begin is told c.count: with a count of 1 the second must not
        // be looked at.
        IUnknown* inputs[] = {c.input, c.second};
        EXPECT_EQ(calculation->Begin(0, c.count, inputs, nullptr, c.interval, 0), c.result) << c.error;
        EXPECT_EQ(ErrorText(calculation.Get()), c.error);
        float chunk[4];
        // Starts at 1 so that the check for 0 proves a refused Read still writes the count.
        LONG read = 1;
        EXPECT_EQ(Output()->Read(4, chunk, &read), E_UNEXPECTED);
        EXPECT_EQ(read, 0);
    }
    // Nothing of a refused Begin holds on to its inputs.
    EXPECT_EQ(stream->References(), 1u);
}

// As the peak enumerator reads it: chunks of 32 until S_FALSE, the block reader having been moved before.
TEST_F(HostCalculationTest, ReadsTheFilteredBlockFromItsStart)
{
    COMPtr<VectorSampleStream> input;
    input.Attach(new VectorSampleStream(samples));
    // Moves the input off its start; the output must still begin at sample 0 of the block, or the
    // comparison with the reference fails.
    input->SetPosition(1234);
    ASSERT_EQ(SetExpression(expression), S_OK);
    ASSERT_EQ(Begin(input->Unknown()), S_OK);
    auto output = Output();
    std::vector<float> out;
    float chunk[32];
    LONG read = 0, position = -1;
    HRESULT hr;
    while ((hr = output->Read(32, chunk, &read)) == S_OK) {
        out.insert(out.end(), chunk, chunk + read);
        ASSERT_EQ(output->GetPosition(&position), S_OK);
        ASSERT_EQ(std::size_t(position), out.size());
    }
    EXPECT_EQ(hr, S_FALSE);
    // The read that ends the loop with S_FALSE may still carry samples, which the loop body did
    // not take. Here 7000 samples give 218 full chunks, 6976 samples, and a last one of 24.
    out.insert(out.end(), chunk, chunk + read);
    EXPECT_EQ(read, LONG(samples.size() % 32));
    EXPECT_EQ(out, reference);
    VARIANT_BOOL complete = VARIANT_FALSE;
    EXPECT_EQ(output->IsComplete(&complete), S_OK);
    EXPECT_EQ(complete, VARIANT_TRUE);

    EXPECT_EQ(calculation->End(), S_OK);
    // End lets go of the input even though the output interface is still held, and that interface
    // then answers with an error instead of samples.
    EXPECT_EQ(input->References(), 1u);
    EXPECT_EQ(output->Read(32, chunk, &read), E_UNEXPECTED);
    EXPECT_EQ(ErrorText(calculation.Get()), "the calculation has not begun");
}

// A generated recording whose samples are made on demand is filtered ahead on the worker, which makes the
// samples it reads while the reader's thread reads others of the same channel, with the output of the
// recording held in memory.
TEST_F(HostCalculationTest, FiltersAGeneratedRecordingMadeOnDemandAsInMemory)
{
    hostrec::EcgGeneratorOptions options = hostrec::EcgGeneratorOptions::Human();
    options.duration = 400.0; // 200000 samples: several of the store's chunks
    options.wanderAmplitude = 0.1;
    // Runs one whole calculation over a copy of the recording and returns its output. Both calls
    // share the fixture's calculation, so each sets the expression anew and ends before returning.
    const auto filtered = [&](const hostrec::GeneratedEcg& ecg) {
        auto recording = std::make_shared<hostrec::Recording>(ecg.recording);
        COMPtr<ISampleStream> input;
        EXPECT_EQ(hostrec::SampleStream::Open(recording, 0, 0, 0, -1, input.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(SetExpression(expression), S_OK);
        EXPECT_EQ(Begin(input.Get(), 1.0 / options.sampleRate), S_OK);
        auto output = Output();
        const hostrec::Channel& channel = recording->blocks[0].channels[0];
        std::vector<float> out(channel.SampleCount());
        std::vector<float> raw(1000);
        LONG read = 0;
        for (std::size_t at = 0; at < out.size(); at += std::size_t(read)) {
            EXPECT_TRUE(SUCCEEDED(output->Read(1000, out.data() + at, &read)));
            // Without this a failed or empty read would leave the position where it is and the
            // loop would never finish. Samples not reached stay zero in the result.
            if (read <= 0)
                break;
            // The reader's thread reads the samples far behind the worker.
            EXPECT_TRUE(channel.ReadSamples(at / 2, raw.size(), raw.data()));
        }
        calculation->End();
        return out;
    };
    const hostrec::EcgGenerator generator(options);
    const hostrec::GeneratedEcg onDemand = generator.GenerateOnDemand();
    // Makes sure the samples really are made on demand; otherwise the comparison below would set
    // two in-memory recordings against each other and prove nothing.
    ASSERT_TRUE(onDemand.recording.blocks[0].channels[0].stored);
    EXPECT_EQ(filtered(onDemand), filtered(generator.Generate()));
}

// Moves as the enumerator makes them, over an input with and without the 64-bit seek interface.
TEST_F(HostCalculationTest, SkipsAndSeeksToTheSameSamples)
{
    const LONG n = LONG(samples.size());
    for (bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "seekable input" : "input without seek");
        COMPtr<VectorSampleStream> input;
        input.Attach(new VectorSampleStream(samples, true, seekable));
        ASSERT_EQ(SetExpression(expression), S_OK);
        ASSERT_EQ(Begin(input->Unknown()), S_OK);
        auto output = Output();
        auto seek = Query<ISampleSeek64>(output.Get(), IID_ISampleSeek64);
        LONG moved = 0;

        // The positions below include the 32 samples each check reads: 2000 + 32 - 532 = 1500,
        // then 1500 + 32 + 100 = 1632.
        EXPECT_EQ(seek->Seek(2000), S_OK);
        ExpectReadsReferenceAt(output.Get(), 2000);
        EXPECT_EQ(output->Skip(-532, &moved), S_OK); // back: computed again from the block start
        EXPECT_EQ(moved, -532);
        ExpectReadsReferenceAt(output.Get(), 1500);
        EXPECT_EQ(output->Skip(100, &moved), S_OK);
        EXPECT_EQ(moved, 100);
        ExpectReadsReferenceAt(output.Get(), 1632);
        EXPECT_EQ(seek->Seek(5), S_OK);
        ExpectReadsReferenceAt(output.Get(), 5);

        EXPECT_EQ(seek->Seek(n + 50), S_FALSE); // stops at the end
        LONG position = 0;
        EXPECT_EQ(output->GetPosition(&position), S_OK);
        EXPECT_EQ(position, n);
        // From the end at 7000 a skip of -7010 moves only -7000 and reports S_FALSE. An absolute
        // seek to a negative position is refused outright instead, as checked below.
        EXPECT_EQ(output->Skip(-(n + 10), &moved), S_FALSE); // stops at the start
        EXPECT_EQ(moved, -n);
        ExpectReadsReferenceAt(output.Get(), 0);
        EXPECT_EQ(seek->Seek(-1), E_INVALIDARG);
        calculation->End();
    }
}

// While the block grows the output trails by the filter's look-ahead and says it is not complete; when
// the block closes the rest follows and the whole equals the block read at once.
TEST_F(HostCalculationTest, FollowsAGrowingBlock)
{
    COMPtr<VectorSampleStream> input;
    input.Attach(new VectorSampleStream(samples, false));
    ASSERT_EQ(SetExpression(expression), S_OK);
    ASSERT_EQ(Begin(input->Unknown()), S_OK);
    auto output = Output();
    std::vector<float> out;
    float chunk[32];
    LONG read = 0;
    for (std::size_t visible = 0; visible < samples.size();) {
        // Uneven steps of 25 to 194 samples, so that growth does not keep falling on chunk
        // borders: visible goes 0, 25, 75, 175, 205 and so on, and the minimum keeps the last step
        // within the block.
        const std::size_t step = std::min<std::size_t>(samples.size() - visible, 25 + visible % 170);
        input->Grow(step);
        visible += step;
        HRESULT hr;
        while ((hr = output->Read(32, chunk, &read)) == S_OK)
            out.insert(out.end(), chunk, chunk + read);
        ASSERT_EQ(hr, S_FALSE);
        out.insert(out.end(), chunk, chunk + read);
        // An output sample needs lookAhead input samples after it, so that many are held back, and
        // nothing comes out until more than lookAhead are visible. This holds even when all
        // samples are visible, since the block is still open.
        ASSERT_EQ(out.size(), visible > lookAhead ? visible - lookAhead : 0);
        VARIANT_BOOL complete = VARIANT_TRUE;
        output->IsComplete(&complete);
        ASSERT_EQ(complete, VARIANT_FALSE);
    }
    input->Complete();
    HRESULT hr;
    // Closing the block releases the samples held back until now, the last lookAhead of them.
    while ((hr = output->Read(32, chunk, &read)) == S_OK)
        out.insert(out.end(), chunk, chunk + read);
    out.insert(out.end(), chunk, chunk + read);
    EXPECT_EQ(out, reference);
}

// A failing input fails the read with its own code and reason; once it reads again the output carries on
// where it stopped.
TEST_F(HostCalculationTest, PassesOnAnInputFailureAndRecovers)
{
    COMPtr<VectorSampleStream> input;
    input.Attach(new VectorSampleStream(samples));
    input->FailFrom(3000, STG_E_READFAULT);
    ASSERT_EQ(SetExpression(expression), S_OK);
    ASSERT_EQ(Begin(input->Unknown()), S_OK);
    auto output = Output();
    float chunk[32];
    LONG read = 0;
    HRESULT hr;
    // Nothing needs collecting: the output keeps its own position, which is checked once the
    // failure ends the loop.
    while ((hr = output->Read(32, chunk, &read)) == S_OK) {
    }
    EXPECT_EQ(hr, STG_E_READFAULT);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(ErrorText(calculation.Get()), "input 1 failed to read (0x8003001E)");
    LONG position = 0;
    ASSERT_EQ(output->GetPosition(&position), S_OK);
    // Reading output up to position takes input up to position + lookAhead, which cannot have
    // passed the failing sample 3000. The multiple of 32 shows that the failed read delivered no
    // part of its chunk.
    EXPECT_LE(std::size_t(position), 3000 - lookAhead);
    EXPECT_EQ(position % 32, 0);

    // Moves the failure beyond any sample, so the input reads again; the next read must continue
    // at the same position without a new Begin.
    input->FailFrom(SIZE_MAX, S_OK);
    ExpectReadsReferenceAt(output.Get(), position);
}
