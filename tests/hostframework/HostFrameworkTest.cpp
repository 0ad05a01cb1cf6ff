// Where the module looks for the framework library, and what a process without a registered framework
// does when the library there is missing, unusable, or cannot be named because the executable's path is
// too long. Those processes are copies of hostframework_probe in folders made for each case.
#include "hostframework/HostFramework.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PathCase {
    const wchar_t* executable;
    const wchar_t* framework;
};

const PathCase kPaths[] = {
    {L"/opt/host/bin/cardivue", L"/opt/host/bin/Hfw.dll"},
    {L"/opt/host/bin/Host.exe", L"/opt/host/bin/Hfw.dll"},
    {L"/opt/host/bin/host.tar.gz", L"/opt/host/bin/Hfw.dll"},
    {L"/opt/host.d/bin.x/.hidden", L"/opt/host.d/bin.x/Hfw.dll"},
    {L"/opt/my host/Hfw.dll", L"/opt/my host/Hfw.dll"},
    {L"/opt/h\u00f6st/\u30db\u30b9\u30c8.exe", L"/opt/h\u00f6st/Hfw.dll"},
    {L"/cardivue", L"/Hfw.dll"},
    {L"cardivue.exe", L"Hfw.dll"},
};

TEST(HostFrameworkPath, IsHfwDllInTheExecutablesFolderWhateverItsName)
{
    for (const PathCase& c : kPaths)
        EXPECT_EQ(HostFrameworkPath(c.executable), c.framework) << platform::WideToUtf8(c.executable);
}

TEST(HostFrameworkPath, OfThisProgramIsTheBuiltFrameworkBesideIt)
{
    const std::wstring executable = HostExecutablePath();
    EXPECT_EQ(executable, fs::read_symlink("/proc/self/exe").wstring());
    EXPECT_EQ(fs::path(HostFrameworkPath(executable)), fs::path(REAL_HFW));
}

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "cvhf-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The folder below base in which a file called `name` has a full path of exactly `length` characters
// (0: any short path).
fs::path FolderForPathLength(const fs::path& base, size_t length, const std::string& name)
{
    if (length == 0)
        return base / "short";
    size_t remaining = length - base.string().size() - 2 - name.size();
    std::string folders;
    while (remaining > 150) {
        folders += std::string(100, 'p') + "/";
        remaining -= 101;
    }
    folders += std::string(remaining, 'q');
    return base / folders;
}

struct ProbeRun {
    int exitCode = -1;
    std::map<std::string, std::string> facts; // every line but the boxes
    std::vector<std::string> boxes;
};

ProbeRun RunProbe(const fs::path& probe)
{
    ProbeRun run;
    FILE* out = popen(("'" + probe.string() + "'").c_str(), "r");
    if (out == nullptr)
        return run;
    std::string text;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        text.append(buffer, n);
    const int status = pclose(out);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        const std::string value = line.substr(colon + 2);
        if (key == "box")
            run.boxes.push_back(value);
        else
            run.facts[key] = value;
    }
    return run;
}

enum class Library { None, Real, NoEntry, Failing };

struct ProbeCase {
    const char* name;
    size_t pathLength;         // of the probe's full path; 0 for a short one
    Library beside;            // what lies in the probe's folder as Hfw.dll
    bool frameworkInCutFolder; // the real framework also lies in the folder that the cut path names
    // What the probe must report.
    const char* registry;
    const char* ensure;
    bool loaded;             // the framework beside the probe is loaded and answers ids
    size_t boxes;            // load-failure message boxes
    bool boxNamesFullPath;   // the box names <folder>/Hfw.dll (else only Hfw.dll)
};

const ProbeCase kProbeCases[] = {
    {"framework beside the executable", 0, Library::Real, false, "yes yes", "ok", true, 0, false},
    {"path of 259 characters", 259, Library::Real, false, "yes yes", "ok", true, 0, false},
    // Each try reports: the two accessor calls, the direct EnsureHostFramework and the id getter's access
    // to the id registry.
    {"no framework", 0, Library::None, false, "null null", "XHResult 8007007E", false, 4, true},
    {"framework without DllGetClassObject", 0, Library::NoEntry, false, "null null", "XHResult 8007007F", false,
     4, true},
    {"framework with no class object", 0, Library::Failing, false, "null null", "XHResult 80040111", false, 0,
     false},
    {"path of 260 characters", 260, Library::Real, false, "null null", "XHResult 8007007A", false, 4, false},
    {"path cut inside a folder name", 300, Library::None, true, "null null", "XHResult 8007007A", false, 4,
     false},
};

TEST(HostFrameworkLoad, ProcessWithoutARegisteredFramework)
{
    const fs::path probeFile(HOSTFRAMEWORK_PROBE);
    const std::string probeName = probeFile.filename().string();
    for (const ProbeCase& c : kProbeCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        ASSERT_FALSE(temp.Path().empty());
        const fs::path folder = FolderForPathLength(temp.Path(), c.pathLength, probeName);
        fs::create_directories(folder);
        const fs::path probe = folder / probeName;
        fs::copy_file(probeFile, probe);
        if (c.pathLength != 0) {
            ASSERT_EQ(probe.string().size(), c.pathLength);
        }
        switch (c.beside) {
        case Library::None:
            break;
        case Library::Real:
            fs::copy_file(REAL_HFW, folder / "Hfw.dll");
            break;
        case Library::NoEntry:
            fs::copy_file(FAKE_HFW_NO_ENTRY, folder / "Hfw.dll");
            break;
        case Library::Failing:
            fs::copy_file(FAKE_HFW_FAILING, folder / "Hfw.dll");
            break;
        }
        if (c.frameworkInCutFolder) {
            const std::string cut = probe.string().substr(0, MAX_PATH - 1);
            const fs::path cutFolder = cut.substr(0, cut.rfind('/'));
            ASSERT_NE(cutFolder, folder) << "the cut must fall inside a folder name";
            fs::copy_file(REAL_HFW, cutFolder / "Hfw.dll");
        }

        const ProbeRun run = RunProbe(probe);
        EXPECT_EQ(run.exitCode, 0) << "a failed load must not end the process";
        const auto fact = [&run](const std::string& key) {
            const auto it = run.facts.find(key);
            return it != run.facts.end() ? it->second : "<missing>";
        };
        const std::string besideProbe = (folder / "Hfw.dll").string();
        EXPECT_EQ(fact("registry"), c.registry);
        EXPECT_EQ(fact("ensure"), c.ensure);
        EXPECT_EQ(fact("ole"), "1") << "initialised once, whatever became of the load";
        if (c.loaded) {
            EXPECT_EQ(fact("framework"), besideProbe);
            EXPECT_EQ(fact("id").find("XKVT"), std::string::npos) << fact("id");
        } else {
            EXPECT_EQ(fact("framework"), "none") << "nothing may stay loaded, nor come from another folder";
            EXPECT_EQ(fact("id"), "XKVT 80004005") << "an id getter without id registry";
        }
        const std::string box =
            "none | Plexa load failed | Plexa failed to load " + (c.boxNamesFullPath ? besideProbe : "Hfw.dll");
        EXPECT_EQ(run.boxes, std::vector<std::string>(c.boxes, box));
    }
}

} // namespace
