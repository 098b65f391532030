// Loading and unloading modules: refusals, the load-unload-load cycle, the plugin boundary.
//
// Index
//  - helpers             temp folder, "is this module still mapped?", what a refusal must leave
//  - LoaderRefusals      every broken module is refused with a clear message and nothing left
//                        behind
//  - LoaderFixtureModule the loader's mechanics on a tiny working module (drawable, timeout,
//                        bindings)
//  - LoaderRealModule    Trevanto.so: record, interfaces, load-unload-load keeps values, config
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "arena/core/arena.h"
#include "support/module_bytes.h"
#include "support/module_tools.h"
#include "support/readable.h"
#include "support/temp_dir.h"

namespace {

using arena::Arena;
using arena::ArenaOptions;
using arena::CanvasCall;
using arena::LogEntry;

// --- helpers ----------------------------------------------------------------------------------

using test_support::TempDir;

// The name is joined to the build's fixture folder and the platform's module suffix, so
// fixture("working") is the full path of that module. The path is not checked here; the refusal
// test asserts that the file exists.
std::string fixture(const std::string& name) { return std::string(FIXTURE_MODULE_DIR) + "/" + name + MODULE_SUFFIX; }

// Whether the system's loader still has the module mapped.
bool mapped(const std::string& path) { return test_support::ModuleIsLoaded(path); }

// A small canvas and otherwise default options. The config path is left as it is, so a test that
// wants values to outlive its arena has to set configPath itself.
ArenaOptions quietOptions() {
    ArenaOptions o;
    o.canvasSize = Vector2{640, 360};
    return o;
}

// Counts history entries whose text equals the given one exactly; a substring does not match. A
// negative owner matches entries from whichever owner, which lets a test count across a reload,
// where the module comes back under a new id.
int count(Arena& arena, LogEntry::Kind kind, const std::string& text, int owner = -1) {
    int n = 0;
    for (const LogEntry& e : arena.console().history())
        n += e.kind == kind && e.text == text && (owner < 0 || e.owner == owner);
    return n;
}

// The canvas position the working fixture sets: (fixture_number, fixture_enabled).
const CanvasCall* fixtureDraw(const Arena& arena) {
    // The result points into the arena's own list of calls, so the tests ask again after running
    // frames instead of keeping the pointer. Null means the fixture drew nothing.
    for (const CanvasCall& c : arena.canvasCalls())
        if (c.kind == CanvasCall::Kind::DrawString && c.text == "fixture") return &c;
    return nullptr;
}

// Stricter than what an ordinary unload leaves: a refused module may not even leave console
// variables behind, whereas unloading a working one keeps them.
void expectNothingLoaded(Arena& arena) {
    EXPECT_TRUE(arena.plugins().empty());
    EXPECT_TRUE(arena.console().names().empty());
    EXPECT_EQ(arena.scheduler().pending(), 0u);
    EXPECT_TRUE(arena.gui().settingsPages().empty());
    // Frames have to run before the canvas is looked at: a drawable left behind would show itself
    // by drawing.
    arena.frames(2);
    EXPECT_TRUE(arena.canvasCalls().empty());
}

// --- LoaderRefusals ---------------------------------------------------------------------------

struct RefusalCase {
    // A name in parentheses selects a branch in the test body that makes the file; other names go
    // through fixture().
    const char* module;  // fixture name, or a file the test makes: "(missing)", "(text)", ...
    // Searched for as a part of the error message, after reasonOnThisHost has swapped the two
    // format-dependent placeholders.
    const char* reason;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// which would otherwise appear as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << test_support::readable(c.module); }

class LoaderRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Reasons that name the module format, said as this host says them (ELF on Linux, PE on Windows).
constexpr const char* kCutShort = "(cut short)";
constexpr const char* kBuiltForArm64 = "(built for 64-bit ARM)";
// The comparisons are by content, since one side is a std::string. "(cut short)" becomes the
// host's own wording, while "no such file" passes through unchanged.
std::string reasonOnThisHost(const std::string& reason) {
    const test_support::HostModuleFormat host;
    return reason == kCutShort ? host.cutRefusal() : reason == kBuiltForArm64 ? host.arm64Refusal() : reason;
}

// The parameter's name decides which file is prepared, then one shared set of checks runs: load
// returns 0, the message has its prefix and reason, the console ends with an error, and nothing
// stays registered or mapped.
TEST_P(LoaderRefusals, RefusedWithAClearMessageAndNothingLeftLoaded) {
    TempDir dir;
    const std::string name = GetParam().module;
    std::string path;
    if (name == "(missing)") {
        // Nothing is created at this path; the folder exists but the file does not.
        path = dir.file((std::string("nowhere") + MODULE_SUFFIX).c_str());
    } else if (name == "(text)") {
        path = dir.file((std::string("notes") + MODULE_SUFFIX).c_str());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load.
        std::ofstream(path) << "this is a text file, not a module\n";
    } else if (name == "(folder)") {
        path = dir.path.string();
    } else if (name == "(truncated)") {
        // The first 100,000 bytes of the real module: the loader would map pages past the file's end.
        path = dir.file((std::string("Trevanto") + MODULE_SUFFIX).c_str());
        // The cut is made on a copy, so the built module that other tests load stays whole.
        // resize_file can also lengthen a file, so this case relies on the real module being
        // larger than 100,000 bytes.
        std::filesystem::copy_file(TREVANTO_MODULE_PATH, path);
        std::filesystem::resize_file(path, 100'000);
    } else if (name == "(wrong machine)") {
        // The working fixture, its header saying 64-bit ARM.
        path = dir.file((std::string("arm64") + MODULE_SUFFIX).c_str());
        const test_support::Bytes module = test_support::ReadBytes(fixture("working"));
        const test_support::Bytes machine = test_support::HostModuleFormat().arm64Machine();
        std::filesystem::copy_file(fixture("working"), path);
        // Opening for both reading and writing keeps the existing contents, so just the machine
        // field is overwritten; output mode alone would empty the file. The stream closes at the
        // end of this branch, before the load.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(test_support::HostModuleFormat().machineField(module)));
        file.write(reinterpret_cast<const char*>(machine.data()), static_cast<std::streamsize>(machine.size()));
    } else {
        path = fixture(name);
        // Without this, a fixture that was not built would show up as a puzzling mismatch in the
        // refusal message.
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
    }
    Arena arena(quietOptions());
    std::string error;
    EXPECT_EQ(arena.load(path, &error), 0);
    // rfind with position 0 can match at the very start alone, so this checks that the message
    // begins with the prefix.
    EXPECT_EQ(error.rfind("Cannot load " + path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(reasonOnThisHost(GetParam().reason)), std::string::npos) << error;
    ASSERT_FALSE(arena.console().history().empty());
    // Checked before expectNothingLoaded runs frames, while the refusal should still be the latest
    // entry.
    EXPECT_EQ(arena.console().history().back().kind, LogEntry::Kind::Error);
    expectNothingLoaded(arena);
    // The arena is still alive here, so the module must have been released by the refusal itself
    // and not by the arena's destruction.
    EXPECT_FALSE(mapped(path));
}

INSTANTIATE_TEST_SUITE_P(
    Arena, LoaderRefusals,
    ::testing::Values(RefusalCase{"(missing)", "no such file"}, RefusalCase{"(text)", "not a loadable module"},
                      RefusalCase{"(folder)", "not a module (not a regular file)"},
                      RefusalCase{"(truncated)", kCutShort}, RefusalCase{"(wrong machine)", kBuiltForArm64},
                      RefusalCase{"short_record",
                                  "its `exports` record is 4 bytes; this host reads a record of 64 bytes"},
                      RefusalCase{"no_record", "it has no `exports` record"},
                      RefusalCase{"wrong_build", "SDK build 94; this host takes 95"},
                      RefusalCase{"wrong_type", "plugin type 2; this host takes 1"},
                      RefusalCase{"null_text", "displayName is null"},
                      RefusalCase{"null_function", "destroyPlugin is null"},
                      RefusalCase{"foreign_create", "createPlugin is not its exported getPlugin"},
                      RefusalCase{"null_plugin", "getPlugin returned null"},
                      RefusalCase{"empty_plugin", "getPlugin returned an empty plugin pointer"},
                      RefusalCase{"throwing_onload", "onLoad threw: the fixture refuses to load"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique: "(wrong machine)" becomes "wrong_machine".
        std::string n = info.param.module;
        std::erase_if(n, [](char c) { return c == '(' || c == ')'; });
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

// --- LoaderFixtureModule ----------------------------------------------------------------------

TEST(LoaderFixtureModule, LoadsRunsAndSendsItsCommandThroughTheConsole) {
    Arena arena(quietOptions());
    std::string error;
    const arena::PluginId id = arena.load(fixture("working"), &error);
    ASSERT_GT(id, 0) << error;
    const arena::LoadedPlugin* p = arena.plugin(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->className, "FixturePlugin");
    EXPECT_EQ(p->displayName, "Loader Fixture");
    EXPECT_EQ(p->version, "0.0.1");
    EXPECT_EQ(p->settings, nullptr);
    EXPECT_EQ(p->window, nullptr);
    EXPECT_EQ(count(arena, LogEntry::Kind::Log, "fixture loaded", id), 1);
    EXPECT_EQ(count(arena, LogEntry::Kind::Command, "fixture_number", id), 1);

    arena.frame();
    ASSERT_NE(fixtureDraw(arena), nullptr);
    // The variables' starting values, 7 and 0, read back through the fixture's drawing. The
    // commands below change the picture once another frame has been drawn.
    EXPECT_EQ(fixtureDraw(arena)->position, (Vector2{7, 0}));
    EXPECT_TRUE(arena.console().execute("fixture_number 9"));
    EXPECT_TRUE(arena.console().execute("fixture_enabled 1"));
    arena.frame();
    EXPECT_EQ(fixtureDraw(arena)->position, (Vector2{9, 1}));

    // Its 0.5 s timeout runs once, on game time.
    arena.frames(50);
    // The two single frames and these 50 make 52, still too early; 20 more make 72, by which the
    // timeout has run. The last 100 show that it does not repeat.
    EXPECT_EQ(count(arena, LogEntry::Kind::Log, "fixture timeout", id), 0);
    arena.frames(20);
    EXPECT_EQ(count(arena, LogEntry::Kind::Log, "fixture timeout", id), 1);
    arena.frames(100);
    EXPECT_EQ(count(arena, LogEntry::Kind::Log, "fixture timeout", id), 1);

    // The same module twice would share one plugin object: refused.
    EXPECT_EQ(arena.load(fixture("working"), &error), 0);
    EXPECT_NE(error.find("already loaded as plugin"), std::string::npos) << error;
    // The refused second load leaves the first plugin in place.
    EXPECT_EQ(arena.plugins().size(), 1u);
}

TEST(LoaderFixtureModule, UnloadDropsWhatTheModuleHandedOverAndReloadKeepsValues) {
    Arena arena(quietOptions());
    const arena::PluginId first = arena.load(fixture("working"));
    ASSERT_GT(first, 0);
    arena.console().execute("fixture_number 9");
    arena.frames(10);  // its timeout (0.5 s) is still pending
    // Makes sure there is a pending timeout for the unload to drop; otherwise the zero checked
    // below would prove nothing.
    ASSERT_EQ(arena.scheduler().pending(first), 1u);

    ASSERT_TRUE(arena.unload(first));
    EXPECT_FALSE(mapped(fixture("working")));
    EXPECT_EQ(arena.plugin(first), nullptr);
    EXPECT_EQ(arena.scheduler().pending(), 0u);
    // An id that has been unloaded is refused, not treated as a success.
    EXPECT_FALSE(arena.unload(first));
    // Variables and values stay; bindings went with the module (setting them touches nothing of it).
    EXPECT_EQ(arena.console().value("fixture_number"), "9");
    EXPECT_TRUE(arena.console().execute("fixture_enabled 1"));
    // Well past the 0.5 s timeout, so one that had survived the unload would have logged by now.
    arena.frames(120);
    EXPECT_TRUE(arena.canvasCalls().empty());
    EXPECT_EQ(count(arena, LogEntry::Kind::Log, "fixture timeout"), 0);

    const arena::PluginId second = arena.load(fixture("working"));
    // The id of the unloaded plugin is not handed out again.
    ASSERT_GT(second, first);
    // Registering the same two variables again reuses them and adds no duplicates.
    EXPECT_EQ(arena.console().names().size(), 2u);
    arena.frame();
    ASSERT_NE(fixtureDraw(arena), nullptr);
    EXPECT_EQ(fixtureDraw(arena)->position, (Vector2{9, 1}));  // the new cells got the kept values
    // Counted without an owner, because the two loads logged under different ids.
    EXPECT_EQ(count(arena, LogEntry::Kind::Log, "fixture loaded"), 2);
}

TEST(LoaderFixtureModule, SeesTheWorldThroughItsGameViews) {
    Arena arena(quietOptions());
    ASSERT_GT(arena.load(fixture("working")), 0);
    // Picks the fixture's report out of the last frame's calls: the last string other than
    // "fixture", the position set directly after such a string, and the last line's two ends. A
    // ball of (-1, -1) means that no such position was found.
    auto described = [&] {
        const auto& calls = arena.canvasCalls();
        std::string text;
        Vector2 ball{-1, -1};
        Vector2F camera{}, cameraEnd{};
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].kind == CanvasCall::Kind::DrawString && calls[i].text != "fixture") text = calls[i].text;
            // The i > 0 test must come before calls[i - 1] is read, or a leading SetPosition would
            // index before the list.
            if (calls[i].kind == CanvasCall::Kind::SetPosition && i > 0 && calls[i - 1].text != "fixture" &&
                calls[i - 1].kind == CanvasCall::Kind::DrawString)
                ball = calls[i].position;
            if (calls[i].kind == CanvasCall::Kind::DrawLine) {
                camera = calls[i].start;
                cameraEnd = calls[i].end;
            }
        }
        // make_tuple copies the values, so they remain valid after later frames replace the calls.
        return std::make_tuple(text, ball, camera, cameraEnd);
    };
    arena.world().placeBall(Vector{250.0f, 0.0f, 93.0f});
    arena.world().camera.fov = 100.0f;
    arena.frame();
    auto [text, ball, camera, end] = described();
    EXPECT_EQ(text, "freeplay ball");
    EXPECT_EQ(ball, (Vector2{250, 91}));
    EXPECT_EQ(camera.X, 100.0f);
    EXPECT_EQ(camera.Y, 16384.0f);
    EXPECT_EQ(end.X, -1000.0f);

    arena.world().mode = arena::GameMode::CustomTraining;
    arena.world().ball.reset();
    arena.frame();
    EXPECT_EQ(std::get<0>(described()), "training no-ball");
    arena.world().mode = arena::GameMode::Other;
    // The ball is still absent from the step before, yet the text says "no-event": a missing game
    // event is reported ahead of a missing ball.
    arena.world().hasGameEvent = false;
    arena.frame();
    EXPECT_EQ(std::get<0>(described()), "other no-event");
}

TEST(LoaderFixtureModule, ADrawableThatThrowsIsReportedAndNotCalledAgain) {
    Arena arena(quietOptions());
    const arena::PluginId id = arena.load(fixture("throwing_drawable"));
    ASSERT_GT(id, 0);
    arena.frames(5);
    // Five frames but one error entry: the drawable was dropped after its first throw. The plugin
    // itself stays loaded, as the successful unload below shows.
    EXPECT_EQ(count(arena, LogEntry::Kind::Error, "A drawable threw: the fixture cannot draw", id), 1);
    EXPECT_TRUE(arena.unload(id));
}

// --- LoaderRealModule -------------------------------------------------------------------------

TEST(LoaderRealModule, LoadsWithItsRecordAndWindowInterfaces) {
    Arena arena(quietOptions());
    std::string error;
    const arena::PluginId id = arena.load(TREVANTO_MODULE_PATH, &error);
    ASSERT_GT(id, 0) << error;
    const arena::LoadedPlugin* p = arena.plugin(id);
    EXPECT_EQ(p->className, "Trevanto");
    EXPECT_EQ(p->displayName, "Shooting by Quon");
    EXPECT_EQ(p->version, "1.0.0.495");
    EXPECT_NE(p->settings, nullptr);  // dynamic_cast across the module boundary
    EXPECT_NE(p->window, nullptr);
    // An exact count, repeated in the reload test, so adding or removing a console variable in the
    // plugin means changing it in both tests.
    EXPECT_EQ(arena.console().names().size(), 12u);
    EXPECT_EQ(arena.gui().settingsPages().size(), 1u);
    arena.frames(3);
}

TEST(LoaderRealModule, UnloadAndReloadKeepsValuesAndDropsBindingsDrawablesAndTimeouts) {
    Arena arena(quietOptions());
    const arena::PluginId first = arena.load(TREVANTO_MODULE_PATH);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(arena.console().execute("goal_reset_time 2500"));
    ASSERT_TRUE(arena.console().execute("show_scoreboard 0"));
    arena.frames(3);
    ASSERT_TRUE(arena.unload(first));
    EXPECT_FALSE(mapped(TREVANTO_MODULE_PATH));
    EXPECT_TRUE(arena.plugins().empty());
    EXPECT_TRUE(arena.gui().settingsPages().empty());
    EXPECT_EQ(arena.scheduler().pending(), 0u);
    EXPECT_EQ(arena.console().names().size(), 12u);
    // Setting a formerly bound variable reaches nothing of the unloaded module.
    EXPECT_TRUE(arena.console().execute("goal_reset_time 3000"));
    // Set while the module is away, this value is picked up by the second load, which is why the
    // canvas is no longer empty at the end.
    EXPECT_TRUE(arena.console().execute("shooting_enabled 1"));
    arena.frames(5);
    EXPECT_TRUE(arena.canvasCalls().empty());

    const arena::PluginId second = arena.load(TREVANTO_MODULE_PATH);
    ASSERT_GT(second, 0);
    // 3000, set between the two loads, and not the 2500 from the first one: the console's current
    // value wins over both the earlier value and the plugin's default.
    EXPECT_EQ(arena.console().value("goal_reset_time"), "3000");
    EXPECT_EQ(arena.console().value("show_scoreboard"), "0");
    EXPECT_EQ(arena.console().names().size(), 12u);
    EXPECT_EQ(count(arena, LogEntry::Kind::Log, "Plugin loaded!"), 2);
    arena.frames(3);
    EXPECT_FALSE(arena.canvasCalls().empty());  // practice is on: its drawable draws again
    EXPECT_TRUE(arena.unload(second));
}

TEST(LoaderRealModule, AFreshArenaWithTheSameConfigKeepsThePlayersSettings) {
    TempDir dir;
    ArenaOptions options = quietOptions();
    options.configPath = dir.file("trevanto.cfg");
    {
        // The inner scope destroys this arena before the second one opens the same config file. No
        // save is asked for explicitly, so the values must have been written by the time the scope
        // ends.
        Arena arena(options);
        ASSERT_GT(arena.load(TREVANTO_MODULE_PATH), 0);
        ASSERT_TRUE(arena.console().execute("scoreboard_color #102030FF"));
        ASSERT_TRUE(arena.console().execute("whitelist_quadrant_2 false"));
    }
    Arena arena(options);
    ASSERT_GT(arena.load(TREVANTO_MODULE_PATH), 0);
    EXPECT_EQ(arena.console().value("scoreboard_color"), "#102030FF");
    // The value comes back as the text that was typed, "false", and not turned into "0".
    EXPECT_EQ(arena.console().value("whitelist_quadrant_2"), "false");
    // This one was not set in the first arena, so it shows the default next to the two restored
    // values.
    EXPECT_EQ(arena.console().value("goal_reset_time"), "4000");
}

}  // namespace
