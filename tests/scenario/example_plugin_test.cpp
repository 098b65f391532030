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
    const std::string source = test_support::readFile(std::string(DOCS_DIR) + "/../examples/hello_plugin/hello_plugin.cpp");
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
    )", "hello.scn", s, errors)) << errors.front();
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

}  // namespace
