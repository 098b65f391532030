// Steps written as script lines that read back as the same steps: what a recording is made of.
//
// Traps:
//  - A Console step's text is the rest of its line as written, quotes and all (the console
//    tokenises it), so it is written as it stands, never quoted again.
//  - Numbers must read back bit for bit: a recording's replay runs the same physics only if its
//    shots, cameras and times are the same floats. Floats take 9 significant digits; seconds 9
//    decimals, since game time is whole microseconds and `at` lines of a recording are read by eye.
#include <cstdio>
#include <filesystem>
#include <string>

#include "arena/console/value_text.h"
#include "arena/language/scenario.h"
#include "arena/language/scenario_words.h"

namespace arena {

namespace {

namespace words = scenario_words;

// %g drops trailing zeros, so 0.5 becomes "0.5", while the float nearest 0.1 becomes
// "0.100000001". The digits after the ninth are not needed to find the same float again.
std::string exact(float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// All nine decimals are kept, zeros included: 1.5 becomes "1.500000000" and one microsecond
// "0.000001000". A double can have 309 digits before the point, so with sign, point, decimals and
// terminator it needs 321 bytes.
std::string seconds(double t) {
    char buf[400];  // the widest double in %f
    std::snprintf(buf, sizeof buf, "%.9f", t);
    return buf;
}

std::string point(Vector v) { return exact(v.X) + " " + exact(v.Y) + " " + exact(v.Z); }

// Unlike point(), this brings its own leading space, so callers append it directly.
std::string fov(float f) { return " " + std::string(words::kFov) + " " + exact(f); }

// Writes what follows the step word of an Expect step; an Always step ends in the same text.
// Optional parts are left out at the value tested for below, so the reader must fill in that same
// value when the word is absent.
std::string expectation(const Expectation& e) {
    std::string line(words::expectWords(e.what));
    switch (e.what) {
        case Expectation::What::Goals:
        case Expectation::What::Target: return line + " " + std::to_string(e.number);
        case Expectation::What::Var: return line + " " + scenarioWord(e.name) + " " + scenarioWord(e.value);
        case Expectation::What::Log:
        case Expectation::What::Command:
        case Expectation::What::Text:
        case Expectation::What::NoText:
            // Exact adds no word: a line with neither match word stands for the exact comparison.
            if (e.match == Expectation::TextMatch::Contains) line += " " + std::string(words::kContains);
            if (e.match == Expectation::TextMatch::Matches) line += " " + std::string(words::kMatches);
            return line + " " + scenarioWord(e.value);
        case Expectation::What::NothingDrawn: return line;
        case Expectation::What::TrevantoGoals: return line;
        case Expectation::What::Click:
            // The order on the line is value first, then name, the reverse of the Var case.
            return line + " " + scenarioWord(e.value) + " " + std::string(words::kSwitches) + " " +
                   scenarioWord(e.name);
        case Expectation::What::Event:
            line += " " + scenarioWord(e.name) + " " + std::string(words::kAt) + " " + seconds(e.at);
            // Zero stands for no quadrant given, so the word and its number are left out together.
            if (e.number != 0) line += " " + std::string(words::kQuadrant) + " " + std::to_string(e.number);
            return line;
        case Expectation::What::Pixel: {
            // The world word marks three floats; without it the position is two whole numbers, x
            // and y.
            line += e.world ? " " + std::string(words::kWorld) + " " + point(e.point)
                            : " " + std::to_string(e.x) + " " + std::to_string(e.y);
            if (e.negate) line += " " + std::string(words::kNot);
            line += " " + formatColour(e.colour);
            if (!e.over.empty()) line += " " + std::string(words::kOver) + " " + scenarioWord(e.over);
            // Measured against a default-built Expectation, so the omitted value follows the
            // struct's own default if that changes.
            if (e.tolerance != Expectation{}.tolerance)
                line += " " + std::string(words::kTol) + " " + std::to_string(e.tolerance);
            if (e.within != 0) line += " " + std::string(words::kWithin) + " " + std::to_string(e.within);
            return line;
        }
        case Expectation::What::Golden:
            line += " " + scenarioWord(e.name);
            // Here the omitted tolerance is 0, not the struct's default as for Pixel.
            if (e.tolerance != 0) line += " " + std::string(words::kTol) + " " + std::to_string(e.tolerance);
            if (e.maxPixels != 0) line += " " + std::string(words::kMaxPixels) + " " + std::to_string(e.maxPixels);
            // The mask word is repeated before each rectangle, so two masks give two groups of a
            // word and four numbers, in their stored order.
            for (const PixelRect& m : e.masks)
                line += " " + std::string(words::kMask) + " " + std::to_string(m.x) + " " + std::to_string(m.y) + " " +
                        std::to_string(m.width) + " " + std::to_string(m.height);
            return line;
    }
    // Reached for a kind without a case above: its words alone are written.
    return line;
}

}  // namespace

// Makes one word of any text. "goal" stays as it is, while "my goal" is quoted because the space
// would split it in two.
std::string scenarioWord(const std::string& text) {
    // An empty text must be quoted, or it would vanish from the line and the next word would take
    // its place. Of texts with a hash, just the lone "#" is quoted for it; "#1" stays plain.
    bool plain = !text.empty() && text != "#";
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '"' || c == '\\' || c == '\n' || c == '\r') plain = false;
    // Quoted as the console quotes a value: a line break as \n, which the reader turns back into one.
    return plain ? text : value_text::quotedValue(text);
}

std::string writeSeed(std::uint32_t seed) { return std::string(words::kSeed) + " " + std::to_string(seed); }

std::string writeModule(const std::string& path) { return std::string(words::kModule) + " " + scenarioWord(path); }

// Module paths are taken relative to the scenario file's folder: with the file in "a/b", "../m"
// gives "a/m". An absolute module path replaces the folder. The normalising works on the text
// alone, so the files need not exist and symbolic links are not followed.
std::vector<std::string> scenarioModulePaths(const Scenario& scenario) {
    const std::filesystem::path folder = std::filesystem::path(scenario.file).parent_path();
    std::vector<std::string> paths;
    for (const ScenarioModule& m : scenario.modules) paths.push_back((folder / m.path).lexically_normal().string());
    return paths;
}

// Gives one line without a line break. Each case writes the fields its kind uses, so a new field
// or kind must be added here as well as in the reader, or a recording loses it.
std::string writeStep(const Step& s) {
    std::string line(words::stepWords(s.kind));
    switch (s.kind) {
        case Step::Kind::At:
        case Step::Kind::Wait: return line + " " + seconds(s.seconds);
        case Step::Kind::WaitGoal:
        case Step::Kind::WaitNet:
            // Exact equality is meant: just the default itself may be dropped, and a wait
            // differing by the smallest amount is still written.
            if (s.seconds == words::kDefaultGoalWait) return line;
            return line + " " + std::string(words::kMax) + " " + seconds(s.seconds);
        case Step::Kind::Frames:
            // Frame lengths are whole microseconds, so they need no rounding; an empty list leaves
            // the bare step words.
            for (int us : s.micros) line += " " + std::to_string(us);
            return line;
        case Step::Kind::Mode: return line + " " + gameModeWords(s.mode).word;
        case Step::Kind::Event: return line + " " + std::string(words::onOff(s.on));
        case Step::Kind::Ball: return line + " " + point(s.a);
        case Step::Kind::NoBall: return line;
        case Step::Kind::BallAfterGoal: return line + " " + std::string(s.on ? words::kKickoff : words::kStays);
        case Step::Kind::Shoot:
            // With toTarget set, the target word takes the place of the second point and s.b is
            // not written.
            return line + " " + point(s.a) + " " + std::string(words::kTo) + " " +
                   (s.toTarget ? std::string(words::kTarget) : point(s.b)) + " " + std::string(words::kSpeed) + " " +
                   exact(s.speed);
        case Step::Kind::CameraBall: return line + fov(s.fov);
        case Step::Kind::CameraFixed:
            line += " " + point(s.a) + " ";
            // Either a rotation or a point to look at is written, not both. The line already ends
            // in a space here, so both branches start straight with their word.
            if (s.rotationGiven)
                line += std::string(words::kRotation) + " " + std::to_string(s.rotation.Pitch) + " " +
                        std::to_string(s.rotation.Yaw) + " " + std::to_string(s.rotation.Roll);
            else line += std::string(words::kLook) + " " + point(s.b);
            return line + fov(s.fov);
        case Step::Kind::Console:
        case Step::Kind::ConsoleRefused: return line + " " + s.text;
        case Step::Kind::SettingsOpen: return s.text.empty() ? line : line + " " + scenarioWord(s.text);
        case Step::Kind::SettingsClose: return line;
        case Step::Kind::GuiHeader:
            return line + " " + scenarioWord(s.text) + " " + std::string(s.on ? words::kOpen : words::kClosed);
        case Step::Kind::GuiClick:
        case Step::Kind::GuiCloseWindow: return line + " " + scenarioWord(s.text);
        case Step::Kind::GuiSet: return line + " " + scenarioWord(s.text) + " " + scenarioWord(s.value);
        case Step::Kind::GuiColour:
            // The remainder keeps the index from 0 to 3 whatever the channel holds: 5 picks the
            // name at index 1.
            return line + " " + scenarioWord(s.text) + " " + words::kChannels[static_cast<std::size_t>(s.channel) % 4] +
                   " " + std::to_string(s.channelValue);
        case Step::Kind::GuiList:
            if (!s.text.empty()) line += " " + scenarioWord(s.text);
            // The text and the ranges word are independent: either, both or neither may be there,
            // the text first.
            return s.on ? line + " " + std::string(words::kRanges) : line;
        case Step::Kind::PluginReload: return line;
        case Step::Kind::Always: {
            // Each condition gets its own when word. The expect words after the last one mark
            // where the conditions end, and from there the line is what an Expect step would
            // write.
            for (const std::string& c : s.conditions) line += " " + std::string(words::kWhen) + " " + scenarioWord(c);
            return line + " " + std::string(words::stepWords(Step::Kind::Expect)) + " " + expectation(s.expect);
        }
        // The text comes last and unquoted, so it may hold spaces; the weight has to stand before
        // it.
        case Step::Kind::Explore: return line + " " + std::to_string(s.weight) + " " + s.text;
        case Step::Kind::GuiInstant: return line + " " + std::string(words::onOff(s.on));
        case Step::Kind::Snapshot:
            return s.value.empty() ? line + " " + s.text : line + " " + s.text + " " + scenarioWord(s.value);
        case Step::Kind::Expect: return line + " " + expectation(s.expect);
    }
    return line;
}

}  // namespace arena
