// Runs the built cardivue program (CARDIVUE_PROGRAM) the way a user runs it, inside a folder of its own for
// each test that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <utility>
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

// A run of the program started beside the test (ProgramFixture::Start). One that still runs when the object
// goes is killed and waited for: a test whose step failed ends instead of waiting for a program that waits
// for its user (a message box nobody answers).
class StartedProgram {
public:
    StartedProgram() = default;
    StartedProgram(std::future<ProgramRun> run, std::filesystem::path pidFile)
        : run_(std::move(run)), pidFile_(std::move(pidFile))
    {}
    StartedProgram(StartedProgram&&) = default;
    StartedProgram& operator=(StartedProgram&& other)
    {
        End();
        run_ = std::move(other.run_);
        pidFile_ = std::move(other.pidFile_);
        return *this;
    }
    ~StartedProgram() { End(); }

    template <class Rep, class Period>
    std::future_status wait_for(const std::chrono::duration<Rep, Period>& patience) const
    {
        return run_.wait_for(patience);
    }
    ProgramRun get() { return run_.get(); }

    // Kills the program if it still runs, then waits for its run to end.
    void End()
    {
        if (!run_.valid())
            return;
        // The shell writes its process id before it becomes the program (exec): wait for the file.
        while (run_.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            std::ifstream in(pidFile_);
            pid_t pid = 0;
            if (in >> pid && pid > 0) {
                kill(pid, SIGKILL);
                break;
            }
        }
        run_.wait();
    }

private:
    std::future<ProgramRun> run_;
    std::filesystem::path pidFile_;
};

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder, not nested: a parameterised test's names hold a '/' ("Cases/Suite", "Name/0").
        std::string name = "cardivue-" + std::string(info->test_suite_name()) + "-" + std::to_string(getpid()) + "-" +
                           info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder = std::filesystem::temp_directory_path() / name;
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

    // The program with args started on a thread of its own, in the folder, environment ("NAME=VALUE ...")
    // added; ended when the returned object goes while it still runs.
    StartedProgram Start(const std::vector<std::string>& args, const std::string& environment = {}) const
    {
        const std::filesystem::path pidFile = folder / "program.pid";
        std::filesystem::remove(pidFile);
        // The shell's process id is the program's: env and the program replace the shell in turn.
        const std::string shellFirst = "echo $$ >" + Quoted(pidFile.string()) + " && exec env " + environment + " ";
        return StartedProgram(
            std::async(std::launch::async, [this, args, shellFirst] { return Cardivue(args, shellFirst); }), pidFile);
    }

    // Writes bytes as the file name in the folder; answers its path.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    }

    // The format-16 samples (gain 200) of seconds at rate Hz with an R wave of 1 mV every 0.8 s.
    static std::string BeatSamples(double seconds, double rate)
    {
        const auto samples = static_cast<size_t>(seconds * rate);
        std::string data;
        data.reserve(samples * 2);
        for (size_t i = 0; i < samples; ++i) {
            const double phase = std::fmod(static_cast<double>(i) / rate, 0.8) - 0.3;
            const auto raw = static_cast<int16_t>(std::lround(200.0 * std::exp(-phase * phase / 0.0002)));
            data.push_back(static_cast<char>(raw & 0xFF));
            data.push_back(static_cast<char>((raw >> 8) & 0xFF));
        }
        return data;
    }

    // A WFDB record NAME.hea + NAME.dat of BeatSamples: one signal, format 16, gain 200; answers the header.
    std::filesystem::path WriteRecord(const std::string& name, double seconds, double rate) const
    {
        const std::string data = BeatSamples(seconds, rate);
        Write(name + ".dat", data);
        return Write(name + ".hea", name + " 1 " + std::to_string(static_cast<int>(rate)) + " " +
                                        std::to_string(data.size() / 2) + "\n" + name + ".dat 16 200 16 0 0 0 0 ECG\n");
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
