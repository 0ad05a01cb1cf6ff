// `cardivue view` and `cardivue print` run as a user runs them: exit codes and messages of views that show
// nothing yet and of bad options.
#include "tests/common/ProgramFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ViewProgramTest : public ProgramFixture {};

TEST_F(ViewProgramTest, PlaceholderViewsAndBadOptionsAreRefusedWithTheirExitCodes)
{
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"view", "--view", "table", "--png", "t.png"}, 1, "cardivue view: the table view is not built yet\n"},
        {{"print", "--view", "waterfall", "--pdf", "w.pdf"}, 1, "cardivue print: the waterfall view is not built yet\n"},
        {{"view", "--view", "table"}, 2, "no picture file given"},
        {{"view", "--view", "table", "--png", "t.png", "--size", "800x0"}, 2, "1 to 8192"},
        {{"print", "--view", "nothing", "--pdf", "a.pdf"}, 2, "unknown view 'nothing'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun run = Cardivue(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "t.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "w.pdf"));
}

} // namespace
