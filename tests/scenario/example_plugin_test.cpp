// The plugin authors' guide (docs/writing-a-plugin.md) and its example plugin
// (examples/hello_plugin): the guide shows the example's source as it is, and the example runs in
// the arena as the guide says it does (its greeting, its variables, its settings page).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "arena/scenario/scenario_runner.h"
#include "support/files.h"
#include "support/scenario_script.h"

namespace {

// The lines between "<!-- example: NAME -->" and "<!-- example: end -->", without the code fence.
std::string exampleInGuide(const std::string& guide, const std::string& name) {
    const std::string begin = "<!-- example: " + name + " -->\n```cpp\n", end = "```\n<!-- example: end -->";
    const std::size_t from = guide.find(begin);
    if (from == std::string::npos) return {};
    const std::size_t to = guide.find(end, from);
    return to == std::string::npos ? std::string() : guide.substr(from + begin.size(), to - from - begin.size());
}

TEST(ExamplePlugin, TheGuideShowsTheExamplesSourceAsItIs) {
    const std::string guide = test_support::readFile(std::string(DOCS_DIR) + "/writing-a-plugin.md");
    const std::string source = test_support::readFile(std::string(DOCS_DIR) +
                                                      "/../examples/hello_plugin/hello_plugin.cpp");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(exampleInGuide(guide, "examples/hello_plugin/hello_plugin.cpp"), source)
        << "docs/writing-a-plugin.md must show examples/hello_plugin/hello_plugin.cpp whole";
}

TEST(ExamplePlugin, RunsInTheArenaAsTheGuideSays) {
    arena::Scenario s;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::parseScenario(R"(
        mode freeplay
        wait 0.1
        expect text "Hello, arena"
        console hello_text "Hi there"
        wait 0.1
        expect text "Hi there"
        settings open "Hello Plugin"
        gui click "Show the greeting"
        settings close
        wait 0.1
        expect var hello_enabled 0
        expect no text "Hi there"
        console hello_enabled 1
        mode other
        wait 0.1
        expect nothing drawn
    )",
                                     "hello.scn", s, errors))
        << errors.front();
    arena::RunOptions o;
    o.modulePath = HELLO_PLUGIN_PATH;
    test_support::ExpectAllHeld(arena::runScenario(s, o));
}

// The guide's scenario that names its own module: it reads as one, and runs (with the module the
// test built, where the guide's relative path would point into a build folder beside it).
TEST(ExamplePlugin, TheGuidesScenarioWithItsOwnModuleRuns) {
    const std::string guide = test_support::readFile(std::string(DOCS_DIR) + "/writing-a-plugin.md");
    const std::string start = "```\nmodule ../build/examples/hello_plugin/HelloPlugin.so\n";
    const std::size_t from = guide.find(start);
    ASSERT_NE(from, std::string::npos) << "the guide shows a scenario with its module line";
    const std::size_t to = guide.find("```\n", from + 4);
    ASSERT_NE(to, std::string::npos);
    const std::string script = guide.substr(from + 4, to - from - 4);
    arena::Scenario s;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::parseScenario(script, "guide.scn", s, errors)) << errors.front();
    ASSERT_EQ(s.modules.size(), 1u);
    EXPECT_EQ(std::filesystem::path(arena::scenarioModulePaths(s).front()),
              std::filesystem::path("../build/examples/hello_plugin/HelloPlugin.so"));
    arena::RunOptions o;
    o.modulePath = HELLO_PLUGIN_PATH;
    o.modulesGiven = true;
    test_support::ExpectAllHeld(arena::runScenario(s, o));
}

// The example's own window, its colour variable and its log line, as the guide shows them: widget
// paths that start with "//TITLE/" reach the window, and a window that is not open says how to
// open it.
TEST(ExamplePlugin, ItsWindowColourAndLogLineWorkAsTheGuideSays) {
    arena::Scenario s;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::parseScenario(R"(
        mode freeplay
        wait 0.1
        expect log "Hello Plugin loaded"
        expect var hello_color #FFDC00FF
        console togglemenu hello
        wait 0.1
        gui list "//Hello Window"
        gui click "//Hello Window/Show the greeting"
        expect var hello_enabled 0
        gui click "//Hello Window/Show the greeting"
        gui colour "//Hello Window/Greeting colour" G 0
        expect var hello_color #FF0000FF
        wait 0.1
        expect text "Hello, arena"
        gui close-window hello
        gui click "//Hello Window/Show the greeting"
    )",
                                     "window.scn", s, errors))
        << errors.front();
    arena::RunOptions o;
    o.modulePath = HELLO_PLUGIN_PATH;
    o.size = {1280, 720};
    const arena::RunResult r = arena::runScenario(s, o);
    ASSERT_FALSE(r.expectations.empty()) << r.error;
    for (std::size_t i = 0; i + 1 < r.expectations.size(); ++i)
        EXPECT_TRUE(r.expectations[i].passed) << r.expectations[i].source << " -- " << r.expectations[i].detail;
    const arena::ExpectResult& last = r.expectations.back();
    EXPECT_FALSE(last.passed);
    EXPECT_EQ(last.detail, "the window \"Hello Window\" is not open; `togglemenu hello` opens it");
    // The listing names the window's widgets by the paths the steps use.
    bool listed = false;
    for (const arena::TimelineEvent& e : r.timeline)
        if (e.kind == "widget" && e.text.find("\"//Hello Window/Show the greeting\"") != std::string::npos)
            listed = true;
    EXPECT_TRUE(listed);
}

// `gui open-window` opens a closed window as togglemenu does and leaves an open one open (togglemenu
// would close it); a key no window has is refused.
TEST(ExamplePlugin, OpenWindowOpensAClosedWindowAndLeavesAnOpenOneOpen) {
    arena::Scenario s;
    std::vector<std::string> errors;
    ASSERT_TRUE(arena::parseScenario(R"(
        mode freeplay
        gui open-window hello
        gui click "//Hello Window/Show the greeting"
        expect var hello_enabled 0
        gui open-window hello
        gui click "//Hello Window/Show the greeting"
        expect var hello_enabled 1
        gui close-window hello
        gui open-window hello
        gui click "//Hello Window/Show the greeting"
        expect var hello_enabled 0
        gui open-window nothing
    )",
                                     "open.scn", s, errors))
        << errors.front();
    arena::RunOptions o;
    o.modulePath = HELLO_PLUGIN_PATH;
    o.size = {1280, 720};
    const arena::RunResult r = arena::runScenario(s, o);
    ASSERT_EQ(r.expectations.size(), 4u) << r.error;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(r.expectations[i].passed) << r.expectations[i].source << " -- " << r.expectations[i].detail;
    EXPECT_FALSE(r.expectations[3].passed);
    EXPECT_EQ(r.expectations[3].detail, "no window has the menu key \"nothing\"");
}

}  // namespace
