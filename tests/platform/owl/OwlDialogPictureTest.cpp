// Pictures of a dialog with every kind of control, with visual styles on and off, saved as PNGs for a
// person to look at; pixels at points worked out from the template's dialog units.
//
// The template's font is "Test Fixed" at 8 pt (cell 11, average width 6), so x pixels = units * 6 / 4
// and y pixels = units * 11 / 8, rounded half up.
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/Text.h"
#include "platform/owl/Control.h"
#include "platform/owl/Dialog.h"
#include "platform/owl/Module.h"
#include "platform/uxtheme/ThemeMode.h"
#include "platform/win32/DialogSession.h"
#include "platform/win32/ScrollBar.h"
#include "tests/common/MessageLog.h"
#include "tests/platform/ctl/TWavePicture.h"
#include "tests/common/RemovedAtEnd.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

constexpr int kEveryControl = 61003;

// The template's controls with the values a user would see.
class EveryControlDialog : public owl::TDialog {
public:
    EveryControlDialog(owl::TModule* module, HBITMAP picture)
        : TDialog(nullptr, kEveryControl, module),
          picture_(picture),
          edit_(new owl::TEdit(this, 1002)),
          preset_(new owl::TComboBox(this, 1008)),
          channel_(new owl::TComboBox(this, 1001)),
          image_(new owl::TStatic(this, 1035)),
          rodent_(new owl::TCheckBox(this, 1010)),
          whole_(new owl::TRadioButton(this, 1024))
    {}

    void SetupWindow() override
    {
        TDialog::SetupWindow();
        edit_->SetText(L"12.5");
        for (const wchar_t* name : {L"Human", L"Mouse", L"Rat"})
            preset_->AddString(name);
        preset_->SetText(L"Mouse");
        for (const wchar_t* name : {L"ECG", L"Pressure", L"Respiration"})
            channel_->AddString(name);
        channel_->SetSelIndex(0);
        image_->SetImage(picture_);
        rodent_->Check();
        whole_->Check();
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 40, 0};
        SetScrollInfo(GetItemHandle(1050), SB_CTL, &info, TRUE);
        SetScrollInfo(GetItemHandle(1051), SB_CTL, &info, TRUE);
    }

private:
    HBITMAP picture_;
    owl::TEdit* edit_;
    owl::TComboBox* preset_;
    owl::TComboBox* channel_;
    owl::TStatic* image_;
    owl::TCheckBox* rodent_;
    owl::TRadioButton* whole_;
};

class OwlDialogPictureTest : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::UseFixedMetricFont(true);
    }
    void TearDown() override
    {
        platform::SetThemeMode(platform::ThemeMode::On);
        platform::UseFixedMetricFont(false);
        WindowFixture::TearDown();
    }

    owl::TModule module_{L"test", GetModuleHandleW(nullptr)};
};

// Whether any pixel of the dialog's client rows top..bottom, columns left..right (inclusive) differs
// from the dialog's face: some ink of a text lies there.
bool InkIn(HWND dialog, int left, int top, int right, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (platform::PixelAt(dialog, x, y) != GetSysColor(COLOR_BTNFACE))
                return true;
    return false;
}

TEST_F(OwlDialogPictureTest, EveryControlKindWithVisualStylesOnAndOff)
{
    struct Theme {
        const char* name;
        platform::ThemeMode mode;
    };
    const Theme themes[] = {{"themed", platform::ThemeMode::On}, {"classic", platform::ThemeMode::Off}};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    struct Point {
        const char* what;
        int x, y;
        COLORREF colour;
    };
    // Rectangles in pixels: the group box 7, 4, 120, 62 units -> 11, 6, 180 x 85 (its frame starts half
    // a cell, 5 px, below its top); the edit 134, 40, 60, 12 -> 201, 55, 90 x 17 with a 1-px border;
    // OK 95, 128, 50, 14 -> 143, 176, 75 x 19; Cancel at x 225; the bitmap static 134, 76 -> 201, 105
    // (sized to its 64 x 40 picture); the drop-down list 7, 72 -> 11, 99.
    const Point points[] = {
        {"the dialog's face between the controls", 323, 124, face},
        {"the group box's top line left of its label", 14, 11, shadow},
        {"the group box's left line", 11, 46, shadow},
        {"the edit's border", 201, 63, GetSysColor(COLOR_WINDOWFRAME)},
        {"the edit right of its text", 281, 63, window},
        {"OK's outer frame", 143, 185, dark},
        {"OK's inner frame: the default button", 144, 185, dark},
        {"OK's face", 147, 179, face},
        {"Cancel's frame", 225, 185, dark},
        {"Cancel has no inner frame", 226, 185, face},
        {"the picture's base line", 206, 135, RGB(0, 0, 0)},
        {"the picture's ground", 206, 115, window},
        {"the drop-down list's frame", 11, 104, shadow},
    };
    // The texts' ink: "Left text" (9 x 6 px) from 201, "Right text" (60 px) up to 380, "Centred text"
    // (72 px) from 201 + (179 - 72) / 2 = 254; rows from units 6, 17, 28 -> 8, 23, 39, each 12 high.
    struct Ink {
        const char* what;
        int top;
        int inkLeft, inkRight;
    };
    const Ink texts[] = {
        {"left text", 8, 201, 254},
        {"right text", 23, 320, 379},
        {"centred text", 39, 254, 325},
    };

    const HBITMAP picture = testing_support::TWavePicture();
    for (const Theme& theme : themes) {
        platform::SetThemeMode(theme.mode);
        EveryControlDialog dialog(&module_, picture);
        const std::string path =
            ::testing::TempDir() + "owl-every-control-" + theme.name + "-" + std::to_string(getpid()) + ".png";
        const testfiles::RemovedAtEnd removed(path);
        platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
            ASSERT_TRUE(platform::SaveWindowPng(s.Dialog(), path)) << path;
            for (const Point& p : points)
                EXPECT_EQ(platform::PixelAt(s.Dialog(), p.x, p.y), p.colour) << theme.name << ": " << p.what;
            for (const Ink& t : texts) {
                const int bottom = t.top + 11;
                EXPECT_TRUE(InkIn(s.Dialog(), t.inkLeft, t.top, t.inkRight, bottom)) << theme.name << ": " << t.what;
                EXPECT_FALSE(InkIn(s.Dialog(), 201, t.top, t.inkLeft - 3, bottom)) << theme.name << ": " << t.what;
                EXPECT_FALSE(InkIn(s.Dialog(), t.inkRight + 3, t.top, 379, bottom)) << theme.name << ": " << t.what;
            }
            EXPECT_TRUE(s.Click(IDOK));
        });
        EXPECT_EQ(dialog.Execute(), IDOK) << theme.name;
        std::printf("every-control dialog, %s: %s\n", theme.name, path.c_str());
    }
    DeleteObject(picture);
}

} // namespace
