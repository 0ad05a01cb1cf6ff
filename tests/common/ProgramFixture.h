// Runs the built cardivue program (CARDIVUE_PROGRAM) the way a user runs it, inside a folder of its own for
// each test that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("cardivue-" + std::string(info->test_suite_name()) + "-" + std::to_string(getpid()) + "-" +
                  info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // The program with args, run in the folder; its exit code and what it wrote. shellFirst runs in the
    // same shell before it ("ulimit -f 8;").
    ProgramRun Cardivue(const std::vector<std::string>& args, const std::string& shellFirst = {}) const
    {
        std::string command = "cd " + Quoted(folder.string()) + " && " + shellFirst + Quoted(CARDIVUE_PROGRAM);
        for (const std::string& arg : args)
            command += " " + Quoted(arg);
        command += " >" + Quoted((folder / "stdout.txt").string()) + " 2>" + Quoted((folder / "stderr.txt").string());
        ProgramRun run;
        const int status = std::system(command.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(folder / "stdout.txt");
        run.err = ReadFile(folder / "stderr.txt");
        return run;
    }

    std::filesystem::path folder;

protected:
    static std::string Quoted(const std::string& arg)
    {
        std::string quoted = "'";
        for (char c : arg)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
};
