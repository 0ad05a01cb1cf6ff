// "Add to Ledgerix" with a table longer than an empty Ledgerix takes: the warning counts the rows that were
// not added against all of the table's rows, however long the table is.
#include "tests/common/ProgramFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LedgerixCountTest : public ProgramFixture {};

} // namespace

// One average per beat: the table has a title and one row per average (beats less one), and its summary a
// title and four rows. An empty Ledgerix takes 16,380 rows from row 3 on; the summary goes after an empty
// row, so a table of 16,380 rows loses its last one.
TEST_F(LedgerixCountTest, CountsTheRowsNotAddedOfATableLongerThanTheLedgerix)
{
    struct Case {
        double seconds; // at 250 Hz, a beat every 0.8 s: seconds / 0.8 - 2 beats
        int tableRows;
        int notAdded;
    };
    const Case cases[] = {{13101.6, 16380, 1}, {21808.8, 27264, 10884}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tableRows);
        WriteRecord("long", c.seconds, 250);
        const ProgramRun run = Cardivue({"view", "long.hea", "--set", "averaging-beats=1", "--view", "table", "--png",
                                         "t.png", "--add-to-ledgerix", "--output", "lx"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "cardivue: warning: Add to Ledgerix: the Ledgerix is full (16383 rows): " +
                               std::to_string(c.notAdded) + " of the table's " + std::to_string(c.tableRows) +
                               " rows were not added (start from an emptier Ledgerix with --ledgerix-in, or add "
                               "fewer rows)\n");
    }
}
