// Pictures of the three dialogs with visual styles on and off (saved in the temporary folder to be looked
// at), checked at the help button's glyph and at the Settings dialog's T-wave picture.
#include "DialogFixture.h"

#include "document/ECGChannelCalculation.h"
#include "platform/gdi/Snapshot.h"
#include "platform/uxtheme/ThemeMode.h"
#include "views/ECGChannelCalculationDialog.h"
#include "views/SettingsDialog.h"
#include "views/TableViewOptionsDialog.h"
#include "tests/common/RemovedAtEnd.h"

#include <cstdlib>
#include <filesystem>

namespace viewtest {
namespace {

using platform::DialogSession;

class DialogPicturesTest : public DialogTest {
protected:
    void TearDown() override
    {
        platform::SetThemeMode(platform::ThemeMode::On);
        DialogTest::TearDown();
    }

    // Saves the dialog as name.png and checks its help glyph: the blue disc left of the question mark at the button's centre.
    static void Picture(DialogSession& s, const std::string& name)
    {
        const std::filesystem::path png = std::filesystem::temp_directory_path() / (name + ".png");
        const testfiles::RemovedAtEnd removed(png);
        EXPECT_TRUE(platform::SaveWindowPng(s.Dialog(), png.string())) << png;
        RECT button{};
        GetWindowRect(GetDlgItem(s.Dialog(), 9), &button);
        POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        ScreenToClient(s.Dialog(), &centre);
        EXPECT_EQ(platform::PixelAt(s.Dialog(), centre.x - 5, centre.y), RGB(30, 90, 200)) << name;
    }
};

TEST_F(DialogPicturesTest, TheDialogsWithAndWithoutVisualStyles)
{
    Open();
    AnalysisSettings rodent;
    rodent.SetDefaults();
    rodent.preset.rodentTWave = true;
    for (const auto mode : {platform::ThemeMode::On, platform::ThemeMode::Off}) {
        platform::SetThemeMode(mode);
        const std::string suffix = mode == platform::ThemeMode::On ? "-themed" : "-classic";
        AnalysisSettings settings = document->settings;
        WithUser(
            [&](DialogSession& s) {
                Picture(s, "cardivue-settings" + suffix);
                s.Click(IDCANCEL);
            },
            [&] { return SettingsDialog::Run(*document, nullptr, settings); });
        WithUser(
            [&](DialogSession& s) {
                Picture(s, "cardivue-rodent" + suffix);
                // The rodent T wave's picture: white where the normal T wave has its apex.
                POINT apex{99, 35};
                MapWindowPoints(GetDlgItem(s.Dialog(), 1035), s.Dialog(), &apex, 1);
                RECT picture{};
                GetClientRect(GetDlgItem(s.Dialog(), 1035), &picture);
                apex.x += (picture.right - 150) / 2;
                apex.y += (picture.bottom - 72) / 2;
                EXPECT_EQ(platform::PixelAt(s.Dialog(), apex.x, apex.y), RGB(255, 255, 255));
                s.Check(1010, false);
                EXPECT_EQ(platform::PixelAt(s.Dialog(), apex.x, apex.y), RGB(220, 90, 30));
                s.Click(IDCANCEL);
            },
            [&] { return SettingsDialog::Run(*document, nullptr, rodent); });
        TableViewOptions options = document->settings.tableOptions;
        WithUser(
            [&](DialogSession& s) {
                Picture(s, "cardivue-table-options" + suffix);
                s.Click(IDCANCEL);
            },
            [&] { return TableViewOptionsDialog::Run(*document, nullptr, options); });
        ECGChannelCalculation::Settings parameter(0, 15);
        WithUser(
            [&](DialogSession& s) {
                Picture(s, "cardivue-channel-calculation" + suffix);
                s.Click(IDCANCEL);
            },
            [&] { return ECGChannelCalculationDialog::Run(nullptr, 0, nullptr, parameter); });
    }
}

} // namespace
} // namespace viewtest
