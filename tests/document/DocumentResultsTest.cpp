// "Save Results as Text" through the save dialog: the file, Cancel, and a file that cannot be written.
#include "DocumentHost.h"

#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/DebugOutput.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace doctest {
namespace {

class ResultsTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("ecgdoc-results-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // Takes the written files along, so the next test starts with an empty folder.
        std::filesystem::remove_all(folder);
        DocumentTest::TearDown();
    }
    std::filesystem::path folder;
};

TEST_F(ResultsTest, WritesTheFinishedAveragesToTheChosenFile)
{
    ECGDoc& doc = Open();
    doc.RunAnalysis(true);
    const std::filesystem::path path = folder / "results.txt";
    std::vector<platform::FileDialogRequest> requests;
    platform::ScopedFileDialogResponder responder(
        [&](const platform::FileDialogRequest& request) -> std::optional<platform::FileDialogAnswer> {
            // The request is kept and checked after the command has returned; the answer lets the
            // command go on without a user.
            requests.push_back(request);
            return platform::FileDialogAnswer{path.wstring(), std::nullopt};
        });
    EXPECT_EQ(doc.Execute(ECGDoc::CommandId(12)), S_OK);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].title, L"Save Results as Text");
    using Filter = std::vector<std::pair<std::wstring, std::wstring>>;
    EXPECT_EQ(requests[0].filter, (Filter{{L"Text Files (*.txt)", L"*.txt"}, {L"All Files (*.*)", L"*.*"}}));
    EXPECT_EQ(requests[0].defaultExtension, L"txt");
    EXPECT_EQ(requests[0].flags, 0x880004u);

    // Opened as binary so that the carriage returns stay in the text; the search below depends on
    // them.
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t finished = 0;
    for (const AveragedBeat& average : doc.Analyser().Averages())
        finished += average.state == AveragedBeat::Analysed ? 1 : 0;
    ASSERT_GT(finished, 0u);
    size_t lines = 0;
    // A result line is recognised by the tab before its line end, so a line that ends without a
    // tab is not counted.
    for (size_t at = text.find("\t\r\n"); at != std::string::npos; at = text.find("\t\r\n", at + 1))
        ++lines;
    // One line for each average in the state Analysed; averages in another state get none.
    EXPECT_EQ(lines, finished);
}

TEST_F(ResultsTest, CancelWritesNothingAndAFileThatCannotBeWrittenIsReported)
{
    ECGDoc& doc = Open();
    doc.RunAnalysis(true);
    // Empty stands for Cancel. The responder captures this variable by reference, so assigning it
    // later changes the answer of the next dialog.
    std::optional<platform::FileDialogAnswer> answer;
    platform::ScopedFileDialogResponder dialog(
        [&](const platform::FileDialogRequest&) -> std::optional<platform::FileDialogAnswer> { return answer; });
    std::vector<platform::MessageBoxRequest> boxes;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& box) {
        boxes.push_back(box);
        return IDOK;
    });
    doc.CmSaveResultsAsText();
    // After Cancel there is no file, not even an empty one, and no message box.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(boxes.empty());

    // The parent folder does not exist, and opening a file for writing does not create it, so the
    // write fails whatever rights the user has.
    const std::filesystem::path missing = folder / "no such folder" / "results.txt";
    answer = platform::FileDialogAnswer{missing.wstring(), std::nullopt};
    doc.CmSaveResultsAsText();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Cardivue");
    EXPECT_EQ(boxes[0].text, L"Unable to write the results to the file " + missing.wstring() + L".");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_ICONEXCLAMATION));
}

} // namespace
} // namespace doctest
