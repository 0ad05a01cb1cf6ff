// Save-file dialogs: GetSaveFileNameW answered by a responder, and the toolkit's TFileSaveDialog over it.
#include "platform/comdlg/FileNameDialog.h"
#include "platform/owl/FileDialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::Pair;

// An arbitrary handle value that belongs to no window. The tests pass it in and compare what the
// responder receives.
HWND const kOwner = reinterpret_cast<HWND>(0x1234);

// A request block as a caller fills it, over its own file-name buffer.
struct SaveRequest
{
    // The size is in characters and must be at least 1, since one is kept for the terminator. The
    // ofn block points into the buffer of file, so a copied SaveRequest would still write to the
    // buffer of the first one.
    explicit SaveRequest(const wchar_t* initial = L"", DWORD size = MAX_PATH) : file(size, L'\0')
    {
        // Copies at most size - 1 characters. The vector was filled with NULs, so the text stays
        // terminated even when it is cut.
        std::wstring(initial).copy(file.data(), file.size() - 1);
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = kOwner;
        // Label and pattern alternate, each ended by a NUL. The list ends at an empty string,
        // which comes from the NUL the compiler adds after the written one.
        ofn.lpstrFilter = L"Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = size;
        ofn.lpstrTitle = L"Save Results as Text";
        ofn.lpstrDefExt = L"txt";
        ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
    }
    // Reads up to the first NUL, so the unused rest of the buffer does not show up in comparisons.
    std::wstring File() const { return file.data(); }

    std::vector<wchar_t> file;
    OPENFILENAMEW ofn{};
};

// Answers every dialog with one path and keeps the requests seen.
struct Recorder
{
    // Left empty, it makes the responder answer with no value, which the dialog treats as
    // cancelled.
    std::optional<platform::FileDialogAnswer> answer;
    std::vector<platform::FileDialogRequest> requests;

    // The function keeps a pointer to this Recorder, which therefore has to outlive the scope it
    // is installed in. The answer is read at each call, so a test may change it between dialogs.
    platform::FileDialogResponder Responder()
    {
        return [this](const platform::FileDialogRequest& request) {
            requests.push_back(request);
            return answer;
        };
    }
};

TEST(FileNameDialog, WithoutResponderTheDialogIsCancelled)
{
    SaveRequest request(L"initial");
    EXPECT_FALSE(GetSaveFileNameW(&request.ofn));
    // A cancelled dialog and a failed one both return FALSE; the extended error of 0 is what tells
    // them apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(request.File(), L"initial");
}

TEST(FileNameDialog, ResponderSeesTheRequestAndItsAnswerFillsTheBlock)
{
    Recorder recorder;
    recorder.answer = platform::FileDialogAnswer{L"/data/run.1/results", 2};
    platform::ScopedFileDialogResponder scope(recorder.Responder());

    SaveRequest request(L"old.txt");
    ASSERT_TRUE(GetSaveFileNameW(&request.ofn));
    ASSERT_EQ(recorder.requests.size(), 1u);
    const platform::FileDialogRequest& seen = recorder.requests[0];
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.owner, kOwner);
    EXPECT_EQ(seen.title, L"Save Results as Text");
    EXPECT_THAT(seen.filter, ElementsAre(Pair(L"Text Files (*.txt)", L"*.txt"), Pair(L"All Files (*.*)", L"*.*")));
    EXPECT_EQ(seen.defaultExtension, L"txt");
    EXPECT_EQ(seen.fileName, L"old.txt");
    EXPECT_EQ(seen.flags, 0x880004u);

    // The dot of the folder is no extension: the default one is appended.
    EXPECT_EQ(request.File(), L"/data/run.1/results.txt");
    // Offsets count characters from the start of the path. In /data/run.1/results.txt the last
    // slash is at 11, so the name starts at 12; its seven letters put the dot at 19 and the
    // extension at 20.
    EXPECT_EQ(request.ofn.nFileOffset, 12);
    EXPECT_EQ(request.ofn.nFileExtension, 20);
    EXPECT_EQ(request.ofn.nFilterIndex, 2u);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(FileNameDialog, DefaultExtensionOnlyForNamesWithoutOne)
{
    const struct {
        const wchar_t* answer;
        const wchar_t* defExt;
        const wchar_t* expected;
    } cases[] = {
        {L"/d/out", L"txt", L"/d/out.txt"},
        {L"/d/out.csv", L"txt", L"/d/out.csv"},
        {L"C:\\d.x\\out", L"txt", L"C:\\d.x\\out.txt"},
        {L"/d/out", L"text", L"/d/out.text"}, // the whole default extension is appended
        {L"/d/out", nullptr, L"/d/out"},
        {L"/d/out", L"", L"/d/out"},
    };
    Recorder recorder;
    platform::ScopedFileDialogResponder scope(recorder.Responder());
    for (const auto& c : cases) {
        recorder.answer = platform::FileDialogAnswer{c.answer, std::nullopt};
        // A new request for each case, so that text and offsets written by the previous dialog
        // cannot influence this one.
        SaveRequest request;
        request.ofn.lpstrDefExt = c.defExt;
        ASSERT_TRUE(GetSaveFileNameW(&request.ofn)) << c.answer;
        EXPECT_EQ(request.File(), c.expected);
    }
}

TEST(FileNameDialog, CancelAndErrors)
{
    Recorder recorder;
    platform::ScopedFileDialogResponder scope(recorder.Responder());

    // The recorder has no answer yet, so this first dialog is cancelled even though a responder is
    // installed.
    SaveRequest cancelled(L"keep");
    EXPECT_FALSE(GetSaveFileNameW(&cancelled.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(cancelled.File(), L"keep");

    recorder.answer = platform::FileDialogAnswer{L"/d/out", std::nullopt};
    SaveRequest tooSmall(L"", 10);  // "/d/out.txt" and its NUL need 11
    EXPECT_FALSE(GetSaveFileNameW(&tooSmall.ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    SaveRequest justFits(L"", 11);
    EXPECT_TRUE(GetSaveFileNameW(&justFits.ofn));
    // The call before this one left FNERR_BUFFERTOOSMALL, so a success also has to reset the
    // extended error.
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    SaveRequest badSize;
    badSize.ofn.lStructSize = 76;
    EXPECT_FALSE(GetSaveFileNameW(&badSize.ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    EXPECT_FALSE(GetSaveFileNameW(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);

    SaveRequest noBuffer;
    noBuffer.ofn.lpstrFile = nullptr;
    EXPECT_FALSE(GetSaveFileNameW(&noBuffer.ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    // Only the well-formed requests reached the responder.
    EXPECT_EQ(recorder.requests.size(), 3u);
}

TEST(FileNameDialog, FilterParsing)
{
    EXPECT_TRUE(platform::ParseFileFilter(nullptr).empty());
    EXPECT_TRUE(platform::ParseFileFilter(L"\0").empty());
    // B has a label but no pattern, so the incomplete pair is dropped and the list keeps just the
    // first one.
    EXPECT_THAT(platform::ParseFileFilter(L"A\0*.a\0B\0"), ElementsAre(Pair(L"A", L"*.a")));
}

TEST(OwlFileSaveDialog, ConvertsTheToolkitFilterAndReturnsIdOk)
{
    Recorder recorder;
    recorder.answer = platform::FileDialogAnswer{L"/out/results", std::nullopt};
    platform::ScopedFileDialogResponder scope(recorder.Responder());

    // The toolkit separates labels and patterns with bars, where the dialog function wants NULs.
    // The responder must see the same pairs as for a direct call. The number is the sum of the
    // three flags checked below.
    owl::TOpenSaveDialog::TData data(0x880004, L"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", nullptr, nullptr,
                                     L"txt");
    EXPECT_EQ(owl::TFileSaveDialog(kOwner, data, 0, L"Save Results as Text").Execute(), IDOK);
    // The dialog writes its result back into data, with the default extension already added to the
    // answer /out/results.
    EXPECT_STREQ(data.FileName, L"/out/results.txt");
    EXPECT_EQ(data.Error, 0u);
    ASSERT_EQ(recorder.requests.size(), 1u);
    const platform::FileDialogRequest& seen = recorder.requests[0];
    EXPECT_THAT(seen.filter, ElementsAre(Pair(L"Text Files (*.txt)", L"*.txt"), Pair(L"All Files (*.*)", L"*.*")));
    EXPECT_EQ(seen.flags, OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING);
    // The overwrite prompt is not switched on behind the caller's back: it reaches the dialog only
    // if data asked for it.
    EXPECT_EQ(seen.flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(seen.title, L"Save Results as Text");
    EXPECT_EQ(seen.defaultExtension, L"txt");
    EXPECT_EQ(seen.owner, kOwner);
}

TEST(OwlFileSaveDialog, CancelWithoutResponderAndTrailingBarFilter)
{
    // The bar at the end of the filter closes the last pattern and must not yield another, empty
    // pair, which the check on the recorded filter confirms.
    owl::TOpenSaveDialog::TData data(OFN_OVERWRITEPROMPT, L"Data (*.csv)|*.csv|");
    EXPECT_EQ(owl::TFileSaveDialog(nullptr, data).Execute(), IDCANCEL);
    EXPECT_EQ(data.Error, 0u);
    EXPECT_STREQ(data.FileName, L"");

    Recorder recorder;
    recorder.answer = platform::FileDialogAnswer{L"/a.csv", 1};
    platform::ScopedFileDialogResponder scope(recorder.Responder());
    // The same data goes through a second dialog, so the earlier cancel must not have spoilt its
    // filter or its error field.
    EXPECT_EQ(owl::TFileSaveDialog(nullptr, data).Execute(), IDOK);
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_THAT(recorder.requests[0].filter, ElementsAre(Pair(L"Data (*.csv)", L"*.csv")));
    EXPECT_TRUE(recorder.requests[0].title.empty());
    EXPECT_EQ(data.FilterIndex, 1);
}

} // namespace
