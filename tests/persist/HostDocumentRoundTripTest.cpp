// A host document saved and reopened as `cardivue analyse --save` and `cardivue open` do, with the ECG
// document in-process: record 100 analysed, two fiducial points edited by hand, the file written and read
// back into a new data document, whose document re-runs the stored range and lays the edits on again.
#include "module/ModuleRegistration.h"
#include "document/ECGDoc.h"
#include "document/ECGDocClass.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/HostDocument.h"
#include "host/cli/OpenCommand.h"
#include "host/recording/WfdbRecord.h"
#include "hostframework/HFWClassObject.h"
#include "hostframework/HostServices.h"
#include "hostframework/MessageClassObject.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kAnalyzeChannel[] = L"Cardivue|A&nalyze Channel";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

ECGDoc& AsEcgDoc(ICustomDocument2* document)
{
    void* out = nullptr;
    EXPECT_EQ(document->QueryInterface(IID_IECGDocInterface, &out), S_OK);
    auto* doc = static_cast<ECGDoc*>(static_cast<IECGDocInterface*>(out));
    doc->Release();
    return *doc;
}

class HostDocumentRoundTripTest : public ::testing::Test {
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
        CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
        header = testdata::File("100.hea");
        folder = fs::temp_directory_path() / ("cardivue-persist-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Ten minutes of record 100 keep the test quick under the sanitizers.
        auto full = hostrec::ReadWfdbRecord(header);
        for (hostrec::Channel& channel : full.blocks.at(0).channels)
            channel.samples.resize(std::min<size_t>(channel.samples.size(), 360 * 600));
        recording = std::make_shared<hostrec::Recording>(std::move(full));
    }
    void TearDown() override { fs::remove_all(folder); }

    cli::OutputPaths Paths(const std::string& name) const
    {
        fs::create_directories(folder / name);
        return {folder / name / "results.txt", folder / name / "comments.csv"};
    }

    // The program's two outputs of a document, committed.
    static void WriteOutputs(cli::HostDocument& documents, ICustomDocument2* ecg, const cli::OutputPaths& paths)
    {
        cli::OutputFiles files;
        files.Add(paths.results, "results.txt");
        files.Add(paths.comments, "comments.csv");
        cli::WriteDocumentOutputs(documents, ecg, paths, files);
        files.Commit();
    }

    static inline cli::CardivueSession* session = nullptr;
    fs::path header;
    fs::path folder;
    std::shared_ptr<hostrec::Recording> recording;
};

TEST_F(HostDocumentRoundTripTest, ReopenedDocumentGivesTheSameResultsAndEdits)
{
    const fs::path file = folder / "doc.cvd";
    std::string savedResults;
    std::array<AveragedBeat, 2> edited;
    const std::array<int32_t, 2> averages{3, 10};
    {
        cli::HostDocument documents(*hostrec::DataDocument::Create(recording).Get());
        ICustomDocument2* ecg = documents.CreateDocument(cli::kEcgDocumentClass);
        documents.SendReady();
        documents.RunMenuCommand(ecg, kAnalyzeChannel);
        ECGDoc& doc = AsEcgDoc(ecg);
        ASSERT_GT(doc.Analyser().AverageCount(), 10u);
        // Two manual edits, recorded as the document records a view's edit.
        BeatAnalyser& analyser = doc.Analyser();
        const double tEnd = analyser.GetAverage(3).points[AveragedBeat::TEnd].time;
        ASSERT_TRUE(analyser.EditFiducialPoint(averages[0], BeatAnalyser::PointIdTEnd, false, tEnd + 0.012));
        ASSERT_TRUE(analyser.EditFiducialPoint(averages[1], BeatAnalyser::PointIdPOnset, true, 0.0));
        doc.NotifyAnalysisManager();
        doc.AttachToHost();
        doc.dirty = true;
        for (size_t i = 0; i < averages.size(); ++i)
            edited[i] = analyser.GetAverage(static_cast<size_t>(averages[i]));

        const cli::OutputPaths paths = Paths("saved");
        WriteOutputs(documents, ecg, paths);
        savedResults = ReadFile(paths.results);
        documents.Save(file, header);
        EXPECT_FALSE(doc.dirty) << "a completed save leaves the document unmodified";
    }

    cli::HostDocument reopened(*hostrec::DataDocument::Create(recording).Get());
    reopened.Restore(cli::ReadHostDocumentFile(file), file.string());
    ASSERT_EQ(reopened.Documents().size(), 1u);
    ECGDoc& doc = AsEcgDoc(reopened.Documents()[0]);
    EXPECT_FALSE(doc.dirty) << "the re-run of the stored range does not mark the document modified";
    EXPECT_TRUE(doc.manualEdits.empty());
    for (size_t i = 0; i < averages.size(); ++i) {
        EXPECT_TRUE(doc.Analyser().IsEdited(averages[i]));
        const AveragedBeat& average = doc.Analyser().GetAverage(static_cast<size_t>(averages[i]));
        for (size_t p = 0; p < AveragedBeat::PointCount; ++p) {
            EXPECT_DOUBLE_EQ(average.points[p].time, edited[i].points[p].time) << "average " << averages[i];
            EXPECT_EQ(average.points[p].valid, edited[i].points[p].valid) << "average " << averages[i];
        }
    }
    const cli::OutputPaths paths = Paths("reopened");
    WriteOutputs(reopened, reopened.Documents()[0], paths);
    EXPECT_EQ(ReadFile(paths.results), savedResults);
    // The stored beat markers were replaced by the re-run's, not doubled.
    EXPECT_EQ(ReadFile(paths.comments), ReadFile(folder / "saved" / "comments.csv"));
}

// A save that fails half-way through writing (the file-size limit of the process is hit) keeps the
// previous file and leaves no temporary file behind; the document stays modified.
TEST_F(HostDocumentRoundTripTest, FailedSaveKeepsThePreviousFile)
{
    const fs::path file = folder / "doc.cvd";
    cli::HostDocument documents(*hostrec::DataDocument::Create(recording).Get());
    ICustomDocument2* ecg = documents.CreateDocument(cli::kEcgDocumentClass);
    documents.SendReady();
    documents.Save(file, header); // before the analysis: a small file
    const std::string previous = ReadFile(file);
    documents.RunMenuCommand(ecg, kAnalyzeChannel);
    ASSERT_TRUE(AsEcgDoc(ecg).dirty);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = previous.size() + 64; // the new file is far larger
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string error;
    try {
        documents.Save(file, header);
    } catch (const cli::HostDocumentFileError& e) {
        error = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(file), previous);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(AsEcgDoc(ecg).dirty);
}

} // namespace
