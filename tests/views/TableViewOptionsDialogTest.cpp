// The Table View options dialog: each check box stands for its own flag byte, the units radios, the
// significant figures' range, and the document's command over it.
#include "DialogFixture.h"

#include "platform/win32/VirtualKeys.h"
#include "views/TableViewOptionsDialog.h"

namespace viewtest {
namespace {

using platform::DialogSession;

TableViewOptions Defaults()
{
    TableViewOptions o;
    // The check box test relies on these defaults setting every byte that has a box, since it
    // expects each box to be shown checked before clearing it.
    o.SetDefaults();
    return o;
}

class TableViewOptionsDialogTest : public DialogTest {
protected:
    struct Outcome {
        bool ok = false;
        TableViewOptions options;
    };

    // Runs the dialog modally under act. The dialog edits the copy in the outcome through a
    // reference, so input stays untouched and the caller can compare the two.
    Outcome Run(const TableViewOptions& input, Act act)
    {
        // Reuses an open document, so a test can call Run once per case in a loop.
        if (document == nullptr)
            Open();
        Outcome outcome{false, input};
        outcome.ok = WithUser(act, [&] { return TableViewOptionsDialog::Run(*document, nullptr, outcome.options); });
        return outcome;
    }
};

// Flag bytes with no check box, set to what no box would give them.
TableViewOptions WithOddFreeBytes()
{
    TableViewOptions o = Defaults();
    // Even indexes become true and odd ones false: 0, 2 and 12 are set, 1 and 19 cleared. With the
    // boxes' bytes, 3 to 11 and 13 to 18, this covers indexes 0 to 19.
    for (size_t free : {0u, 1u, 2u, 12u, 19u})
        o.columnVisible[free] = free % 2 == 0;
    return o;
}

// Each case starts again from the same input, clears one box and compares the whole array, so a
// box tied to the wrong byte or an overwritten free byte fails.
TEST_F(TableViewOptionsDialogTest, EachCheckBoxStandsForItsFlagByteAlone)
{
    struct Case {
        int id;
        size_t flag;
    };
    // Box ids and the bytes of the columns they name.
    const Case cases[] = {{1028, 6},  {1036, 13}, {1045, 17}, {1029, 7},  {1010, 3},
                          {1047, 8},  {1026, 4},  {1030, 9},  {1027, 5},  {1048, 10},
                          {1038, 15}, {1031, 11}, {1044, 16}, {1037, 14}, {1046, 18}};
    const TableViewOptions input = WithOddFreeBytes();
    for (const Case& c : cases) {
        // Starts false, so the expectation below also fails if the act never ran.
        bool shownChecked = false;
        const Outcome outcome = Run(input, [&](DialogSession& s) {
            shownChecked = s.IsChecked(c.id);
            s.Check(c.id, false);
            s.Click(IDOK);
        });
        ASSERT_TRUE(outcome.ok) << c.id;
        EXPECT_TRUE(shownChecked) << c.id;
        TableViewOptions expected = input;
        expected.columnVisible[c.flag] = false;
        EXPECT_EQ(outcome.options.columnVisible, expected.columnVisible) << c.id;
    }

    // The other way: a cleared byte shows an unchecked box.
    TableViewOptions cleared = input;
    // Byte 13 belongs to box 1036; box 1028, whose byte 6 is still set, is the control.
    cleared.columnVisible[13] = false;
    Run(cleared, [](DialogSession& s) {
        EXPECT_FALSE(s.IsChecked(1036));
        EXPECT_TRUE(s.IsChecked(1028));
        s.Click(IDCANCEL);
    });
}

TEST_F(TableViewOptionsDialogTest, UnitsFiguresAndSummaryGoBothWays)
{
    // Each value is later changed to a different one (1 to 0, 6 to 3, false to true), so a dialog
    // that wrote nothing back would fail.
    TableViewOptions input = Defaults();
    input.intervalUnits = 1;
    input.significantFigures = 6;
    input.showSummary = false;
    const Outcome outcome = Run(input, [](DialogSession& s) {
        EXPECT_TRUE(s.IsChecked(1025));
        EXPECT_FALSE(s.IsChecked(1024));
        EXPECT_EQ(s.Text(1002), L"6");
        EXPECT_FALSE(s.IsChecked(1049));
        EXPECT_EQ(s.Caption(), L"ECG Table View Options");
        s.Click(1024);
        s.Type(1002, L"3");
        s.Check(1049, true);
        s.Click(IDOK);
    });
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.options.intervalUnits, 0);
    EXPECT_EQ(outcome.options.significantFigures, 3);
    EXPECT_TRUE(outcome.options.showSummary);
}

TEST_F(TableViewOptionsDialogTest, SignificantFiguresRunFromOneToEight)
{
    struct Case {
        const wchar_t* text;
        bool accepted;
    };
    // Both limits and their outer neighbours, plus an empty box.
    const Case cases[] = {{L"0", false}, {L"1", true}, {L"8", true}, {L"9", false}, {L"", false}};
    for (const Case& c : cases) {
        // Made anew for each case, so the count of box texts below belongs to this case alone.
        BoxAnswers boxes(IDOK);
        const Outcome outcome = Run(Defaults(), [&](DialogSession& s) {
            s.Type(1002, c.text);
            // An empty text has no characters to replace the default figure, so Delete empties the
            // box.
            if (*c.text == L'\0')
                s.Key(VK_DELETE);
            s.Click(IDOK);
        });
        EXPECT_EQ(outcome.ok, c.accepted) << platform::WideToUtf8(c.text);
        if (c.accepted) {
            // Holds because accepted texts are single digits: L'8' - L'0' is 8.
            EXPECT_EQ(outcome.options.significantFigures, c.text[0] - L'0');
        } else {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], L"Value is not in the range 1 to 8.");
        }
    }
}

TEST_F(TableViewOptionsDialogTest, HelpAsksTheHostForTheOptionsTopic)
{
    // Only the difference counts, whatever was asked before.
    const size_t before = HelpCount();
    Run(Defaults(), [](DialogSession& s) {
        s.Click(9);
        s.Click(IDCANCEL);
    });
    ASSERT_EQ(HelpCount(), before + 1);
    EXPECT_EQ(LastHelp().topic, L"ECG_TableViewOptDlg");
    EXPECT_EQ(LastHelp().book, L"ECGHelp");
}

TEST_F(TableViewOptionsDialogTest, TheCommandStoresOnlyAChange)
{
    ECGDoc& doc = Open();
    doc.RunAnalysis(false);
    doc.dirty = false;
    doctest::FakeView table(TableViewKind);
    doc.AttachView(&table);
    // Taken after attaching, so only updates caused by the commands are counted.
    const int updates = table.updates;
    const TableViewOptions before = doc.settings.tableOptions;

    WithUser([](DialogSession& s) { s.Click(IDOK); }, [&] { doc.CmTableViewOptions(); });
    EXPECT_FALSE(doc.dirty) << "OK without a change";
    EXPECT_EQ(table.updates, updates);
    EXPECT_FALSE(TableViewOptions::Differ(doc.settings.tableOptions, before));

    WithUser(
        [](DialogSession& s) {
            // Two options change under one OK, yet the view must be updated only once.
            s.Check(1036, false);
            s.Type(1002, L"6");
            s.Click(IDOK);
        },
        [&] { doc.CmTableViewOptions(); });
    EXPECT_TRUE(doc.dirty);
    EXPECT_FALSE(doc.settings.tableOptions.columnVisible[13]);
    EXPECT_EQ(doc.settings.tableOptions.significantFigures, 6);
    EXPECT_EQ(doc.GetTableViewData()->SignificantFigures(), 6);
    EXPECT_EQ(table.updates, updates + 1);

    // Reset so that the cancelled round is judged alone; byte 13 must keep the false stored by the
    // round before.
    doc.dirty = false;
    WithUser(
        [](DialogSession& s) {
            s.Check(1036, true);
            s.Click(IDCANCEL);
        },
        [&] { doc.CmTableViewOptions(); });
    EXPECT_FALSE(doc.dirty) << "Cancel";
    EXPECT_FALSE(doc.settings.tableOptions.columnVisible[13]);
    // The view is a local and the document outlives it, so it must be detached before the test
    // returns.
    doc.DetachView(&table);
}

} // namespace
} // namespace viewtest
