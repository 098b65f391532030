// The run's page as a person opens it: headless Chromium on the page from file://, after a real
// `arena run` with the built module; and the run's video (--video) as ffmpeg made it.
//
// Index
//  - helpers               a run of the arena command; the page through Chromium (DOM after its
//                          scripts ran, and what its console said); a video's length (ffprobe)
//  - RunPageBrowserPosix   no console errors, counts and pictures as the report has them, a hostile
//                          log line stays text, the video's length is the run's game time and the
//                          page plays it; the demo's page, and its failed goldens' three pictures
//  - RunVideoPosix         no ffmpeg: refused at the start; an encoder that fails: the run fails and
//                          ends; options that cannot make a video
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/module_tools.h"
#include "support/temp_dir.h"

#ifdef ARENA_COMMAND

namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::readJson;

// --- helpers ------------------------------------------------------------------------------------

// A short seeded run at a small size with the noisy fixture module (which logs markup): two
// snapshots, two checks that hold and one that fails.
constexpr const char* kScenario = R"(seed 7
mode freeplay
wait 0.5
snapshot start "Practice on"
expect log "noisy:"
expect nothing drawn
wait 0.5
snapshot later "Later"
expect text "never drawn"
wait 0.4
)";

struct ArenaRun {
    int status = -1;
    std::string out, err;
};

ArenaRun arenaRun(const test_support::TempDir& dir, std::vector<std::string> args) {
    ArenaRun r;
    const std::string outFile = dir.file("stdout.txt"), errFile = dir.file("stderr.txt");
    args.insert(args.begin(), "run");
    r.status = test_support::RunProgram(ARENA_COMMAND, args, outFile, errFile);
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    return r;
}

// Sets an environment variable for the life of the object (the arena and the module inherit it).
struct ScopedEnv {
    std::string name, old;
    bool had = false;
    ScopedEnv(const char* n, const std::string& value) : name(n) {
        if (const char* v = std::getenv(n)) {
            had = true;
            old = v;
        }
        ::setenv(n, value.c_str(), 1);
    }
    ~ScopedEnv() { had ? (void)::setenv(name.c_str(), old.c_str(), 1) : (void)::unsetenv(name.c_str()); }
};

struct Browser {
    int status = -1;
    std::string dom;
    std::vector<std::string> console;  // what the page's console said, errors included
};

// The page's DOM once its scripts have run and its media had time to load (virtual time), and
// every line its console printed.
Browser openInChromium(const fs::path& page, const test_support::TempDir& dir) {
    Browser b;
    const std::string dom = dir.file("dom.html"), err = dir.file("chromium.txt");
    b.status = test_support::RunProgram("/usr/bin/chromium",
                                        {"--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                         "--user-data-dir=" + dir.file("profile"), "--enable-logging=stderr",
                                         "--log-level=0", "--virtual-time-budget=10000", "--dump-dom",
                                         "file://" + fs::absolute(page).string()},
                                        dom, err, 120);
    b.dom = readFile(dom);
    std::istringstream lines(readFile(err));
    for (std::string line; std::getline(lines, line);)
        if (line.find(":CONSOLE") != std::string::npos) b.console.push_back(line);
    return b;
}

// The video's length in seconds (ffprobe), or a negative number.
double videoSeconds(const fs::path& video, const test_support::TempDir& dir) {
    const std::string out = dir.file("ffprobe.txt");
    if (test_support::RunProgram("/usr/bin/ffprobe",
                                 {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", video.string()},
                                 out, dir.file("ffprobe-err.txt"), 60) != 0)
        return -1.0;
    return std::atof(readFile(out).c_str());
}

std::string attribute(const std::string& dom, const std::string& element, const std::string& name) {
    const std::regex re("<" + element + "[^>]*\\s" + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(dom, m, re) ? m[1].str() : std::string();
}

bool haveBrowserAndEncoder() {
    return fs::exists("/usr/bin/chromium") && fs::exists("/usr/bin/ffmpeg") && fs::exists("/usr/bin/ffprobe");
}

// --- RunPageBrowserPosix ------------------------------------------------------------------------

TEST(RunPageBrowserPosix, AFailedRunsPageAndVideoShowWhatItsReportSays) {
    if (!haveBrowserAndEncoder()) GTEST_SKIP() << "needs chromium and ffmpeg (scripts/install-deps)";
    test_support::TempDir dir;
    std::ofstream(dir.path / "shots.scn") << kScenario;
    const fs::path out = dir.path / "out";
    ScopedEnv markup("NOISY_LOG", "markup");
    const ArenaRun run = arenaRun(dir, {dir.file("shots.scn"), "--out", out.string(), "--size", "320x180", "--video",
                                        "--module", std::string(FIXTURE_MODULE_DIR) + "/noisy_log" MODULE_SUFFIX});
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("arena: page -> " + (out / "index.html").string()), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("arena: video -> " + (out / "run.webm").string()), std::string::npos) << run.out;
    const auto report = readJson(out / "report.json");
    ASSERT_TRUE(report.is_object());

    // The video lasts the run's game time, within one frame, at 30 frames per second by default.
    const double gameTime = report["time"].get<double>();
    EXPECT_NEAR(videoSeconds(out / "run.webm", dir), gameTime, 1.0 / 30 + 1e-3);
    EXPECT_EQ(report["video"]["frames"].get<int>(), static_cast<int>(std::lround(gameTime * 30)));

    const Browser page = openInChromium(out / "index.html", dir);
    ASSERT_EQ(page.status, 0);
    for (const std::string& line : page.console) ADD_FAILURE() << "the page's console said: " << line;
    EXPECT_EQ(page.dom.find("<span class=\"missing\""), std::string::npos) << "every picture the page shows loads";

    // The counts and the verdict are the report's.
    int checks = 0, passed = 0;
    for (const auto& e : report["expectations"]) {
        ++checks;
        passed += e["passed"].get<bool>();
    }
    EXPECT_EQ(attribute(page.dom, "p", "data-checks"), std::to_string(checks));
    EXPECT_EQ(attribute(page.dom, "p", "data-passed"), std::to_string(passed));
    EXPECT_NE(page.dom.find("<h1 id=\"verdict\">FAILED"), std::string::npos);
    for (const auto& s : report["snapshots"])
        EXPECT_NE(page.dom.find("src=\"" + s["file"].get<std::string>() + "\""), std::string::npos) << s["file"];

    // The plugin's markup is text on the page: no element of its own, no title changed.
    EXPECT_NE(page.dom.find("noisy: &lt;script&gt;document.title="), std::string::npos);
    EXPECT_EQ(page.dom.find("owned</title>"), std::string::npos);
    EXPECT_FALSE(std::regex_search(page.dom, std::regex("<img[^>]*example\\.invalid")));

    // The browser plays the video: its length, as the page's video element read it.
    const double shown = std::atof(attribute(page.dom, "video", "data-duration").c_str());
    EXPECT_NEAR(shown, gameTime, 1.0 / 30 + 1e-3);
}

// The demo as it ships: its page says PASSED and shows its twelve pictures. With another seed its
// targets differ, and every golden check that fails shows the golden, this run's picture and their
// difference, each of which loads.
TEST(RunPageBrowserPosix, TheDemosPageAndItsFailedGoldens) {
    if (!haveBrowserAndEncoder()) GTEST_SKIP() << "needs chromium (scripts/install-deps)";
    test_support::TempDir dir;
    const std::string demo = std::string(SCENARIO_DIR) + "/demo.scn";
    const struct {
        const char* seed;  // "" keeps the demo's own
        int status;
    } runs[] = {{"", 0}, {"8", 1}};
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string("seed ") + r.seed);
        const fs::path out = dir.path / (std::string("out") + r.seed);
        std::vector<std::string> args = {demo, "--out", out.string(), "--quiet"};
        if (*r.seed) args.insert(args.end(), {"--seed", r.seed});
        const ArenaRun run = arenaRun(dir, args);
        ASSERT_EQ(run.status, r.status) << run.out << run.err;
        const auto report = readJson(out / "report.json");
        ASSERT_TRUE(report.is_object());
        const Browser page = openInChromium(out / "index.html", dir);
        ASSERT_EQ(page.status, 0);
        for (const std::string& line : page.console) ADD_FAILURE() << "the page's console said: " << line;
        EXPECT_EQ(page.dom.find("<span class=\"missing\""), std::string::npos) << "every picture the page shows loads";
        EXPECT_EQ(report["snapshots"].size(), 12u);
        for (const auto& s : report["snapshots"])
            EXPECT_NE(page.dom.find("src=\"" + s["file"].get<std::string>() + "\""), std::string::npos) << s["file"];
        int failedGoldens = 0;
        for (const auto& e : report["expectations"]) {
            if (e["passed"].get<bool>() || !e.contains("golden")) continue;
            ++failedGoldens;
            for (const char* picture : {"expected", "actual", "diff"}) {
                const std::string file = e["golden"][picture].get<std::string>();
                EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
                EXPECT_NE(page.dom.find("src=\"" + file + "\""), std::string::npos) << file;
            }
        }
        if (r.status == 0) {
            EXPECT_NE(page.dom.find("<h1 id=\"verdict\">PASSED"), std::string::npos);
            EXPECT_EQ(failedGoldens, 0);
        } else {
            EXPECT_NE(page.dom.find("<h1 id=\"verdict\">FAILED"), std::string::npos);
            EXPECT_GT(failedGoldens, 0) << "another seed draws other targets";
        }
    }
}

// --- RunVideoPosix ------------------------------------------------------------------------------

TEST(RunVideoPosix, WithoutFfmpegTheRunIsRefusedAtItsStartNamingThePackage) {
    test_support::TempDir dir;
    std::ofstream(dir.path / "s.scn") << "wait 0.1\n";
    ScopedEnv path("PATH", dir.file("empty"));
    const ArenaRun run = arenaRun(dir, {dir.file("s.scn"), "--out", dir.file("out"), "--video", "--size", "320x180"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--video needs ffmpeg"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"ffmpeg\""), std::string::npos) << "the Debian package is named";
    EXPECT_FALSE(fs::exists(dir.path / "out")) << "a refused run makes no folder";
}

// An encoder that fails (it ends at once, or after reading a little) fails the run, which ends and
// writes its report and page; no video is left under the video's name.
TEST(RunVideoPosix, AnEncoderThatFailsFailsTheRunWithoutAHang) {
    test_support::TempDir dir;
    std::ofstream(dir.path / "s.scn") << "mode freeplay\nwait 2\n";
    const struct {
        const char* what;
        const char* script;
    } encoders[] = {
        {"ends at once", "#!/bin/sh\necho 'Unknown encoder' >&2\nexit 3\n"},
        {"stops reading", "#!/bin/sh\nhead -c 100000 >/dev/null\necho 'broken input' >&2\nexit 1\n"},
    };
    for (const auto& encoder : encoders) {
        SCOPED_TRACE(encoder.what);
        const fs::path bin = dir.path / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "ffmpeg") << encoder.script;
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
        ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
        const fs::path out = dir.path / "out";
        const ArenaRun run = arenaRun(dir, {dir.file("s.scn"), "--out", out.string(), "--video", "--size", "320x180"});
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("the video encoder failed"), std::string::npos) << run.out;
        const auto report = readJson(out / "report.json");
        ASSERT_TRUE(report.is_object());
        EXPECT_FALSE(report["passed"].get<bool>());
        EXPECT_TRUE(report["video"].is_null());
        EXPECT_FALSE(fs::exists(out / "run.webm"));
        EXPECT_FALSE(fs::exists(out / "run.webm.part"));
        EXPECT_TRUE(fs::exists(out / "index.html"));
    }
}

TEST(RunVideoPosix, OptionsThatCannotMakeAVideoAreRefused) {
    test_support::TempDir dir;
    std::ofstream(dir.path / "s.scn") << "wait 0.1\n";
    const std::vector<std::vector<std::string>> cases = {
        {"--video-fps", "0", "--video"},
        {"--video-fps", "abc", "--video"},
        {"--video-size", "10x10", "--video"},
        {"--video-size", "640x360"},  // without --video
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = {dir.file("s.scn"), "--out", dir.file("out")};
        args.insert(args.end(), extra.begin(), extra.end());
        const ArenaRun run = arenaRun(dir, args);
        EXPECT_EQ(run.status, 2) << extra[0] << " " << extra[1] << ": " << run.err;
        EXPECT_FALSE(run.err.empty());
    }
}

}  // namespace

#endif  // ARENA_COMMAND
