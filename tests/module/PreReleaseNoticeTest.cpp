// The pre-release notice: which build stages get one, its text and caption, and its owner.
#include "ModuleHost.h"

#include "host/app/HostApplication.h"
#include "host/app/HostStartup.h"
#include "module/PreReleaseNotice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the notice from its parts up: the text chosen by the fourth version part, the caption
// joined from the version strings, the box that shows both, and the window that owns it. Notice
// builds the expected text for the text and box tests alike. NoticeBoxTest answers message boxes
// itself and keeps their requests for inspection. The last test ties the parts together by
// comparing the loaded module's own version with the boxes recorded while it was loaded.
std::wstring Notice(const wchar_t* stage)
{
    return std::wstring(L"Loading ") + stage +
           L" version of Cardivue.\nThis preview version is company confidential.\nPlease do not distribute.";
}

TEST(PreReleaseNoticeTest, TheFourthVersionPartChoosesTheStage)
{
    struct Case {
        WORD fourthPart;
        const wchar_t* stage; // null: no notice
    };
    // Both ends of each range are tried. The upper byte decides: 0x01FF has 1 there and is still
    // an alpha, 0x0200 has 2 and is a beta. From 0x0400 up there is no notice.
    const Case cases[] = {
        {0x0000, L"a development"}, {0x00FF, L"a development"},   {0x0100, L"an alpha"},
        {0x01FF, L"an alpha"},      {0x0200, L"a beta"},          {0x02FF, L"a beta"},
        {0x0300, L"a final candidate"}, {0x03FF, L"a final candidate"}, {0x0400, nullptr},
        {0x0401, nullptr},          {0xFFFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourthPart);
        std::optional<std::wstring> text = PreReleaseNoticeText(c.fourthPart);
        if (c.stage == nullptr)
            EXPECT_FALSE(text.has_value());
        else
            EXPECT_EQ(text.value_or(L"(none)"), Notice(c.stage));
    }
}

TEST(PreReleaseNoticeTest, CaptionStandsInForMissingVersionStrings)
{
    struct Case {
        std::optional<std::wstring> internalName;
        std::optional<std::wstring> fileVersion;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {L"Cardivue", L"2.3.2400.0", L"Cardivue 2.3.2400.0"},
        {L"Cardivue", std::nullopt, L"Cardivue N/A"},
        {std::nullopt, L"1.0.0.1024", L"N/A 1.0.0.1024"},
        {std::nullopt, std::nullopt, L"N/A N/A"},
        // A present but empty string is not missing.
        {L"", L"1.0", L" 1.0"},
    };
    for (const Case& c : cases) {
        ModuleVersionInfo version;
        version.internalName = c.internalName;
        version.fileVersion = c.fileVersion;
        EXPECT_EQ(PreReleaseNoticeCaption(version), c.caption);
    }
}

class NoticeBoxTest : public ::testing::Test {
protected:
    // The lambda reaches boxes through this, and boxes is declared after the responder and so
    // constructed after it. No box may be shown until the fixture is complete.
    platform::ScopedMessageBoxResponder responder{[this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return platform::DefaultMessageBoxAnswer(request.flags);
    }};
    std::vector<platform::MessageBoxRequest> boxes;
    // A made-up handle that is only compared, to show that the owner is passed through unchanged.
    const HWND owner = reinterpret_cast<HWND>(0x5150);
};

TEST_F(NoticeBoxTest, ADevelopmentBuildShowsOneExclamationBoxOwnedAsAsked)
{
    // File version 2.3.2400.0: the fourth part is 0.
    ModuleVersionInfo version{(2400u << 16) | 0u, L"Cardivue", L"2.3.2400.0"};
    EXPECT_TRUE(ShowPreReleaseNotice(version, owner));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, Notice(L"a development"));
    EXPECT_EQ(boxes[0].caption, L"Cardivue 2.3.2400.0");
    EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].languageId, 0);
}

TEST_F(NoticeBoxTest, ReleaseBuildsAndVersionsWithoutFixedPartShowNothing)
{
    // The third part must not leak into the stage: 0x3FF in the third part, 0x400 in the fourth.
    EXPECT_FALSE(ShowPreReleaseNotice(ModuleVersionInfo{(0x3FFu << 16) | 0x400u, L"Cardivue", L"1.0.1023.1024"},
                                      owner));
    // Without the fixed part there is no stage to choose, although the version string is present:
    // the string is not parsed in its place.
    EXPECT_FALSE(ShowPreReleaseNotice(ModuleVersionInfo{std::nullopt, L"Cardivue", L"2.3.2400.0"}, owner));
    EXPECT_TRUE(boxes.empty());
}

TEST(ModuleVersionInfoTest, AnImageWithoutVersionResourceGivesNoParts)
{
    // The test program has no version resource.
    const ModuleVersionInfo version = ReadModuleVersionInfo(nullptr);
    EXPECT_FALSE(version.fileVersionLS.has_value());
    EXPECT_FALSE(version.internalName.has_value());
    EXPECT_FALSE(version.fileVersion.has_value());
}

TEST(PreReleaseNoticeOwnerTest, IsTheHostMainWindowElseTheLowestTopLevelWindow)
{
    HostApplication* application = CurrentHostApplication();
    ASSERT_NE(application, nullptr);
    HWND hostWindow = nullptr;
    // The real window is read first, both to restore it at the end and to compare it with the
    // fallback.
    ASSERT_EQ(application->GetMainWindow(&hostWindow), S_OK);
    ASSERT_NE(hostWindow, nullptr);

    const HWND main = reinterpret_cast<HWND>(0x4711);
    application->SetMainWindow(main);
    EXPECT_EQ(PreReleaseNoticeOwner(), main);

    // A host that reports no main window: its window is still the process's only top-level window.
    application->SetMainWindow(nullptr);
    EXPECT_EQ(PreReleaseNoticeOwner(), hostWindow);
    // The same host serves the whole program, so later tests must find its real main window again.
    application->SetMainWindow(hostWindow);
}

TEST(PreReleaseNoticeAtLoadTest, FollowsTheLoadedModulesOwnVersion)
{
    ASSERT_NE(LoadedModule(), nullptr);
    const ModuleVersionInfo version = ReadModuleVersionInfo(LoadedModule());
    // The outcome is worked out from the module's version, so the test holds for preview and
    // release builds. The low word is the fourth part: 0x09600000, for 2400 and 0, gives 0 and
    // therefore one box, while 0x0400 or more gives none.
    if (version.fileVersionLS && (*version.fileVersionLS & 0xFFFFu) < 0x400u) {
        ASSERT_EQ(MessageBoxesAtLoad().size(), 1u);
        EXPECT_EQ(MessageBoxesAtLoad()[0].caption, PreReleaseNoticeCaption(version));
    } else {
        EXPECT_TRUE(MessageBoxesAtLoad().empty());
    }
}

} // namespace
