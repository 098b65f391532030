// Modules of a live session: private copies, reload with values kept, failed loads, watching (also a
// replacement with the same size and time), copy folders left by sessions that are gone, and 100
// reloads in a row without growth, measured in a child process of its own.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "arena/core/arena.h"
#include "arena/play/hot_reload.h"
#include "arena/session/drawing_observer.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using arena::HotReload;
using test_support::TempDir;

// --- process figures --------------------------------------------------------------------------

std::size_t mappings() {
    std::ifstream in("/proc/self/maps");
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

std::size_t openFiles() {
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

long residentKiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Copies `from` over `to` the way a linker writes its output: the same file, rewritten in place.
void rewriteInPlace(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

class PlayHotReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        module = dir.file("Trevanto.so");
        fs::copy_file(TREVANTO_MODULE_PATH, module);
    }
    arena::SessionView frame() {
        a.frame();
        return arena::observe(a.canvasCalls(), a.projector());
    }
    TempDir dir;
    std::string module;
    arena::Arena a;
};

TEST_F(PlayHotReloadTest, LoadsAPrivateCopyThatGoesWithTheModule) {
    std::string copyFolder;
    {
        HotReload modules(a);
        copyFolder = modules.copyFolder();
        ASSERT_TRUE(modules.load(module));
        const arena::ReloadableModule& m = modules.modules().at(0);
        EXPECT_EQ(m.name, "Trevanto");
        ASSERT_NE(m.copy, module);
        EXPECT_EQ(fs::path(m.copy).parent_path(), fs::path(copyFolder));
        EXPECT_EQ(a.plugin(m.id)->path, m.copy);
        // The build may now overwrite its file: the session runs the copy.
        rewriteInPlace(FIXTURE_MODULE_DIR "/working.so", module);
        EXPECT_EQ(frame().target, 1);
        const std::string copy = m.copy;
        ASSERT_TRUE(modules.unload("trevanto"));
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_TRUE(a.plugins().empty());
    }
    EXPECT_FALSE(fs::exists(copyFolder));
}

TEST_F(PlayHotReloadTest, ReloadKeepsTheConsoleValuesAndThePluginFollowsThem) {
    HotReload modules(a);
    ASSERT_TRUE(modules.load(module));
    EXPECT_TRUE(frame().scoreboard);
    ASSERT_TRUE(a.console().execute("show_scoreboard 0"));
    ASSERT_TRUE(a.console().execute("goal_reset_time 1500"));
    EXPECT_FALSE(frame().scoreboard);

    ASSERT_TRUE(a.console().execute("plugin reload Trevanto"));
    ASSERT_EQ(modules.modules().at(0).loads, 2);
    EXPECT_EQ(a.console().value("show_scoreboard"), "0");
    EXPECT_EQ(a.console().value("goal_reset_time"), "1500");
    arena::SessionView v = frame();
    EXPECT_FALSE(v.scoreboard) << "the new plugin object must read the kept value through its binding";
    EXPECT_EQ(v.target, 1) << "the new plugin draws";
}

TEST_F(PlayHotReloadTest, AFailedLoadLeavesNothingHalfLoadedAndTheNextGoodBuildLoads) {
    HotReload modules(a);
    ASSERT_TRUE(modules.load(module));
    const std::size_t drawnBefore = frame().calls;
    ASSERT_GT(drawnBefore, 0u);

    rewriteInPlace(FIXTURE_MODULE_DIR "/throwing_onload.so", module);
    EXPECT_FALSE(a.console().execute("plugin reload trevanto"));
    EXPECT_TRUE(a.plugins().empty());
    EXPECT_EQ(frame().calls, 0u) << "no drawable of the failed module is left behind";
    const auto& history = a.console().history();
    bool reason = false;
    for (const arena::LogEntry& e : history)
        reason |= e.kind == arena::LogEntry::Kind::Error && e.text.find("onLoad threw") != std::string::npos;
    EXPECT_TRUE(reason) << "the reason is in the console";
    EXPECT_TRUE(fs::is_empty(modules.copyFolder())) << "the refused copy is removed";

    rewriteInPlace(TREVANTO_MODULE_PATH, module);
    ASSERT_TRUE(a.console().execute("plugin reload Trevanto.so"));
    EXPECT_EQ(frame().target, 1);
    EXPECT_EQ(modules.modules().at(0).loads, 2);
    EXPECT_EQ(modules.modules().at(0).failures, 1);
}

TEST_F(PlayHotReloadTest, TheConsoleCommandLoadsUnloadsAndRefusesClearly) {
    HotReload modules(a);
    EXPECT_TRUE(a.console().execute("plugin load " + module));
    EXPECT_EQ(a.plugins().size(), 1u);
    EXPECT_FALSE(a.console().execute("plugin load " + module)) << "already loaded";
    EXPECT_FALSE(a.console().execute("plugin unload nosuchplugin"));
    EXPECT_EQ(a.console().history().back().text, "plugin: no loaded plugin is called \"nosuchplugin\"");
    EXPECT_FALSE(a.console().execute("plugin frobnicate x"));
    EXPECT_TRUE(a.console().execute("plugin unload 1"));
    EXPECT_TRUE(a.plugins().empty());
    EXPECT_FALSE(a.console().execute("plugin load " + dir.file("missing.so")));
    const auto& h = a.console().history();
    ASSERT_GE(h.size(), 2u);
    EXPECT_NE(h[h.size() - 2].text.find("missing.so: no such file"), std::string::npos) << h[h.size() - 2].text;
    EXPECT_EQ(h.back().text, "plugin load: the module did not load (the reason is above)");
}

TEST_F(PlayHotReloadTest, WatchingReloadsAChangedFileOnceItHasSettled) {
    HotReload modules(a);
    modules.setWatching(true, 0.3);
    ASSERT_TRUE(modules.load(module));
    ASSERT_TRUE(a.console().execute("show_scoreboard 0"));
    modules.poll(1.0);
    EXPECT_EQ(modules.modules().at(0).loads, 1) << "nothing changed";

    rewriteInPlace(FIXTURE_MODULE_DIR "/working.so", module);
    modules.poll(2.0);
    EXPECT_EQ(modules.modules().at(0).loads, 1) << "a file that just changed may still be being written";
    modules.poll(2.2);
    EXPECT_EQ(modules.modules().at(0).loads, 1);
    modules.poll(2.4);
    ASSERT_EQ(modules.modules().at(0).loads, 2);
    EXPECT_EQ(a.plugins().at(0)->displayName, "Loader Fixture");

    rewriteInPlace(TREVANTO_MODULE_PATH, module);
    modules.poll(3.0);
    modules.poll(3.5);
    ASSERT_EQ(modules.modules().at(0).loads, 3);
    EXPECT_EQ(a.plugins().at(0)->displayName, "Shooting by Quon");
    EXPECT_EQ(a.console().value("show_scoreboard"), "0");
    EXPECT_FALSE(frame().scoreboard);
}

// A build that leaves a file of the same size with the same modification time (a rename of a fresh
// file into place, or contents rewritten and the time set back) is still seen, and reloaded.
TEST_F(PlayHotReloadTest, WatchingSeesAReplacementWithTheSameSizeAndTime) {
    HotReload modules(a);
    modules.setWatching(true, 0.3);
    ASSERT_TRUE(modules.load(module));
    const fs::file_time_type time = fs::last_write_time(module);
    double now = 1.0;
    auto settle = [&] {
        for (int i = 0; i < 5; ++i) modules.poll(now += 0.2);
    };
    settle();
    ASSERT_EQ(modules.modules().at(0).loads, 1) << "nothing changed";

    const std::string fresh = dir.file("fresh.so");
    fs::copy_file(TREVANTO_MODULE_PATH, fresh);
    fs::last_write_time(fresh, time);
    ASSERT_EQ(fs::file_size(fresh), fs::file_size(module));
    fs::rename(fresh, module);
    ASSERT_EQ(fs::last_write_time(module), time);
    settle();
    EXPECT_EQ(modules.modules().at(0).loads, 2) << "another file renamed into place";

    rewriteInPlace(TREVANTO_MODULE_PATH, module);
    fs::last_write_time(module, time);
    settle();
    EXPECT_EQ(modules.modules().at(0).loads, 3) << "rewritten in place, its time set back";
    EXPECT_EQ(a.plugins().size(), 1u);
}

// A session that crashed left its copy folder with a module copy in it; the next session removes
// it, and only folders that are ours and whose process is gone: not a running session's, not one
// without an owner, not one named otherwise.
TEST_F(PlayHotReloadTest, ASessionRemovesTheCopyFoldersOfSessionsThatAreGone) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // a process id that no process has now
    struct Folder {
        std::string name;
        bool removed;
    };
    const std::string gone = std::to_string(child), live = std::to_string(::getpid());
    const Folder folders[] = {
        {"arena-play-" + gone + "-AbC123", true},   {"arena-play-" + gone + "-0123456789abcdef", true},
        {"arena-play-" + live + "-Live01", false},  {"arena-play-AbC123", false},
        {"arena-play-" + gone + "-x", false},       {"arena-play-" + gone + "-AbC12", false},
        {"arena-play-x" + gone + "-AbC123", false}, {"arena-plays-" + gone + "-AbC123", false},
        {"mine-" + gone + "-AbC123", false}};
    for (const Folder& f : folders) {
        fs::create_directories(dir.path / f.name);
        std::ofstream(dir.path / f.name / "Trevanto-1.so") << "copy";
    }
    // A link to a folder is not a folder of ours.
    fs::create_directory_symlink(dir.path / "mine-elsewhere", dir.path / ("arena-play-" + gone + "-Link01"));
    fs::create_directories(dir.path / "mine-elsewhere");
    const std::vector<std::string> removed = arena::removeAbandonedCopyFolders(dir.path.string());
    for (const Folder& f : folders) EXPECT_EQ(!fs::exists(dir.path / f.name), f.removed) << f.name;
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_TRUE(fs::exists(dir.path / "mine-elsewhere"));

    // A session's own folder names its process.
    HotReload modules(a);
    EXPECT_EQ(fs::path(modules.copyFolder()).filename().string().rfind("arena-play-" + live + "-", 0), 0u)
        << modules.copyFolder();
    EXPECT_TRUE(fs::is_empty(modules.copyFolder()));
}

// 100 reloads in a row: the process's mappings and open files come back to what they were, and its
// memory grows by less than 1 MiB. A process that ran other tests first holds their leftovers (heap
// pieces, caches, loaded libraries), which blur what the reloads alone cost; so the test runs
// itself again, alone, in a child process of its own (this program with a filter for this one
// test), and that child reports its figures through a pipe named in kGrowthPipe. The figures are
// printed for the closing note.
constexpr const char* kGrowthPipe = "TREVANTO_RELOAD_GROWTH_FD";
constexpr const char* kGrowthTest = "PlayHotReloadTest.AHundredReloadsLeaveNoGrowth";

// What the child reads before and after the 100 reloads, and the loads counted.
struct Growth {
    std::size_t maps0 = 0, maps1 = 0, fds0 = 0, fds1 = 0;
    long rss0 = 0, rss1 = 0;
    int loads = 0;
};

// Everything the child writes to `fd` until it closes its end; what came when `seconds` have passed.
std::string readPipe(int fd, double seconds) {
    std::string text;
    const double until = test_support::realSeconds() + seconds;
    for (double left = seconds; left > 0; left = until - test_support::realSeconds()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

TEST_F(PlayHotReloadTest, AHundredReloadsLeaveNoGrowth) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine and maps shadow memory as it goes; "
                    "growth is measured in the normal build";
#endif
    if (const char* pipeFd = std::getenv(kGrowthPipe)) {
        // The child: the reloads and the readings, written to the parent's pipe.
        HotReload modules(a);
        ASSERT_TRUE(modules.load(module));
        auto reloadTimes = [&](int n) {
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(modules.reload("Trevanto"));
                frame();
            }
        };
        reloadTimes(5);  // first-use allocations (fonts' glyph caches, the console's handles) settle
        Growth g;
        g.maps0 = mappings();
        g.fds0 = openFiles();
        g.rss0 = residentKiB();
        reloadTimes(100);
        g.maps1 = mappings();
        g.fds1 = openFiles();
        g.rss1 = residentKiB();
        g.loads = modules.modules().at(0).loads;
        std::ostringstream line;
        line << g.maps0 << ' ' << g.maps1 << ' ' << g.fds0 << ' ' << g.fds1 << ' ' << g.rss0 << ' ' << g.rss1 << ' '
             << g.loads << '\n';
        const std::string text = line.str();
        ASSERT_EQ(::write(std::atoi(pipeFd), text.data(), text.size()), static_cast<ssize_t>(text.size()));
        return;
    }

    // The parent: this test again in a fresh process, every wait bounded.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const std::string output = dir.file("child.txt");
    test_support::Process child({fs::read_symlink("/proc/self/exe").string(),
                                 std::string("--gtest_filter=") + kGrowthTest},
                                {std::string(kGrowthPipe) + "=" + std::to_string(ends[1])}, output, ends[1]);
    ::close(ends[1]);
    const std::string report = readPipe(ends[0], 300.0);
    ::close(ends[0]);
    const bool ended = child.wait(30.0);
    auto childOutput = [&] {
        std::ifstream in(output);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    ASSERT_TRUE(ended) << "the child did not end:\n" << childOutput();
    ASSERT_EQ(child.exitCode(), 0) << childOutput();
    Growth g;
    std::istringstream in(report);
    ASSERT_TRUE(in >> g.maps0 >> g.maps1 >> g.fds0 >> g.fds1 >> g.rss0 >> g.rss1 >> g.loads)
        << "the child reported \"" << report << "\":\n"
        << childOutput();

    std::ostringstream figures;
    figures << "100 reloads: mappings " << g.maps0 << " -> " << g.maps1 << ", open files " << g.fds0 << " -> " << g.fds1
            << ", resident " << g.rss0 << " KiB -> " << g.rss1 << " KiB";
    std::cout << figures.str() << "\n";
    RecordProperty("figures", figures.str());
    EXPECT_EQ(g.maps1, g.maps0);
    EXPECT_EQ(g.fds1, g.fds0);
    EXPECT_LT(g.rss1 - g.rss0, 1024) << figures.str();
    EXPECT_EQ(g.loads, 106);
}

}  // namespace
