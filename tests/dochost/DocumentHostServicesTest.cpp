// The ECG document over the stand-in host's real services: the analysis run seen through the host's
// progress indicators (and cancelled through them), and the document as a client of the host's analysis
// manager. The host runs in-process with the document library; the document is made through the class
// object the module registers, in a host data document over a generated two-block recording.
#include "module/ModuleRegistration.h"
#include "document/ECGDoc.h"
#include "document/ECGDocClass.h"
#include "host/app/HostStartup.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/HostDocument.h"
#include "host/framework/HfwTestHooks.h"
#include "host/recording/DataDocument.h"
#include "host/recording/EcgGenerator.h"
#include "hostframework/HFWClassObject.h"
#include "hostframework/HostServices.h"
#include "hostframework/MessageClassObject.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

constexpr wchar_t kAnalyzeChannel[] = L"Cardivue|A&nalyze Channel";

template <class Proc>
Proc FrameworkExport(const char* name)
{
    auto proc = reinterpret_cast<Proc>(GetProcAddress(HostFrameworkModule(), name));
    EXPECT_NE(proc, nullptr) << name;
    return proc;
}

Lines SplitLines(BSTR text)
{
    Lines lines;
    if (text == nullptr)
        return lines;
    const std::wstring all(text, SysStringLen(text));
    SysFreeString(text);
    for (size_t start = 0, end; (end = all.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    return lines;
}

// The module's registrations, made in-process by the steps of its registration export.
void RegisterModuleClasses()
{
    IClassRegistry* registry = GetClassRegistry();
    ASSERT_NE(registry, nullptr);
    ModuleRegistration::RegisterStaticClassObjects(registry);
    ModuleRegistration::RegisterDocumentClass(registry);
    ModuleRegistration::RegisterMessageClassObjects();
}

// 8 s and 6 s at 500 Hz: 7000 samples, so a run reports about a hundred steps of 70 samples.
std::shared_ptr<hostrec::Recording> TwoBlockRecording()
{
    hostrec::EcgGeneratorOptions options = hostrec::EcgGeneratorOptions::Human();
    options.blockDurations = {8.0, 6.0};
    options.noiseAmplitude = 0.01;
    options.rrVariation = 0.05;
    return std::make_shared<hostrec::Recording>(hostrec::EcgGenerator(options).Generate().recording);
}

// One host for the program; per test a new data document with the ECG document created in it. The
// framework's logs run on over the program, so each test reads only what it added.
class HostServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new cli::CardivueSession;
        RegisterModuleClasses();
    }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    void SetUp() override
    {
        progressLog = FrameworkExport<HfwTestProgressLogProc>(HfwTestProgressLogName);
        cancelAt = FrameworkExport<HfwTestCancelProgressAtProc>(HfwTestCancelProgressAtName);
        managerText = FrameworkExport<HfwTestAnalysisManagerTextProc>(HfwTestAnalysisManagerTextName);
        setInUse = FrameworkExport<HfwTestSetClientInUseProc>(HfwTestSetClientInUseName);
        request = FrameworkExport<HfwTestAnalysisRequestProc>(HfwTestAnalysisRequestName);
        ASSERT_TRUE(progressLog && cancelAt && managerText && setInUse && request);

        documents = std::make_unique<cli::HostDocument>(*hostrec::DataDocument::Create(TwoBlockRecording()).Get());
        ecg = documents->CreateDocument(cli::kEcgDocumentClass);
        void* out = nullptr;
        ASSERT_EQ(ecg->QueryInterface(IID_IECGDocInterface, &out), S_OK);
        doc = static_cast<ECGDoc*>(static_cast<IECGDocInterface*>(out));
        doc->Release();
        doc->settings.wholeChannel = true;
        progressMark = AllProgress().size();
    }
    void TearDown() override
    {
        if (cancelAt != nullptr)
            cancelAt(0);
        documents.reset();
    }

    Lines AllProgress() const
    {
        BSTR text = nullptr;
        EXPECT_EQ(progressLog(&text), S_OK);
        return SplitLines(text);
    }
    // The progress lines since the last call (since set-up for the first), without the indicator's serial
    // number: "open \"Processing ECG\" \"\"", "percent 42", "close".
    Lines NewProgress()
    {
        const Lines all = AllProgress();
        Lines lines;
        for (size_t i = progressMark; i < all.size(); ++i) {
            const std::wstring& line = all[i];
            const size_t verb = line.find(L' ');
            const size_t serial = line.find(L' ', verb + 1);
            lines.push_back(line.substr(0, verb) + (serial == std::wstring::npos ? L"" : line.substr(serial)));
        }
        progressMark = all.size();
        return lines;
    }
    static std::vector<LONG> Percents(const Lines& lines)
    {
        std::vector<LONG> percents;
        for (const std::wstring& line : lines)
            if (line.rfind(L"percent ", 0) == 0)
                percents.push_back(std::stol(line.substr(8)));
        return percents;
    }
    static long Count(const Lines& lines, const std::wstring& line)
    {
        return std::count(lines.begin(), lines.end(), line);
    }

    IUnknown* Manager() const { return doc->Manager(); }
    Lines ManagerLines() const
    {
        BSTR text = nullptr;
        EXPECT_EQ(managerText(Manager(), &text), S_OK);
        return SplitLines(text);
    }
    std::wstring Client() const { return std::to_wstring(doc->ClientId()); }

    void Analyse() { documents->RunMenuCommand(ecg, kAnalyzeChannel); }
    void Ready() { ASSERT_EQ(documents->Data().RaiseDocumentReady().hr, S_OK); }
    void Raise(USHORT n, std::vector<LONG_PTR> words = {})
    {
        const hostrec::RaiseResult result = documents->Data().RaiseManagerRequest(n, words);
        EXPECT_TRUE(SUCCEEDED(result.hr)) << n;
        EXPECT_TRUE(result.refusal.empty()) << n;
    }

    size_t Markers() const { return documents->Data().Comments().Count(); }
    void ExpectCleared() const
    {
        EXPECT_TRUE(doc->Beats().IsEmpty());
        EXPECT_EQ(doc->Analyser().AverageCount(), 0u);
        EXPECT_EQ(Markers(), 0u);
    }

    static inline cli::CardivueSession* session = nullptr;
    HfwTestProgressLogProc progressLog = nullptr;
    HfwTestCancelProgressAtProc cancelAt = nullptr;
    HfwTestAnalysisManagerTextProc managerText = nullptr;
    HfwTestSetClientInUseProc setInUse = nullptr;
    HfwTestAnalysisRequestProc request = nullptr;
    std::unique_ptr<cli::HostDocument> documents;
    ICustomDocument2* ecg = nullptr;
    ECGDoc* doc = nullptr;
    size_t progressMark = 0;
};

// --- progress ---

TEST_F(HostServicesTest, AWholeChannelRunReportsEachBlockAndRisingPercentsThenCloses)
{
    Ready();
    Analyse();
    ASSERT_GT(doc->Beats().Count(), 10u);
    EXPECT_EQ(doc->analysedRange, (AnalysedRange{0, 0, 3000, 1}));
    EXPECT_EQ(Markers(), doc->Beats().Count());

    const Lines log = NewProgress();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log.front(), L"open \"Processing ECG\" \"\"");
    EXPECT_EQ(log[1], L"text \"Block 1\"");
    EXPECT_EQ(Count(log, L"text \"Block 2\""), 1);
    EXPECT_EQ(Count(log, L"text \"Block 3\""), 0);
    EXPECT_EQ(Count(log, L"open \"Processing ECG\" \"\""), 1);
    EXPECT_EQ(log[log.size() - 2], L"text \"Updating Views\"");
    EXPECT_EQ(log.back(), L"close");

    const std::vector<LONG> percents = Percents(log);
    EXPECT_NEAR(static_cast<double>(percents.size()), 101.0, 2.0); // 1 % of the samples a step
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // The second block starts after the first block's last step.
    const auto block2 = std::find(log.begin(), log.end(), L"text \"Block 2\"");
    EXPECT_EQ(Percents(Lines(log.begin(), block2)).back(), 57); // 4000 of 7000 samples
}

TEST_F(HostServicesTest, ACancelAtAnyStepLeavesTheAnalysisClearedAndClosesTheIndicator)
{
    Ready();
    struct Case {
        ULONG call;
        bool reachesBlock2;
    };
    const Case cases[] = {
        {1, false},  // the first step of the first block
        {58, false}, // the first block's last step (4000 samples in steps of 70)
        {59, true},  // the second block's first step
        {101, true}, // the very last step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cancel at call " << c.call);
        Analyse(); // a finished run first: the cancelled one must take its results away
        ASSERT_FALSE(doc->Beats().IsEmpty());
        NewProgress();

        cancelAt(c.call);
        Analyse();
        cancelAt(0);
        ExpectCleared();

        const Lines log = NewProgress();
        const std::vector<LONG> percents = Percents(log);
        ASSERT_EQ(percents.size(), c.call);
        const auto cancelled = std::find_if(log.begin(), log.end(),
                                            [](const std::wstring& l) { return l.ends_with(L" cancel"); });
        ASSERT_NE(cancelled, log.end());
        // Nothing more is analysed: the views are updated and the indicator goes.
        EXPECT_EQ(Lines(cancelled + 1, log.end()), (Lines{L"text \"Updating Views\"", L"close"}));
        EXPECT_EQ(Count(log, L"text \"Block 2\""), c.reachesBlock2 ? 1 : 0);
    }
}

// --- analysis manager ---

TEST_F(HostServicesTest, DocumentReadyRegistersTheClientAndItsNewPersistenceObject)
{
    EXPECT_EQ(Manager(), nullptr); // not before the host says the document is ready
    Ready();
    ASSERT_NE(Manager(), nullptr);
    ASSERT_GE(doc->ClientId(), 0);
    EXPECT_EQ(ManagerLines(), (Lines{L"client " + Client() + L" \"Cardivue\" \"Cardivue\"",
                                     L"persist " + Client() + L" kind 0 loaded 0"}));
    EXPECT_TRUE(doc->Beats().IsEmpty()); // nothing stored: no run
}

TEST_F(HostServicesTest, ARunTellsTheManagerOnlyWhileTheClientIsInUse)
{
    Ready();
    const size_t registered = ManagerLines().size();
    Analyse();
    Lines lines = ManagerLines();
    ASSERT_GT(lines.size(), registered);
    EXPECT_EQ(lines.back(), L"results " + Client());

    ASSERT_EQ(setInUse(Manager(), doc->ClientId(), FALSE), S_OK);
    const size_t before = ManagerLines().size();
    Analyse();
    EXPECT_FALSE(doc->Beats().IsEmpty());
    lines = ManagerLines();
    EXPECT_EQ(lines.size(), before); // the not-in-use mark is on the client line, not a new line
    EXPECT_EQ(lines.front(), L"client " + Client() + L" \"Cardivue\" \"Cardivue\" not in use");
}

TEST_F(HostServicesTest, TheManagersRequestsReRunClearAndReportTheRange)
{
    Ready();
    Analyse();
    const size_t beats = doc->Beats().Count();
    const AnalysedRange range = doc->analysedRange;
    NewProgress();

    // Analyse, from the manager's own request: the stored range is run again.
    documents->Data().SetSelection({-1, 100, 0, 900, 0});
    ASSERT_EQ(request(Manager(), 6, nullptr, 0), S_OK);
    EXPECT_EQ(Count(NewProgress(), L"open \"Processing ECG\" \"\""), 1);
    EXPECT_EQ(doc->analysedRange, range);
    EXPECT_EQ(doc->Beats().Count(), beats);
    EXPECT_EQ(Markers(), beats);

    // Report the range, with the request's value.
    const LONG_PTR value = 9;
    ASSERT_EQ(request(Manager(), 7, &value, 1), S_OK);
    EXPECT_EQ(ManagerLines().back(), L"range " + Client() + L" value 9 from 0/0 to 3000/1");

    // Clear, raised by the data document.
    doc->currentAverage = 2;
    Raise(5);
    ExpectCleared();
    EXPECT_EQ(doc->currentAverage, 0);

    // Analyse with nothing analysed: stays clear, no run.
    Raise(6);
    ExpectCleared();
    EXPECT_EQ(Count(NewProgress(), L"open \"Processing ECG\" \"\""), 0);
}

TEST_F(HostServicesTest, AClearRequestForAClientNotInUseChangesNothing)
{
    Ready();
    Analyse();
    const size_t beats = doc->Beats().Count();
    ASSERT_EQ(setInUse(Manager(), doc->ClientId(), FALSE), S_OK);
    Raise(5);
    EXPECT_EQ(doc->Beats().Count(), beats);
    EXPECT_EQ(Markers(), beats);
    Raise(6);
    EXPECT_EQ(Count(NewProgress(), L"open \"Processing ECG\" \"\""), 1); // only the command's run

    ASSERT_EQ(setInUse(Manager(), doc->ClientId(), TRUE), S_OK);
    Raise(5);
    ExpectCleared();
}

TEST_F(HostServicesTest, RequestsAreIgnoredUntilTheDocumentIsAttachedToTheHost)
{
    Ready();
    doc->RunAnalysis(false); // a run of its own does not attach the document
    ASSERT_FALSE(doc->attachedToHost);
    const size_t beats = doc->Beats().Count();
    ASSERT_GT(beats, 0u);
    NewProgress();
    const Lines registered = ManagerLines();

    Raise(5);
    Raise(6);
    Raise(7, {9});
    EXPECT_EQ(doc->Beats().Count(), beats);
    EXPECT_TRUE(NewProgress().empty());
    EXPECT_EQ(ManagerLines(), registered);

    doc->AttachToHost();
    Raise(7, {9});
    EXPECT_EQ(ManagerLines().back(), L"range " + Client() + L" value 9 from 0/0 to 3000/1");
    Raise(5);
    ExpectCleared();
}

} // namespace
