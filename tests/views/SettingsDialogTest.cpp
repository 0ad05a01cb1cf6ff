// The Settings dialog over a document of the stand-in host: what it shows of a settings record, what OK takes
// back, the checks of OK in their order, the presets and their question, the help button.
#include "DialogFixture.h"

#include "analysis/SpeciesPresets.h"
#include "document/ECGChannelCalculation.h"
#include "host/calc/CalculatedChannel.h"
#include "platform/ctl/Static.h"
#include "platform/gdi/Dc.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Focus.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/gdi/Objects.h"
#include "views/SettingsDialog.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace viewtest {
namespace {

using platform::DialogSession;

// A fresh record per call, so a case that changes its copy cannot leak into the next one.
AnalysisSettings Defaults()
{
    AnalysisSettings s;
    s.SetDefaults();
    return s;
}

// Every field of the two records alike (durations within 1e-9 s).
void ExpectSame(const AnalysisSettings& a, const AnalysisSettings& b, const std::string& what)
{
    // The trace puts the case's name on each failure below, which would otherwise show only this
    // function's lines.
    SCOPED_TRACE(what);
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_EQ(a.wholeChannel, b.wholeChannel);
    // Both names are copied into std::wstring so that their characters are compared, and printed
    // when they differ.
    EXPECT_EQ(std::wstring(a.preset.name.c_str()), std::wstring(b.preset.name.c_str()));
    // The dialog shows durations as text in milliseconds and the record holds seconds, so the
    // conversion there and back may cost a last digit. Hence a tolerance and not equality.
    EXPECT_NEAR(a.preset.qrsWidth, b.preset.qrsWidth, 1e-9);
    EXPECT_NEAR(a.preset.minRRInterval, b.preset.minRRInterval, 1e-9);
    EXPECT_NEAR(a.preset.maxPRPlusPreP, b.preset.maxPRPlusPreP, 1e-9);
    EXPECT_NEAR(a.preset.maxRT, b.preset.maxRT, 1e-9);
    EXPECT_NEAR(a.preset.prePBaseline, b.preset.prePBaseline, 1e-9);
    EXPECT_NEAR(a.preset.stHeightOffset, b.preset.stHeightOffset, 1e-9);
    EXPECT_EQ(a.preset.rodentTWave, b.preset.rodentTWave);
    EXPECT_EQ(a.preset.alignment, b.preset.alignment);
    EXPECT_EQ(a.averagingBeats, b.averagingBeats);
    EXPECT_NEAR(a.averagingTime, b.averagingTime, 1e-12);
    EXPECT_EQ(a.averagingMode, b.averagingMode);
    EXPECT_EQ(a.qtcFormula, b.qtcFormula);
    // Differ answers true for a difference, so alike records need false here and on the next line.
    EXPECT_FALSE(ClassifierLimits::Differ(a.limits, b.limits));
    EXPECT_FALSE(TableViewOptions::Differ(a.tableOptions, b.tableOptions));
}

class SettingsDialogTest : public DialogTest {
protected:
    // What one dialog run left behind: its return value, and the record it was given to work on.
    // After Cancel the record is still worth comparing, because it must equal the input.
    struct Outcome {
        bool ok = false;
        AnalysisSettings settings;
    };

    // Runs the dialog on input with act as the user.
    Outcome Run(const AnalysisSettings& input, Act act)
    {
        // Opens a document only when the test has none. Several runs in one test therefore share a
        // document, and a test that has already run the analysis or made edits keeps them.
        if (document == nullptr)
            Open();
        // The dialog gets this copy by reference, so the caller's input stays untouched for
        // comparison.
        Outcome outcome{false, input};
        outcome.ok = WithUser(act, [&] { return SettingsDialog::Run(*document, nullptr, outcome.settings); });
        return outcome;
    }
};

TEST_F(SettingsDialogTest, TheHumanDefaultsAreShownInMilliseconds)
{
    Run(Defaults(), [](DialogSession& s) {
        struct Case {
            int id;
            const wchar_t* text;
        };
        // The record stores maxPRPlusPreP as one sum, 0.36 s, but the dialog shows its parts: 120
        // ms of pre-P in 1004 and 360 - 120 = 240 ms of PR in 1005. The averaging time in 1043 is
        // the exception to milliseconds: its 10 is in seconds.
        const Case cases[] = {{1002, L"80"},   {1003, L"300"},  {1004, L"120"},         {1005, L"240"},
                              {1007, L"400"},  {1039, L"120"},  {1023, L"4"},           {1043, L"10"},
                              {1008, L"Human"}, {1033, L"QRS maximum"}, {1046, L"Bazett"}};
        for (const Case& c : cases)
            EXPECT_EQ(s.Text(c.id), c.text) << c.id;
        EXPECT_EQ(s.Selection(1001), 0);
        EXPECT_TRUE(s.IsChecked(1024));
        EXPECT_FALSE(s.IsChecked(1025));
        EXPECT_TRUE(s.IsChecked(1040));
        EXPECT_FALSE(s.IsChecked(1010));
        EXPECT_EQ(s.Caption(), L"ECG Settings");
        s.Click(IDCANCEL);
    });
}

TEST_F(SettingsDialogTest, OkWithoutChangesGivesTheRecordItWasGiven)
{
    const Outcome outcome = Run(Defaults(), [](DialogSession& s) { s.Click(IDOK); });
    ASSERT_TRUE(outcome.ok);
    ExpectSame(outcome.settings, Defaults(), "unchanged");
    // The sum is split into 120 and 240 for display, so OK must still end at 0.36 s. The tolerance
    // is tighter than in ExpectSame, to catch drift from that split.
    EXPECT_NEAR(outcome.settings.preset.maxPRPlusPreP, 0.36, 1e-12);
    // Also compares with the preset table by the preset's own operator, so opening and closing the
    // dialog must not turn Human into a modified preset.
    EXPECT_TRUE(outcome.settings.preset == *SpeciesPresets::Find(KVT::String(L"Human")));
}

TEST_F(SettingsDialogTest, EachFieldChangedAloneLandsInItsOwnFieldOnly)
{
    // act is what the user does in the dialog, and change is the same alteration made directly on
    // a default record.
    struct Case {
        const char* what;
        Act act;
        std::function<void(AnalysisSettings&)> change;
    };
    // The PR and pre-P rows show the coupling of the two edits. Typing 250 for PR keeps the pre-P
    // of 120, so the stored sum is 0.25 + 0.12 = 0.37 s.
    const Case cases[] = {
        {"QRS width", [](DialogSession& s) { s.Type(1002, L"81"); }, [](AnalysisSettings& a) { a.preset.qrsWidth = 0.081; }},
        {"minimum R-R", [](DialogSession& s) { s.Type(1003, L"250"); },
         [](AnalysisSettings& a) { a.preset.minRRInterval = 0.25; }},
        {"maximum PR keeps pre-P", [](DialogSession& s) { s.Type(1005, L"250"); },
         [](AnalysisSettings& a) { a.preset.maxPRPlusPreP = 0.37; }},
        {"pre-P keeps maximum PR", [](DialogSession& s) { s.Type(1004, L"100"); },
         [](AnalysisSettings& a) {
             // Here two fields change for one edit: the PR of 240 ms stays as shown, so the sum
             // falls to 0.1 + 0.24 = 0.34 s along with the baseline.
             a.preset.prePBaseline = 0.1;
             a.preset.maxPRPlusPreP = 0.34;
         }},
        {"maximum RT", [](DialogSession& s) { s.Type(1007, L"350"); }, [](AnalysisSettings& a) { a.preset.maxRT = 0.35; }},
        {"ST offset", [](DialogSession& s) { s.Type(1039, L"-20"); },
         [](AnalysisSettings& a) { a.preset.stHeightOffset = -0.02; }},
        {"beats", [](DialogSession& s) { s.Type(1023, L"6"); }, [](AnalysisSettings& a) { a.averagingBeats = 6; }},
        {"time", [](DialogSession& s) { s.Click(1041), s.Type(1043, L"2.5"); },
         [](AnalysisSettings& a) {
             // The time edit is disabled in the default mode, so the act clicks radio button 1041
             // before it types, and the mode changes together with the time.
             a.averagingMode = AveragingMode::ByTime;
             a.averagingTime = 2.5;
         }},
        {"block", [](DialogSession& s) { s.Click(1042); },
         [](AnalysisSettings& a) { a.averagingMode = AveragingMode::ByBlock; }},
        {"selection", [](DialogSession& s) { s.Click(1025); }, [](AnalysisSettings& a) { a.wholeChannel = false; }},
        {"alignment", [](DialogSession& s) { s.Choose(1033, L"QRS minimum"); },
         [](AnalysisSettings& a) { a.preset.alignment = Alignment::QrsMinimum; }},
        {"rodent", [](DialogSession& s) { s.Check(1010, true); }, [](AnalysisSettings& a) { a.preset.rodentTWave = true; }},
        {"QTc", [](DialogSession& s) { s.Choose(1046, L"Hodge"); },
         [](AnalysisSettings& a) { a.qtcFormula = QTcFormula::Hodge; }},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(Defaults(), [&](DialogSession& s) {
            c.act(s);
            // Asked before OK is clicked, so a refusal of the typed text is reported as such and
            // not as a wrong record later.
            EXPECT_TRUE(s.Refusals().empty()) << c.what;
            s.Click(IDOK);
        });
        EXPECT_TRUE(outcome.ok) << c.what;
        // Starts from the defaults and applies the one change. ExpectSame then fails both when the
        // field was not stored and when another field moved with it.
        AnalysisSettings expected = Defaults();
        c.change(expected);
        ExpectSame(outcome.settings, expected, c.what);
    }
}

// The colour of the picture's bitmap at (99, 35): on the normal T wave's apex, above the rodent trace.
COLORREF PictureColour(HWND dialog)
{
    // STM_GETIMAGE hands out the control's own bitmap handle and not a copy, so it must not be
    // deleted here.
    const auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(GetDlgItem(dialog, 1035), STM_GETIMAGE, IMAGE_BITMAP, 0));
    HDC dc = CreateCompatibleDC(nullptr);
    // GetPixel needs the bitmap in a device context, and a bitmap can be in only one at a time.
    // The old object goes back before DeleteDC, which leaves the bitmap free for the control and
    // the next call.
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF colour = GetPixel(dc, 99, 35);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

TEST_F(SettingsDialogTest, RecordsShowTheirChoices)
{
    struct Case {
        const char* what;
        std::function<void(AnalysisSettings&)> change;
        // Runs while the dialog is still open. The loop below clicks Cancel afterwards, so a check
        // must not close the dialog itself.
        Act check;
    };
    const Case cases[] = {
        {"Framingham", [](AnalysisSettings& a) { a.qtcFormula = QTcFormula::Framingham; },
         [](DialogSession& s) { EXPECT_EQ(s.Text(1046), L"Framingham"); }},
        {"Mitchell", [](AnalysisSettings& a) { a.qtcFormula = QTcFormula::Mitchell; },
         [](DialogSession& s) { EXPECT_EQ(s.Text(1046), L"Mitchell et al"); }},
        {"block", [](AnalysisSettings& a) { a.averagingMode = AveragingMode::ByBlock; },
         [](DialogSession& s) {
             EXPECT_TRUE(s.IsChecked(1042));
             EXPECT_FALSE(s.IsChecked(1040));
             // Averaging by block uses neither the beat count nor the time, so both edits are off.
             EXPECT_FALSE(s.IsEnabled(1023));
             EXPECT_FALSE(s.IsEnabled(1043));
         }},
        {"selection, channel 1", [](AnalysisSettings& a) { a.wholeChannel = false; },
         [](DialogSession& s) {
             EXPECT_TRUE(s.IsChecked(1025));
             EXPECT_FALSE(s.IsChecked(1024));
         }},
        {"rodent", [](AnalysisSettings& a) { a.preset.rodentTWave = true; },
         [](DialogSession& s) {
             EXPECT_TRUE(s.IsChecked(1010));
             // White is the background at that point, where the rodent trace does not pass. The
             // orange expected below is the normal T wave.
             EXPECT_EQ(PictureColour(s.Dialog()), RGB(255, 255, 255)) << "bitmap 111";
             // Unchecking the box must swap the picture at once, without waiting for OK.
             s.Check(1010, false);
             EXPECT_EQ(PictureColour(s.Dialog()), RGB(220, 90, 30)) << "bitmap 107";
         }},
        {"normal T wave", [](AnalysisSettings&) {},
         [](DialogSession& s) { EXPECT_EQ(PictureColour(s.Dialog()), RGB(220, 90, 30)) << "bitmap 107"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisSettings input = Defaults();
        c.change(input);
        Run(input, [&](DialogSession& s) {
            c.check(s);
            s.Click(IDCANCEL);
        });
    }
}

TEST_F(SettingsDialogTest, TheAveragingModeEnablesItsOwnEditOnly)
{
    struct Case {
        int radio;
        bool beats;
        bool time;
    };
    // The dialog opens with 1040 checked, so the order 1041, 1040, 1042 makes each click a real
    // change of mode. Starting with 1040 would pass even if the click did nothing.
    const Case cases[] = {{1041, false, true}, {1040, true, false}, {1042, false, false}};
    Run(Defaults(), [&](DialogSession& s) {
        for (const Case& c : cases) {
            EXPECT_TRUE(s.Click(c.radio));
            EXPECT_EQ(s.IsEnabled(1023), c.beats) << c.radio;
            EXPECT_EQ(s.IsEnabled(1043), c.time) << c.radio;
        }
        s.Click(IDCANCEL);
    });
}

TEST_F(SettingsDialogTest, TheEditsRefuseValuesOutsideTheirRanges)
{
    const std::wstring qrs = L"The value must be from 0.013 to 100000.";
    const std::wstring zeroTo = L"The value must be from 0 to 100000.";
    // The minimum R-R interval and the averaging time have no upper limit but the largest double,
    // so 1e308 is accepted and 1e309, which overflows, is refused.
    const std::wstring anyPositive = L"The value must be from 0 to 1.79769e+308.";
    const std::wstring offset = L"The value must be from -100000 to 100000.";
    // The beat count is a whole number with its own wording, and its upper bound is the largest
    // 32-bit signed integer.
    const std::wstring beats = L"Value is not in the range 1 to 2147483647.";
    // A time of 0 lies within the range that the edit's message names, yet it is refused with this
    // separate text from the module.
    const std::wstring noTime = ModuleText(2303);
    struct Case {
        const char* what;
        int id;
        const wchar_t* text;
        std::wstring refusal; // empty: accepted
        // A radio button to click before typing, or 0 for none. The time rows need 1041, because
        // their edit is disabled otherwise.
        int clickFirst = 0;
    };
    // The rows sit on both sides of each limit, such as 0.012 refused and 0.013 accepted. QRS has
    // no accepting row at 100000: that value is in range but exceeds the maximum RT of 400, so
    // another check would refuse it.
    const Case cases[] = {
        {"qrs", 1002, L"0.012", qrs},
        {"qrs", 1002, L"0.013", L""},
        // The edit left for OK reports its own refusal before OK's checks run.
        {"qrs", 1002, L"100000.001", qrs},
        {"min R-R", 1003, L"-0.001", anyPositive},
        {"min R-R", 1003, L"0", L""},
        {"min R-R", 1003, L"1e308", L""},
        {"min R-R", 1003, L"1e309", anyPositive},
        {"pre-P", 1004, L"-0.001", zeroTo},
        {"pre-P", 1004, L"0", L""},
        {"pre-P", 1004, L"100000", L""},
        {"pre-P", 1004, L"100000.001", zeroTo},
        {"max PR", 1005, L"-0.001", zeroTo},
        {"max PR", 1005, L"100000", L""},
        {"max PR", 1005, L"100000.001", zeroTo},
        {"max RT", 1007, L"-0.001", zeroTo}, // below the QRS width too: the edit's refusal comes first
        {"max RT", 1007, L"100000", L""},
        {"max RT", 1007, L"100000.001", zeroTo},
        {"ST", 1039, L"-100000.001", offset},
        {"ST", 1039, L"-100000", L""},
        {"ST", 1039, L"100000", L""},
        {"ST", 1039, L"100000.001", offset},
        {"beats", 1023, L"0", beats},
        {"beats", 1023, L"", beats},
        {"beats", 1023, L"1", L""},
        {"beats", 1023, L"2147483647", L""},
        {"beats", 1023, L"2147483648", beats},
        {"time", 1043, L"0", noTime, 1041},
        {"time", 1043, L"0.001", L"", 1041},
        {"time", 1043, L"1e308", L"", 1041},
        {"time", 1043, L"1e309", anyPositive, 1041},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + platform::WideToUtf8(c.text));
        // Made anew for each row, so the number of boxes counted below belongs to this row alone.
        BoxAnswers boxes(IDOK);
        bool closed = false;
        const Outcome outcome = Run(Defaults(), [&](DialogSession& s) {
            if (c.clickFirst != 0)
                s.Click(c.clickFirst);
            s.Type(c.id, c.text);
            // For the row with empty text the Delete key clears the edit. An empty beat count must
            // be refused with the same message as 0.
            if (*c.text == L'\0')
                s.Key(VK_DELETE);
            s.Click(IDOK);
            // Read inside the session, right after OK, because once Run has returned the dialog is
            // gone in either case.
            closed = !s.Running();
        });
        if (c.refusal.empty()) {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(boxes.texts.empty());
            // The dialog's limits and those of Validate have to agree. If an edit's range is
            // widened without the other, a record could be stored that a later load rejects.
            EXPECT_EQ(outcome.settings.Validate(), SettingsFault::None) << "what the dialog takes, a load takes";
        } else {
            EXPECT_FALSE(closed);
            // Exactly one box: the refusal of the edit must not be followed by a second one from
            // the checks of OK. ASSERT also guards the index below.
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], c.refusal);
        }
    }
}

TEST_F(SettingsDialogTest, OkChecksTheIntervalsFirstAndTheDataSourceThen)
{
    const std::wstring rt = ModuleText(125);
    const std::wstring pr = ModuleText(126);
    struct Case {
        const char* what;
        Act act;
        std::wstring box;
        // The control that must hold the focus after the refusal. It is the RT or PR edit, not the
        // QRS edit in which the user typed.
        int focus;
    };
    // Equality is already refused: a QRS of 400 against the RT of 400, and 360 against 240 + 120.
    // In the last row 500 breaks both rules, since it exceeds 400 and 360, and only the RT text
    // may appear.
    const Case cases[] = {
        {"QRS = RT", [](DialogSession& s) { s.Type(1002, L"400"); }, rt, 1007},
        {"QRS = PR + pre-P", [](DialogSession& s) { s.Type(1002, L"360"); }, pr, 1005},
        {"both: RT first", [](DialogSession& s) { s.Type(1002, L"500"), s.Type(1007, L"400"); }, rt, 1007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxAnswers boxes(IDOK);
        int focus = 0;
        const Outcome outcome = Run(Defaults(), [&](DialogSession& s) {
            c.act(s);
            s.Click(IDOK);
            // The focus has to be read while the refused dialog is still open.
            focus = s.Focus();
        });
        EXPECT_FALSE(outcome.ok);
        ASSERT_EQ(boxes.texts.size(), 1u) << "one refusal per OK";
        EXPECT_EQ(boxes.texts[0], c.box);
        EXPECT_EQ(boxes.captions[0], L"Cardivue");
        EXPECT_EQ(focus, c.focus);
    }
    // A QRS width that both checks and its range refuse: leaving the edit for OK reports the range first and
    // keeps the focus in the edit, so OK's own checks do not run on that click.
    BoxAnswers boxes(IDOK);
    int focus = 0;
    const Outcome outcome = Run(Defaults(), [&](DialogSession& s) {
        s.Type(1002, L"100000.001");
        s.Click(IDOK);
        focus = s.Focus();
    });
    EXPECT_FALSE(outcome.ok);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"The value must be from 0.013 to 100000.");
    EXPECT_EQ(focus, 1002);
}

TEST_F(SettingsDialogTest, AChannelComputedByTheModuleOrNoChannelIsRefused)
{
    IClassRegistry* registry = GetClassRegistry();
    // Both classes are registered before the analysis runs and before the computed channel is
    // added, and a failure ends the test here.
    ASSERT_EQ(registry->RegisterClassObject(GetECGEventEnumClass()), S_OK);
    ASSERT_EQ(registry->RegisterClassObject(GetECGChannelCalculationClass()), S_OK);
    Open().RunAnalysis(false);
    // The generated recording's channel 0 is the ECG; a computed channel of the module is added as channel 1.
    const LONG computed = hostcalc::CalculatedChannel::Add(*data->host, ECGChannelCalculation::GetChannelCalcTypeId(), 1);
    // The first case below names channel 1 by number, so the test stops if the computed channel
    // landed elsewhere.
    ASSERT_EQ(computed, 1);
    struct Case {
        const char* what;
        int32_t channel;
        // Whether the user picks the channel in the combo box. Channel 7 does not exist and so
        // cannot be picked; it can only arrive through the stored record.
        bool choose;
        std::wstring box;
    };
    const Case cases[] = {
        {"the module's calculation", 1, true, ModuleText(174)},
        {"a stored channel past the last", 7, false, ModuleText(2302)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisSettings input = Defaults();
        // The chosen case opens on the valid channel 0, so the refusal comes from the user's
        // choice and not from the input.
        input.channel = c.choose ? 0 : c.channel;
        BoxAnswers boxes(IDOK);
        const Outcome outcome = Run(input, [&](DialogSession& s) {
            if (c.choose)
                s.Choose(1001, c.channel);
            s.Click(IDOK);
        });
        EXPECT_FALSE(outcome.ok);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.box);
    }
}

TEST_F(SettingsDialogTest, WithManualEditsEveryOkAsksAndCancelKeepsTheDialogOpen)
{
    Open();
    document->RunAnalysis(false);
    // The next line reads averaged beat 0, so the run must have produced at least one.
    ASSERT_GT(document->Analyser().AverageCount(), 0u);
    const double moved = document->Analyser().GetAverage(0).points[AveragedBeat::TEnd].time + 0.004;
    // This edit is what makes OK ask. It must succeed, or the dialog would close on the first OK
    // without a question.
    ASSERT_TRUE(document->Analyser().EditFiducialPoint(0, BeatAnalyser::PointIdTEnd, false, moved));
    BoxAnswers boxes(IDCANCEL);
    // Runs on the document's own settings with nothing changed in the dialog, which shows that the
    // question depends on the edits and not on a changed value.
    const Outcome outcome = Run(document->settings, [](DialogSession& s) {
        s.Click(IDOK);
        s.Click(IDOK);
        EXPECT_TRUE(s.Running());
    });
    EXPECT_FALSE(outcome.ok);
    // Two clicks give two boxes: a Cancel is not remembered, unlike the preset question, which
    // comes once per dialog.
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], ModuleText(163));
}

TEST_F(SettingsDialogTest, AChosenPresetFillsInItsValuesAndKeepsTheAlignment)
{
    BoxAnswers boxes(IDOK);
    AnalysisSettings input = Defaults();
    const Outcome outcome = Run(input, [](DialogSession& s) {
        // An ASSERT in here leaves only this lambda, so the checks after the dialog still run.
        ASSERT_TRUE(s.Choose(1008, L"Mouse"));
        struct Case {
            int id;
            const wchar_t* text;
        };
        // Mouse stores 0.06 s for PR plus pre-P, shown as 50 in 1005 and 10 in 1004. The alignment
        // in 1033 must still read as it did before the choice.
        const Case cases[] = {{1008, L"Mouse"}, {1002, L"10"}, {1003, L"60"}, {1004, L"10"},
                              {1005, L"50"},    {1007, L"40"}, {1039, L"10"}, {1033, L"QRS maximum"}};
        for (const Case& c : cases)
            EXPECT_EQ(s.Text(c.id), c.text) << c.id;
        EXPECT_TRUE(s.IsChecked(1010));
        // The preset sets the rodent box from code and not by a click, and the picture has to
        // follow that as well.
        EXPECT_EQ(PictureColour(s.Dialog()), RGB(255, 255, 255)) << "bitmap 111";
        s.Click(IDOK);
    });
    EXPECT_TRUE(boxes.texts.empty()) << "Human is a preset: no question";
    ASSERT_TRUE(outcome.ok);
    const DetectionPreset& mouse = *SpeciesPresets::Find(KVT::String(L"Mouse"));
    // The values pass through the edits as text before OK reads them back, and the result must
    // still equal the table's preset.
    EXPECT_TRUE(outcome.settings.preset == mouse);
    EXPECT_NEAR(outcome.settings.preset.maxPRPlusPreP, 0.06, 1e-9);
}

TEST_F(SettingsDialogTest, ThePresetQuestionComesOnceAndCancelPutsTheOldNameBack)
{
    BoxAnswers boxes(IDCANCEL);
    const Outcome outcome = Run(Defaults(), [&](DialogSession& s) {
        // Makes the values differ from those the dialog opened with. Without this the choice of
        // Rat would raise no question.
        s.Type(1002, L"81");
        ASSERT_TRUE(s.Choose(1008, L"Rat"));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], ModuleText(196));
        EXPECT_EQ(s.Text(1008), L"Rat") << "the combo's own change comes after the restore";
        // Cancel must also keep the typed value, so none of Rat's values may have been filled in.
        EXPECT_EQ(s.Text(1002), L"81");
        // The old name returns a little later by a timer, so the session has to run on before the
        // text can be checked.
        s.Wait(100);
        EXPECT_EQ(s.Text(1008), L"Human");
        // A marker written straight into the combo box. If the timer kept firing, it would replace
        // this text with the old name during the longer wait.
        SetWindowTextW(GetDlgItem(s.Dialog(), 1008), L"typed");
        s.Wait(300);
        EXPECT_EQ(s.Text(1008), L"typed") << "the timer is gone";
        // The QRS width is still the typed 81, so the values still differ. The second choice goes
        // through without a box only because the question was already asked, and Pig's values are
        // filled in.
        ASSERT_TRUE(s.Choose(1008, L"Pig"));
        EXPECT_EQ(boxes.texts.size(), 1u) << "asked once per dialog";
        EXPECT_EQ(s.Text(1002), L"40");
        EXPECT_EQ(s.Text(1005), L"140");
        s.Click(IDCANCEL);
    });
    EXPECT_FALSE(outcome.ok);
    ExpectSame(outcome.settings, Defaults(), "the working copy changes only at OK");
}

TEST_F(SettingsDialogTest, AValueTypedSinceTheDialogOpenedMakesThePresetAsk)
{
    struct Case {
        const char* what;
        Act act;
        // How many boxes the choice of a preset must raise: 0 or 1.
        size_t questions;
    };
    // The alignment row asks too, although a preset leaves the alignment alone: a changed
    // alignment counts as a change of the values.
    const Case cases[] = {
        {"values as opened", [](DialogSession&) {}, 0},
        {"QRS typed", [](DialogSession& s) { s.Type(1002, L"81"); }, 1},
        {"rodent checked", [](DialogSession& s) { s.Check(1010, true); }, 1},
        {"QRS minimum alignment", [](DialogSession& s) { s.Choose(1033, L"QRS minimum"); }, 1},
    };
    for (const Case& c : cases) {
        // A new set of answers and a new dialog per case, because the question comes once per
        // dialog and would not show again in a shared one.
        BoxAnswers boxes(IDOK);
        Run(Defaults(), [&](DialogSession& s) {
            c.act(s);
            // Taken after the act, so in the alignment case the text to be kept is QRS minimum and
            // not the default.
            const std::wstring before = s.Text(1033);
            // Where the question comes it is answered OK, so in each case Rabbit's QRS width of 35
            // replaces what was there, the typed 81 included.
            s.Choose(1008, L"Rabbit");
            EXPECT_EQ(s.Text(1002), L"35") << c.what << ": the question answered OK";
            EXPECT_EQ(s.Text(1033), before) << c.what << ": a preset keeps the alignment";
            s.Click(IDCANCEL);
        });
        EXPECT_EQ(boxes.texts.size(), c.questions) << c.what;
    }
}

TEST_F(SettingsDialogTest, HelpAsksTheHostForTheSettingsTopic)
{
    // The help requests add up across tests, so only the increase by one is checked.
    const size_t before = HelpCount();
    Run(Defaults(), [](DialogSession& s) {
        // Help must leave the dialog open, since Cancel is clicked after it.
        s.Click(9);
        s.Click(IDCANCEL);
    });
    ASSERT_EQ(HelpCount(), before + 1);
    EXPECT_EQ(LastHelp().topic, L"CardivueSettings");
    EXPECT_EQ(LastHelp().book, L"ECGHelp");
}

// Tab visits every tab stop in the resource script's order (the edits and push buttons by the resource
// compiler's defaults, the help button last), each group of radio buttons once, on its checked button, and
// wraps; Shift+Tab goes the same way back. The time edit is disabled while the beats are averaged.
TEST_F(SettingsDialogTest, TabVisitsEveryTabStopInTheScriptsOrderAndShiftTabGoesBack)
{
    struct Case {
        const char* what;
        int source; // the data source's radio button checked
        std::vector<int> stops;
    };
    // Radio buttons 1041 and 1042 are missing because Tab enters their group only on the checked
    // 1040, and the time edit 1043 is missing because it is disabled. The two lists differ only in
    // the second stop, the checked data source.
    const Case cases[] = {
        {"the whole channel", 1024,
         {1001, 1024, 1008, 1002, 1003, 1033, 1004, 1005, 1007, 1039, 1010, 1040, 1023, 1046, IDOK, IDCANCEL, 9}},
        {"a selection", 1025,
         {1001, 1025, 1008, 1002, 1003, 1033, 1004, 1005, 1007, 1039, 1010, 1040, 1023, 1046, IDOK, IDCANCEL, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run(Defaults(), [&](DialogSession& s) {
            // The control holding the focus (a combo box's edit field stands for its combo box).
            auto focused = [&] {
                HWND focus = GetFocus();
                // Climbs from the focused window to the direct child of the dialog. For a combo
                // box the focus is in its inner edit, which has no place in the list of stops.
                while (focus != nullptr && GetParent(focus) != s.Dialog())
                    focus = GetParent(focus);
                // 0 when the focus is outside the dialog. It matches no stop, so the comparison
                // fails visibly.
                return focus != nullptr ? GetDlgCtrlID(focus) : 0;
            };
            // The click comes first, since it can move the focus; the next line then puts it on
            // the starting control.
            s.Click(c.source);
            // With TRUE as the last argument the message takes a window handle and sets the focus
            // there. Going through the dialog keeps its default button in step, which a bare
            // SetFocus would not.
            SendMessageW(s.Dialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(s.Dialog(), 1001)), TRUE);
            std::vector<int> forward{focused()};
            // As many Tabs as there are stops: 17 presses, and with the starting control 18
            // entries, the last of which must be 1001 again.
            for (std::size_t i = 0; i < c.stops.size(); ++i) {
                s.Key(VK_TAB);
                forward.push_back(focused());
            }
            std::vector<int> expected = c.stops;
            expected.push_back(c.stops.front());
            EXPECT_EQ(forward, expected) << "Tab";
            // Starts where the forward tour ended, on 1001, so no new placing of the focus is
            // needed.
            std::vector<int> back{focused()};
            for (std::size_t i = 0; i < c.stops.size(); ++i) {
                s.Key(VK_TAB, platform::kShift);
                back.push_back(focused());
            }
            // The expected list begins and ends with 1001, so its reverse is the exact tour for
            // Shift+Tab: 1001, then the help button 9, and so on back to 1001.
            std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(back, expected) << "Shift+Tab";
            s.Click(IDCANCEL);
        });
    }
}

} // namespace
} // namespace viewtest
