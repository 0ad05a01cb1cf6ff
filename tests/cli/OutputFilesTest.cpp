// OutputFiles and FileWriter against the file system's calls, some of them replaced: a write is synced
// before its rename, a failed rename at any position puts back every earlier file, a temporary file that
// is not the run's own regular file is refused, an interrupt stops the commit only before its first rename,
// and no file the run did not create is removed or written through.
#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"
#include "host/cli/OutputFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class OutputFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "outputfiles-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        cli::InstallFileTestHooks("");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path At(const std::string& name) const { return folder_ / name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(At(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(At(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every name in the folder with its bytes (a link: "-> TARGET").
    std::map<std::string, std::string> Contents() const
    {
        std::map<std::string, std::string> contents;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            contents[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : Read(name);
        }
        return contents;
    }

    fs::path folder_;
};

// What the replaced calls saw, in order: "open NAME", "fsync NAME", "rename FROM TO" (names without the
// folder), for the descriptors the open calls gave.
struct CallLog {
    std::vector<std::string> calls;
    std::map<int, std::string> names;

    cli::FileCalls Logging()
    {
        cli::FileCalls calls = cli::FileCalls::System();
        calls.open = [this](const char* path, int flags, mode_t mode) {
            const int fd = ::open(path, flags, mode);
            if (fd >= 0)
                names[fd] = fs::path(path).filename().string();
            return fd;
        };
        calls.fsync = [this](int fd) {
            this->calls.push_back("fsync " + names[fd]);
            return ::fsync(fd);
        };
        calls.rename = [this](const char* from, const char* to) {
            this->calls.push_back("rename " + fs::path(from).filename().string() + " " +
                                  fs::path(to).filename().string());
            return ::rename(from, to);
        };
        return calls;
    }
    // The position of the first call that starts with text; -1 when none does.
    int Find(const std::string& text) const
    {
        for (std::size_t n = 0; n < calls.size(); ++n)
            if (calls[n].rfind(text, 0) == 0)
                return static_cast<int>(n);
        return -1;
    }
};

// Every kind of write reaches the disk before its rename: FileWriter's and a writer's outside (Written).
TEST_F(OutputFilesTest, EveryOutputIsSyncedBeforeItsRename)
{
    CallLog log;
    const cli::ScopedFileCalls calls(log.Logging());
    cli::OutputFiles files;
    files.Add(At("written.txt"), "a writer's file");
    files.Add(At("whole.txt"), "written whole");
    files.Add(At("stream.csv"), "a stream");
    std::ofstream(files.Temporary(At("written.txt"))) << "by name";
    files.Written(At("written.txt"), true);
    files.Add(At("empty.txt"), "a writer's empty file");
    std::ofstream(files.Temporary(At("empty.txt"))).close();
    files.Written(At("empty.txt"), true);
    files.WriteWhole(At("whole.txt"), "whole");
    cli::FileWriter writer(files, At("stream.csv"));
    writer.Stream() << "streamed";
    writer.Finish();
    files.Commit();
    for (const char* name : {"written", "whole", "stream"}) {
        SCOPED_TRACE(name);
        const int synced = log.Find(std::string("fsync ") + name + ".tmp-");
        const int renamed = log.Find(std::string("rename ") + name + ".tmp-");
        ASSERT_GE(synced, 0) << testing::PrintToString(log.calls);
        EXPECT_LT(synced, renamed) << testing::PrintToString(log.calls);
    }
    EXPECT_EQ(Read("written.txt"), "by name");
    EXPECT_EQ(Read("whole.txt"), "whole");
    EXPECT_EQ(Read("stream.csv"), "streamed");
    EXPECT_EQ(Read("empty.txt"), "");
}

// A failed write or sync is the writer's failure, with the system's reason and the target's name.
TEST_F(OutputFilesTest, AFailedWriteOrSyncNamesTheTargetAndTheReason)
{
    struct Case {
        const char* what;
        bool failWrite;
        int error;
        std::string message;
    };
    const Case cases[] = {
        {"write", true, ENOSPC, "cannot write " + At("out.txt").string() + ": No space left on device"},
        {"fsync", false, EIO, "cannot write " + At("out.txt").string() + ": Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cli::FileCalls failing = cli::FileCalls::System();
        if (c.failWrite)
            failing.write = [&](int, const void*, size_t) -> ssize_t { return errno = c.error, -1; };
        else
            failing.fsync = [&](int) { return errno = c.error, -1; };
        Write("out.txt", "earlier");
        {
            const cli::ScopedFileCalls calls(failing);
            cli::OutputFiles files;
            files.Add(At("out.txt"), "the file");
            try {
                files.WriteWhole(At("out.txt"), "new");
                ADD_FAILURE() << "no failure";
            } catch (const cli::CliError& error) {
                EXPECT_EQ(error.what(), c.message);
            }
        }
        EXPECT_EQ(Contents(), (std::map<std::string, std::string>{{"out.txt", "earlier"}}));
    }
}

// A rename failing at each position of a commit of three outputs (two replacing files, one new): the
// failure names the output, says the earlier files were kept, and the folder holds exactly what it held,
// byte for byte, with no temporary file or backup left. Where the folder takes no hard links the earlier
// files are renamed aside at their turn, and put back alike.
TEST_F(OutputFilesTest, ARenameFailingAtAnyPositionPutsBackEveryEarlierFile)
{
    const std::vector<std::string> names{"a.txt", "new.csv", "c.png"};
    for (const bool hardLinks : {true, false})
        for (int failing = 1; failing <= 3; ++failing) {
            SCOPED_TRACE(testing::Message() << (hardLinks ? "hard links" : "no hard links") << ", rename " << failing);
            fs::remove_all(folder_);
            fs::create_directory(folder_);
            Write("a.txt", "earlier a");
            Write("c.png", "earlier c");
            const std::map<std::string, std::string> before = Contents();
            cli::FileCalls calls = cli::FileCalls::System();
            int renames = 0;
            // Only the renames of a temporary file over its output count.
            calls.rename = [&](const char* from, const char* to) {
                if (std::string(from).find(".tmp-") != std::string::npos && ++renames == failing)
                    return errno = ENOSPC, -1;
                return ::rename(from, to);
            };
            if (!hardLinks)
                calls.link = [](const char*, const char*) { return errno = EPERM, -1; };
            const cli::ScopedFileCalls replaced(calls);
            {
                cli::OutputFiles files;
                for (const std::string& name : names) {
                    files.Add(At(name), name);
                    files.WriteWhole(At(name), "new " + name);
                }
                try {
                    files.Commit();
                    ADD_FAILURE() << "the commit told success";
                } catch (const cli::CliError& error) {
                    EXPECT_EQ(error.what(), "cannot replace " + At(names[failing - 1]).string() +
                                                ": No space left on device; the earlier files were kept");
                }
            }
            EXPECT_EQ(Contents(), before);
        }
}

// Every rename succeeding: the new files, the replaced ones keeping their mode and owner, no backup left.
TEST_F(OutputFilesTest, AReplacedOutputKeepsItsModeAndOwnerAndNoBackupIsLeft)
{
    Write("ro.txt", "earlier");
    fs::permissions(At("ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Write("wide.txt", "earlier");
    fs::permissions(At("wide.txt"), fs::perms::owner_all | fs::perms::group_all);
    // Another owner, where the run may set it (as root).
    const bool mayChown = ::geteuid() == 0 && ::chown(At("wide.txt").c_str(), 4321, 4322) == 0;
    {
        cli::OutputFiles files;
        for (const char* name : {"ro.txt", "wide.txt", "fresh.txt"}) {
            files.Add(At(name), name);
            files.WriteWhole(At(name), std::string("new ") + name);
        }
        files.Commit();
    }
    EXPECT_EQ(Contents(), (std::map<std::string, std::string>{
                              {"ro.txt", "new ro.txt"}, {"wide.txt", "new wide.txt"}, {"fresh.txt", "new fresh.txt"}}));
    EXPECT_EQ(fs::status(At("ro.txt")).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(fs::status(At("wide.txt")).permissions(), fs::perms::owner_all | fs::perms::group_all);
    struct stat info {};
    ASSERT_EQ(::stat(At("wide.txt").c_str(), &info), 0);
    if (mayChown) {
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
    }
}

// What a writer outside left at the temporary file is taken only when it is the run's own regular file
// (by device and inode) and written: a FIFO, a link or another file put at its name, one never opened to
// write, a missing one, and a status that tells no regular file are each refused, and nothing is renamed.
TEST_F(OutputFilesTest, WrittenTakesOnlyTheRunsOwnRegularFile)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& temporary)> writer;
        bool notRegular; // the status calls tell a FIFO
        std::string reason;
        bool othersFile = false; // another process's file is at the name, which stays
    };
    const std::string notOwn = "what was written is not the run's own regular file";
    const Case cases[] = {
        {"a FIFO in its place",
         [](const fs::path& t) {
             fs::remove(t);
             ASSERT_EQ(::mkfifo(t.c_str(), 0644), 0);
         },
         false, notOwn, true},
        {"another file renamed over it",
         [this](const fs::path& t) {
             Write("other", "other bytes");
             fs::rename(At("other"), t);
         },
         false, notOwn, true},
        {"a symbolic link in its place",
         [this](const fs::path& t) {
             Write("victim", "victim");
             fs::remove(t);
             fs::create_symlink(At("victim"), t);
         },
         false, notOwn, true},
        {"nothing written", [](const fs::path&) {}, false, "nothing was written"},
        {"removed", [](const fs::path& t) { fs::remove(t); }, false, "nothing was written"},
        {"a status of no regular file", [](const fs::path& t) { std::ofstream(t) << "bytes"; }, true, notOwn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        Write("out.txt", "earlier");
        cli::FileCalls calls = cli::FileCalls::System();
        calls.fstat = [&](int fd, struct stat* info) {
            const int result = ::fstat(fd, info);
            if (c.notRegular && result == 0 && S_ISREG(info->st_mode))
                info->st_mode = (info->st_mode & ~S_IFMT) | S_IFIFO;
            return result;
        };
        fs::path temporary;
        {
            cli::OutputFiles files;
            files.Add(At("out.txt"), "the file");
            temporary = files.Temporary(At("out.txt"));
            const cli::ScopedFileCalls replaced(calls);
            c.writer(temporary);
            try {
                files.Written(At("out.txt"), true);
                ADD_FAILURE() << "taken";
            } catch (const cli::CliError& error) {
                EXPECT_EQ(error.what(), "cannot write " + At("out.txt").string() + ": " + c.reason);
            }
        }
        EXPECT_EQ(Read("out.txt"), "earlier");
        // What another process put at the name stays: the run removes only its own file, and writes
        // through no link.
        EXPECT_EQ(fs::exists(fs::symlink_status(temporary)), c.othersFile);
        if (fs::exists(At("victim"))) {
            EXPECT_EQ(Read("victim"), "victim");
        }
    }
}

// A temporary file is made, never opened: a name taken by anything (here a symbolic link, with the names'
// random part fixed) is refused with the system's reason, the link and its target as they were.
TEST_F(OutputFilesTest, ATakenTemporaryNameIsNeverWrittenThrough)
{
    cli::InstallFileTestHooks("fixed-names,pid=7");
    Write("victim", "victim");
    fs::create_symlink(At("victim"), At("out.tmp-7-000000.txt"));
    const std::map<std::string, std::string> before = Contents();
    {
        cli::OutputFiles files;
        files.Add(At("out.txt"), "the file");
        try {
            files.WriteWhole(At("out.txt"), "new");
            ADD_FAILURE() << "written";
        } catch (const cli::CliError& error) {
            EXPECT_EQ(error.what(), "cannot write " + At("out.txt").string() + ": File exists");
        }
    }
    EXPECT_EQ(Contents(), before);
    // With the random part, another name is drawn.
    cli::InstallFileTestHooks("pid=7");
    {
        cli::OutputFiles files;
        files.Add(At("out.txt"), "the file");
        files.WriteWhole(At("out.txt"), "new");
        files.Commit();
    }
    EXPECT_EQ(Read("out.txt"), "new");
    EXPECT_EQ(Read("victim"), "victim");
}

// Names up to the folder's limit: the temporary and backup names are shortened, the output's own is
// written as it is; a name beyond the limit fails with the system's reason.
TEST_F(OutputFilesTest, ANameAtTheFoldersLimitIsWritten)
{
    const long limit = ::pathconf(folder_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    for (const std::string& name : {std::string(static_cast<std::size_t>(limit) - 4, 'n') + ".csv",
                                    std::string(static_cast<std::size_t>(limit), 'x'),
                                    "\xC3\xA9" + std::string(static_cast<std::size_t>(limit) - 6, 'e') + ".txt"}) {
        SCOPED_TRACE(name.size());
        for (const char* content : {"first", "second"}) {
            cli::OutputFiles files;
            files.Add(At(name), "the file");
            files.WriteWhole(At(name), content);
            files.Commit();
            EXPECT_EQ(Read(name), content);
        }
        EXPECT_EQ(Contents().size(), 1u);
        fs::remove(At(name));
    }
    cli::OutputFiles files;
    const std::string tooLong(static_cast<std::size_t>(limit) + 1, 'y');
    files.Add(At(tooLong), "the file");
    files.WriteWhole(At(tooLong), "bytes");
    try {
        files.Commit();
        ADD_FAILURE() << "committed";
    } catch (const cli::CliError& error) {
        EXPECT_NE(std::string(error.what()).find("File name too long"), std::string::npos) << error.what();
    }
}

// An interrupt noted before the commit stops it before its first rename; one that comes during the
// renames lets them finish and is dropped.
TEST_F(OutputFilesTest, AnInterruptStopsTheCommitOnlyBeforeItsFirstRename)
{
    // The handlers the program installs, for this test only.
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
    struct sigaction before[std::size(signals)] = {};
    for (std::size_t n = 0; n < std::size(signals); ++n)
        ASSERT_EQ(::sigaction(signals[n], nullptr, &before[n]), 0);
    cli::InstallInterruptHandler();
    const cli::HeldInterrupts held;
    Write("a.txt", "earlier a");
    Write("b.txt", "earlier b");
    struct Case {
        const char* what;
        bool before;
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {
        {"before the commit", true, {{"a.txt", "earlier a"}, {"b.txt", "earlier b"}}},
        {"during the renames", false, {{"a.txt", "new a"}, {"b.txt", "new b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cli::FileCalls calls = cli::FileCalls::System();
        int renames = 0;
        calls.rename = [&](const char* from, const char* to) {
            if (std::string(from).find(".tmp-") != std::string::npos && ++renames == 1 && !c.before)
                ::raise(SIGTERM);
            return ::rename(from, to);
        };
        const cli::ScopedFileCalls replaced(calls);
        {
            cli::OutputFiles files;
            for (const char* name : {"a.txt", "b.txt"}) {
                files.Add(At(name), name);
                files.WriteWhole(At(name), std::string("new ") + name[0]);
            }
            if (c.before)
                ::raise(SIGTERM);
            if (c.before)
                EXPECT_THROW(files.Commit(), cli::InterruptedError);
            else
                EXPECT_NO_THROW(files.Commit());
            EXPECT_EQ(renames, c.before ? 0 : 2);
        }
        EXPECT_EQ(Contents(), c.after);
        EXPECT_EQ(cli::InterruptPending(), c.before);
        cli::ForgetInterrupt();
    }
    for (std::size_t n = 0; n < std::size(signals); ++n)
        ::sigaction(signals[n], &before[n], nullptr);
}

} // namespace
