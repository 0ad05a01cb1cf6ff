// The desktop's way between the module's save dialogs and the user: the module writes a temporary file
// beside the target the user chose, which is checked and renamed over it; a target that is an input of the
// program is refused (the module sees a cancel), and a write the module left undone fails naming the file.
#include "host/cli/ModuleSaves.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ModuleSavesTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::path(testing::TempDir()) / ("modulesaves-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "rec.dat") << "samples";
        std::ofstream(folder / "results.txt") << "earlier";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The module's save dialog, answered by the user with `chosen`; the path the module is to write,
    // empty when it saw a cancel.
    fs::path ModuleAsks(const fs::path& chosen, bool save = true)
    {
        platform::ScopedFileDialogResponder user([&](const platform::FileDialogRequest&) {
            return std::optional<platform::FileDialogAnswer>({chosen.wstring(), std::nullopt});
        });
        cli::ModuleSaves saves([this] { return std::vector<cli::RunFile>{{folder / "rec.dat", "the recording"}}; });
        std::wstring name(4096, L'\0');
        OPENFILENAMEW request{};
        request.lStructSize = sizeof request;
        request.lpstrFile = name.data();
        request.nMaxFile = static_cast<DWORD>(name.size());
        const BOOL chose = save ? GetSaveFileNameW(&request) : GetOpenFileNameW(&request);
        const fs::path path = chose ? fs::path(std::wstring(name.c_str())) : fs::path();
        if (write && !path.empty() && path != chosen)
            std::ofstream(path, std::ios::binary) << "new results";
        waiting = saves.Waiting();
        told = saves.Finish();
        return path;
    }

    fs::path folder;
    bool write = true;
    bool waiting = false;
    std::optional<std::string> told;
};

TEST_F(ModuleSavesTest, TheModuleWritesBesideTheTargetWhichIsReplacedWhenItIsDone)
{
    const fs::path written = ModuleAsks(folder / "results.txt");
    EXPECT_NE(written, folder / "results.txt");
    EXPECT_EQ(written.parent_path(), folder);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(told, std::nullopt);
    EXPECT_EQ(Read(folder / "results.txt"), "new results");
    EXPECT_FALSE(fs::exists(written));
}

TEST_F(ModuleSavesTest, ARefusedTargetOrAnUndoneWriteLeavesTheFilesAsTheyWere)
{
    EXPECT_EQ(ModuleAsks(folder / "rec.dat"), fs::path()) << "the module sees a cancel";
    ASSERT_TRUE(told.has_value());
    EXPECT_NE(told->find("is the input " + (folder / "rec.dat").string() + " (the recording)"), std::string::npos)
        << *told;
    EXPECT_EQ(Read(folder / "rec.dat"), "samples");

    write = false;
    ModuleAsks(folder / "results.txt");
    EXPECT_EQ(told, "cannot write " + (folder / "results.txt").string() + ": nothing was written");
    EXPECT_EQ(Read(folder / "results.txt"), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "no temporary file";

    // An open dialog is the user's own.
    write = true;
    EXPECT_EQ(ModuleAsks(folder / "rec.dat", false), folder / "rec.dat");
    EXPECT_FALSE(waiting);
}

} // namespace
