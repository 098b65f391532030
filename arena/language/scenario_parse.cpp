// Scenario scripts: words, steps, refusals.
//
// Index
//  - words           splitting a line (quotes, escapes, comments)
//  - LineParser      reading the words of one step, with messages that say what was expected
//  - steps           one function per step keyword
//  - parseScenario   whole-script checks: time never goes back, snapshots named once and before use,
//                    the seed once and before every step
//  - loadScenario    only a regular file of a sane size is read
//
// Refusals quote what the script says through visible(): a word of a megabyte or of raw binary
// reaches the terminal cut and escaped, and an invisible mark (a stray BOM) shows.
#include "arena/language/scenario.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <regex>
#include <set>
#include <sstream>

#include "arena/base/files.h"
#include "arena/base/random_device.h"
#include "arena/base/text.h"
#include "arena/console/console.h"
#include "arena/language/scenario_words.h"
#include "arena/language/text_pattern.h"
#include "arena/session/frame_length.h"
#include "arena/session/output_files.h"

namespace arena {

namespace {

namespace words = scenario_words;
using Kind = Step::Kind;

// --- words --------------------------------------------------------------------------------------

struct Words {
    // Quotes are stripped and escapes resolved here, so a quoted word can no longer be told from a
    // plain one. Steps that need the text as written cut it from the line with starts and end.
    std::vector<std::string> words;
    // For a quoted word this is the offset of the opening quote, so a cut from here keeps the
    // quotes.
    std::vector<size_t> starts;  // offset of each word in the line
    size_t end = 0;              // where the comment starts (or the line's length)
    // Empty when the line split well. When it is set, words holds just what came before the
    // problem and must not be parsed.
    std::string error;
};

std::string quote(const std::string& word) { return "\"" + visible(word) + "\""; }

// '\r' counts as a blank because std::getline leaves it at the end of a line that ends in CR LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

Words split(const std::string& line) {
    Words w;
    w.end = line.size();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        // Tested at the start of a word only, so a '#' inside a word stays in it. In "wait 1 #
        // pause" the comment starts at offset 7, and the step's source becomes "wait 1".
        if (line[i] == '#' && (i + 1 >= line.size() || isBlank(line[i + 1]))) {
            w.end = i;
            break;
        }
        size_t start = i;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // \" and \\ stand for themselves, \n for a line break (as the console reads them).
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\' || line[i] == 'n')) {
                    // Taking the second character here keeps an escaped quote from reaching the
                    // test below that closes the word.
                    const char escaped = line[i++];
                    word += escaped == 'n' ? '\n' : escaped;
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    // A backslash before any other character ends up here and stays: "C:\dir"
                    // keeps its backslash, while "C:\new" gets a line break.
                    word += c;
                }
            }
            // One line is split at a time, so a quoted word cannot run on into the next line.
            if (!closed) {
                w.error = "unterminated \"quoted text\"";
                return w;
            }
            // Text glued to a closing quote, as in "a"b, is refused rather than read as one word
            // or as two.
            if (i < line.size() && !isBlank(line[i])) {
                w.error = "a quoted word must be followed by a blank";
                return w;
            }
        } else {
            while (i < line.size() && !isBlank(line[i])) word += line[i++];
        }
        // An empty quoted word is kept as an empty word; the readers of names and numbers have to
        // refuse it themselves.
        w.words.push_back(word);
        w.starts.push_back(start);
    }
    return w;
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a])) ++a;
    while (b > a && isBlank(s[b - 1])) --b;
    // For a string of blanks alone a meets b, and the result is empty.
    return s.substr(a, b - a);
}

// --- LineParser ---------------------------------------------------------------------------------

struct Refusal {
    // Holds no file or line: parseScenario adds them when it catches the refusal, and the explore
    // step wraps the message of its inner action.
    std::string message;
};

// A cursor over the words of one line. Its readers take the next word and convert it, or throw a
// Refusal, so step code can read straight on without checking results. It needs at least the
// keyword in the words: with none, the subtraction in remaining() would wrap around.
class LineParser {
public:
    LineParser(const Words& words, std::string usage) : w_(words), usage_(std::move(usage)) {}

    bool more() const { return next_ < w_.words.size(); }
    std::size_t remaining() const { return w_.words.size() - next_; }
    // Needs more() to be true first; accept and done check it before they peek.
    const std::string& peek() const { return w_.words[next_]; }
    std::string word(const char* what) {
        // The label becomes the message: a bare "wait" is refused with "missing seconds" and the
        // step's usage.
        if (!more()) fail(std::string("missing ") + what);
        return w_.words[next_++];
    }
    // Takes the word only when it matches, so callers can try one optional keyword after another.
    // At the end of the line it answers false.
    bool accept(std::string_view keyword) {
        if (more() && peek() == keyword) {
            ++next_;
            return true;
        }
        return false;
    }
    double number(const char* what) {
        std::string text = word(what);
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        // The whole word must be used up: "5s" stops at the s. strtod also reads "inf", and turns
        // 1e999 into infinity, which isfinite refuses. An empty word ends at '\0' too, hence the
        // separate test.
        if (text.empty() || *end != '\0' || !std::isfinite(v))
            fail(std::string(what) + " must be a number, not " + quote(text));
        return v;
    }
    int integer(const char* what) {
        std::string text = word(what);
        int v = 0;
        if (!parseInt(text, v)) fail(std::string(what) + " must be a whole number, not " + quote(text));
        return v;
    }
    // The axis goes into the label, so "ball 0 5000" is refused with "missing ball Z".
    Vector point(const char* what) {
        std::string name(what);
        float x = static_cast<float>(number((name + " X").c_str()));
        float y = static_cast<float>(number((name + " Y").c_str()));
        float z = static_cast<float>(number((name + " Z").c_str()));
        return {x, y, z};
    }
    LinearColor colour() {
        std::string text = word("colour");
        LinearColor c;
        if (!parseColour(text, c)) fail("colour must be #RRGGBB or #RRGGBBAA, not " + quote(text));
        return c;
    }
    // Called once a step has read its last word, so that leftovers are refused and not ignored:
    // "wait 1 2" complains about the "2".
    void done() {
        if (more()) fail("unexpected " + quote(peek()));
    }
    [[noreturn]] void fail(const std::string& message) const { throw Refusal{message + " (usage: " + usage_ + ")"}; }

private:
    // A reference, so the Words must outlive the parser; parseStep keeps them in its caller.
    const Words& w_;
    std::string usage_;
    size_t next_ = 1;  // the keyword is word 0
};

// --- steps --------------------------------------------------------------------------------------

bool validName(const std::string& name) {
    // A snapshot's name also becomes a file name, which is why the characters are this few.
    if (name.empty() || name.size() > 64) return false;
    // The cast matters: isalnum is undefined for a negative char, which a byte of UTF-8 text can
    // be.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// on|off, refused as "WHAT must be on or off".
bool onOff(LineParser& p, const char* what) {
    const std::string v = p.word("on or off");
    if (v != words::kOn && v != words::kOff) p.fail(std::string(what) + " must be on or off");
    return v == words::kOn;
}

// "freeplay, training or other"
std::string modeChoices() {
    std::string text;
    const std::size_t n = std::size(kGameModes);
    // With three modes the separators are nothing, ", " and " or ". Reading them from the table
    // keeps the message in step with the words that are accepted.
    for (std::size_t i = 0; i < n; ++i)
        text += (i == 0 ? "" : i + 1 == n ? " or " : ", ") + std::string(kGameModes[i].word);
    return text;
}

// The words of a table entry before and after its first blank ("no text": "no", "text").
std::pair<std::string_view, std::string_view> firstAndRest(std::string_view words) {
    // Just the first blank splits. Both views point into the argument's text, which must outlive
    // them.
    const std::size_t blank = words.find(' ');
    if (blank == std::string_view::npos) return {words, {}};
    return {words.substr(0, blank), words.substr(blank + 1)};
}

// Finds the expectation by its first word in the table, demands the second word if the entry has
// one, then reads the operands. Anything that depends on earlier lines, such as whether a snapshot
// exists, is left to parseScenario.
void parseExpect(LineParser& p, Expectation& e) {
    std::string what = p.word("what to expect");
    const words::Words<Expectation::What>* found = nullptr;
    // The loop does not stop at a match, so the last entry with this first word would win; first
    // words have to be unique in the table.
    for (const words::Words<Expectation::What>& x : words::kExpectations)
        if (firstAndRest(x.words).first == what) found = &x;
    if (!found) p.fail("unknown expectation " + quote(what));
    // The rest is compared with one word of the line, so an entry can have two words at most.
    // "expect no" without "text" after it is refused with the full entry, "no text".
    if (const std::string_view rest = firstAndRest(found->words).second; !rest.empty() && !p.accept(rest))
        p.fail("expected \"" + std::string(found->words) + "\"");
    e.what = found->key;
    switch (e.what) {
        case Expectation::What::Goals:
            e.number = p.integer("goal count");
            if (e.number < 0) p.fail("goal count must not be negative");
            break;
        case Expectation::What::Target:
            e.number = p.integer("quadrant");
            if (e.number < 1 || e.number > 4) p.fail("quadrant must be 1, 2, 3 or 4");
            break;
        case Expectation::What::Var:
            e.name = p.word("variable name");
            e.value = p.word("value");
            break;
        case Expectation::What::Log: e.value = p.word("log text"); break;
        case Expectation::What::Command: e.value = p.word("command"); break;
        case Expectation::What::Text:
        case Expectation::What::NoText:
            // `contains` and `matches` say how only when a text follows: `expect text contains`
            // checks for the text "contains".
            if (p.remaining() >= 2 && (p.peek() == words::kContains || p.peek() == words::kMatches))
                e.match = p.word("how") == words::kContains ? Expectation::TextMatch::Contains
                                                            : Expectation::TextMatch::Matches;
            e.value = p.word("text");
            // The pattern is checked while the script is read, so a bad one is refused with its
            // line before anything runs.
            if (e.match == Expectation::TextMatch::Matches)
                if (const std::string why = patternProblem(e.value); !why.empty()) p.fail(why);
            break;
        case Expectation::What::NothingDrawn: break;
        case Expectation::What::TrevantoGoals: break;
        case Expectation::What::Click:
            e.value = p.word("widget path");
            // The path comes first and goes into value; the variable after "switches" goes into
            // name.
            if (!p.accept(words::kSwitches)) p.fail("expected \"switches\" and the variable the click switches");
            e.name = p.word("variable name");
            break;
        case Expectation::What::Event: {
            e.name = p.word("event kind");
            if (std::find(std::begin(words::kEventKinds), std::end(words::kEventKinds), e.name) ==
                std::end(words::kEventKinds))
                p.fail("the event must be goal, target or net, not " + quote(e.name));
            if (!p.accept(words::kAt)) p.fail("expected \"at\" and the game time the event came at");
            e.at = p.number("seconds");
            if (!(e.at >= 0.0) || e.at > 86400.0 * 366) p.fail("seconds must be 0 or more");
            // Without this part number keeps its 0, which is outside the valid 1 to 4 and so can
            // mean "not given".
            if (p.accept(words::kQuadrant)) {
                e.number = p.integer("quadrant");
                if (e.number < 1 || e.number > 4) p.fail("quadrant must be 1, 2, 3 or 4");
            }
            break;
        }
        case Expectation::What::Pixel:
            if (p.accept(words::kWorld)) {
                e.world = true;
                e.point = p.point("world point");
            } else {
                e.x = p.integer("pixel x");
                e.y = p.integer("pixel y");
            }
            // "not" has its one place between the position and the colour; it is not one of the
            // options of the loop below.
            e.negate = p.accept(words::kNot);
            e.colour = p.colour();
            // The options come in any order. One given twice keeps its last value.
            while (p.more()) {
                if (p.accept(words::kOver)) {
                    e.over = p.word("snapshot name");
                } else if (p.accept(words::kTol)) {
                    e.tolerance = p.integer("tolerance");
                    if (e.tolerance < 0 || e.tolerance > 255) p.fail("tolerance must be 0 to 255");
                } else if (p.accept(words::kWithin)) {
                    e.within = p.integer("radius");
                    if (e.within < 0 || e.within > 64) p.fail("radius must be 0 to 64");
                } else {
                    p.fail("unexpected " + quote(p.peek()));
                }
            }
            break;
        case Expectation::What::Golden:
            e.name = p.word("snapshot name");
            // The name becomes a file name in the goldens folder: nothing may lead out of it.
            if (e.name.find('/') != std::string::npos || e.name.find('\\') != std::string::npos ||
                e.name.find("..") != std::string::npos)
                p.fail("the golden's name " + quote(e.name) +
                       " must not hold '/', '\\' or '..': goldens are written only in the goldens folder");
            // This would also refuse the slashes and dots tested above; the earlier test exists
            // for its message, which says why they are not allowed.
            if (!validName(e.name)) p.fail("snapshot name must be 1 to 64 letters, digits, '_' or '-'");
            // The field's default of 8 is meant for pixel checks. A golden picture has to match
            // exactly unless the line gives a tolerance.
            e.tolerance = 0;
            while (p.more()) {
                if (p.accept(words::kTol)) {
                    e.tolerance = p.integer("tolerance");
                    if (e.tolerance < 0 || e.tolerance > 255) p.fail("tolerance must be 0 to 255");
                } else if (p.accept(words::kMaxPixels)) {
                    e.maxPixels = p.integer("pixel count");
                    if (e.maxPixels < 0) p.fail("pixel count must not be negative");
                } else if (p.accept(words::kMask)) {
                    PixelRect m;
                    m.x = p.integer("mask x");
                    m.y = p.integer("mask y");
                    m.width = p.integer("mask width");
                    m.height = p.integer("mask height");
                    if (m.width <= 0 || m.height <= 0) p.fail("a mask's width and height must be positive");
                    // Unlike the other two options, "mask" adds up: each one leaves out a further
                    // rectangle.
                    e.masks.push_back(m);
                } else {
                    p.fail("unexpected " + quote(p.peek()));
                }
            }
            break;
    }
    // After pixel and golden nothing can be left, since their loops read to the end; for the
    // others this refuses extra words.
    p.done();
}

// Reads the rest of a "gui" line. The action words come from the same table as the other steps'
// words, and s.kind is set in the branch that matches.
void parseGui(LineParser& p, Step& s) {
    std::string action = p.word("GUI action");
    // The second spelling is turned into the table's word first, so a single branch below serves
    // both.
    if (action == words::kColorSpelling) action = words::secondWord(Kind::GuiColour);
    const auto is = [&](Kind kind) { return action == words::secondWord(kind); };
    if (is(Kind::GuiHeader)) {
        s.kind = Step::Kind::GuiHeader;
        s.text = p.word("header label");
        std::string state = p.word("open or closed");
        if (state != words::kOpen && state != words::kClosed) p.fail("header state must be open or closed");
        s.on = state == words::kOpen;
    } else if (is(Kind::GuiClick)) {
        s.kind = Step::Kind::GuiClick;
        s.text = p.word("widget label");
    } else if (is(Kind::GuiSet)) {
        s.kind = Step::Kind::GuiSet;
        s.text = p.word("widget label");
        s.value = p.word("value");
    } else if (is(Kind::GuiColour)) {
        s.kind = Step::Kind::GuiColour;
        s.text = p.word("colour editor label");
        std::string channel = p.word("channel");
        // The letter's place in kChannels becomes the channel number. The size test refuses "RG",
        // which would otherwise pass as R.
        const std::size_t at = channel.size() == 1 ? words::kChannels.find(channel[0]) : std::string_view::npos;
        if (at == std::string_view::npos) p.fail("channel must be R, G, B or A");
        s.channel = static_cast<int>(at);
        s.channelValue = p.integer("channel value");
        if (s.channelValue < 0 || s.channelValue > 255) p.fail("channel value must be 0 to 255");
    } else if (is(Kind::GuiList)) {
        s.kind = Step::Kind::GuiList;
        // Tried before the window, so "gui list ranges" asks for ranges of the settings page. The
        // text then stays empty, which stands for that page.
        if (p.accept(words::kRanges)) {
            s.on = true;
        } else if (p.more()) {
            s.text = p.word("window");
            // rfind from position 0 tests just the start of the word. The size test refuses the
            // prefix alone, a window path without a title.
            if (s.text.rfind(words::kWindowPath, 0) != 0 || s.text.size() == words::kWindowPath.size())
                p.fail("gui list lists the settings page, or a window named as \"//TITLE\", not " + quote(s.text));
            s.on = p.accept(words::kRanges);
        }
    } else if (is(Kind::GuiInstant)) {
        s.kind = Step::Kind::GuiInstant;
        s.on = onOff(p, "instant");
    } else if (is(Kind::GuiCloseWindow)) {
        s.kind = Step::Kind::GuiCloseWindow;
        s.text = p.word("menu key");
    } else {
        p.fail("unknown GUI action " + quote(action));
    }
    p.done();
}

// The usage of a keyword; null for a word that begins no step.
const std::string_view* usageOf(const std::string& keyword) {
    // The pointer leads into the table itself, not to a copy, so it stays valid after the return.
    for (const words::Usage& u : words::kUsages)
        if (u.keyword == keyword) return &u.usage;
    return nullptr;
}

// Whether the line's first word is the first word of `kind` (and, for a kind told apart by its
// second word, whether that follows; it is then taken).
bool begins(const std::string& key, LineParser& p, Kind kind) {
    // Cuts the second word and its blank off the entry: of "wait goal", 9 characters, 9 - 4 - 1 =
    // 4 remain, which is "wait".
    const std::string_view all = words::stepWords(kind), second = words::secondWord(kind);
    const std::string_view first = second.empty() ? all : all.substr(0, all.size() - second.size() - 1);
    // The second word is taken only if the first one matched. A false answer leaves the cursor
    // where it was, so parseStep can ask about the next kind.
    return key == first && (second.empty() || p.accept(second));
}

float parseFov(LineParser& p) {
    if (!p.accept(words::kFov)) return words::kDefaultFov;
    double fov = p.number("fov");
    // Both limits are excluded: 1 and 170 themselves are refused.
    if (!(fov > 1.0 && fov < 170.0)) p.fail("fov must lie between 1 and 170 degrees");
    return static_cast<float>(fov);
}

// Turns one split line into a Step or throws a Refusal. The words must come from this very line,
// since starts and end index into it, and there must be at least one. The step's line number is
// left for the caller to set. An explore line calls this function again for its action.
Step parseStep(const Words& w, const std::string& line) {
    Step s;
    const std::string& key = w.words[0];
    // Looked up before anything is read, because each message of the LineParser ends with the
    // usage.
    const std::string_view* usage = usageOf(key);
    if (!usage) {
        std::string known;
        for (const words::Usage& u : words::kUsages) known += (known.empty() ? "" : ", ") + std::string(u.keyword);
        throw Refusal{"unknown step " + quote(key) + " (steps: " + known + ")"};
    }
    LineParser p(w, std::string(*usage));
    s.source = trim(line.substr(0, w.end));
    // Must stand before the plain "wait": that branch matches on the first word alone and would
    // then refuse "goal" as not being a number. When begins answers true here there is a second
    // word, so w.words[1] exists.
    if (begins(key, p, Kind::WaitGoal) || begins(key, p, Kind::WaitNet)) {
        // wait goal|net [max SECONDS]: until a frame shows a new goal, or the ball goes into the net
        s.kind = words::secondWord(Kind::WaitNet) == w.words[1] ? Step::Kind::WaitNet : Step::Kind::WaitGoal;
        // Holds when no "max" is given; the range check below applies to either value.
        s.seconds = words::kDefaultGoalWait;
        if (p.accept(words::kMax)) s.seconds = p.number("seconds");
        if (!(s.seconds > 0.0) || s.seconds > 3600.0) p.fail("max must be above 0 and at most 3600 seconds");
        p.done();
    } else if (begins(key, p, Kind::At) || begins(key, p, Kind::Wait)) {
        s.kind = key == words::stepWords(Kind::At) ? Step::Kind::At : Step::Kind::Wait;
        s.seconds = p.number("seconds");
        if (s.seconds < 0.0) p.fail("seconds must not be negative");
        if (s.seconds > 86400.0) p.fail("seconds must be at most 86400");
        p.done();
    } else if (begins(key, p, Kind::Frames)) {
        // frames US...: one frame of each length, as a live session ran them (see Step::micros).
        s.kind = Step::Kind::Frames;
        if (!p.more()) p.fail("missing frame lengths");
        // Reads to the end of the line, so no call of done() is needed.
        while (p.more()) {
            const int us = p.integer("frame length");
            if (us < 1 || us > kMaxFrameMicros)
                p.fail("a frame lasts 1 to " + std::to_string(kMaxFrameMicros) + " microseconds");
            s.micros.push_back(us);
        }
    } else if (begins(key, p, Kind::Mode)) {
        s.kind = Step::Kind::Mode;
        std::string m = p.word("mode");
        if (const std::optional<GameMode> mode = gameModeFromWord(m)) s.mode = *mode;
        else p.fail("mode must be " + modeChoices() + ", not " + quote(m));
        p.done();
    } else if (begins(key, p, Kind::Event)) {
        s.kind = Step::Kind::Event;
        s.on = onOff(p, "event");
        p.done();
    } else if (begins(key, p, Kind::Ball)) {
        // The two word forms are tried before the coordinates, whose reader would refuse the words
        // as not being numbers.
        if (p.accept(words::secondWord(Kind::NoBall))) {
            s.kind = Step::Kind::NoBall;
        } else if (p.accept(words::kAfter)) {
            s.kind = Step::Kind::BallAfterGoal;
            if (!p.accept(words::kGoal)) p.fail("expected \"goal\" after \"after\"");
            std::string v = p.word("kickoff or stays");
            if (v != words::kKickoff && v != words::kStays)
                p.fail("after a goal the ball goes back to kickoff or stays, not " + quote(v));
            s.on = v == words::kKickoff;
        } else {
            s.kind = Step::Kind::Ball;
            s.a = p.point("ball");
            // Z is the height of the ball's centre, so at exactly 91.25 the ball rests on the
            // ground and is accepted.
            if (s.a.Z < Field::kBallRadius) p.fail("the ball would be in the ground: Z must be at least 91.25");
        }
        p.done();
    } else if (begins(key, p, Kind::Shoot)) {
        s.kind = Step::Kind::Shoot;
        s.a = p.point("spot");
        if (!p.accept(words::kTo)) p.fail("expected \"to\" after the spot");
        // The word "target" replaces the three coordinates; s.b then stays at zero and is not read
        // below.
        s.toTarget = p.accept(words::kTarget);
        if (!s.toTarget) s.b = p.point("target");
        if (!p.accept(words::kSpeed)) p.fail("expected \"speed\" after the target");
        s.speed = static_cast<float>(p.number("speed"));
        p.done();
        if (s.a.Z < Field::kBallRadius) p.fail("the ball would be in the ground: spot Z must be at least 91.25");
        if (!(s.speed > 0.0f) || s.speed > 20000.0f) p.fail("speed must be above 0 and at most 20000");
        // A shot at the outlined target must reach whichever quadrant that turns out to be.
        for (int q = s.toTarget ? 1 : 0; q <= (s.toTarget ? 4 : 0); ++q) {
            // With a given point the loop runs once, with q = 0, and takes s.b. With "target" it
            // runs for 1 to 4, and one quadrant out of reach refuses the line, as the outlined one
            // is not known until the script runs.
            Vector target = s.toTarget ? quadrantCentre(q) : s.b;
            Vector v;
            float minimum = 0.0f;
            if (!solveShot(s.a, target, s.speed, v, &minimum)) {
                // Asked first, because for a target with no horizontal distance to the spot a
                // higher speed is the wrong advice.
                if (std::hypot(target.X - s.a.X, target.Y - s.a.Y) < 1e-3f)
                    p.fail("the target must not lie straight above or below the spot");
                std::ostringstream m;
                // Rounded up so that the speed named is enough: a minimum of 1499.2 is given as
                // 1500.
                m << "speed " << s.speed << " cannot reach " << (s.toTarget ? "every quadrant" : "the target")
                  << "; it needs at least " << std::ceil(minimum);
                p.fail(m.str());
            }
        }
    } else if (key == "camera") {
        // Read as a plain word and not through begins, so that a wrong one can be quoted in the
        // refusal.
        std::string mode = p.word("ball or fixed");
        if (mode == words::secondWord(Kind::CameraBall)) {
            s.kind = Step::Kind::CameraBall;
        } else if (mode == words::secondWord(Kind::CameraFixed)) {
            s.kind = Step::Kind::CameraFixed;
            s.a = p.point("camera");
            if (p.accept(words::kRotation)) {
                // The rotation exactly, in the game's units (65536 a turn), as a recording writes it.
                s.rotationGiven = true;
                s.rotation.Pitch = p.integer("pitch");
                s.rotation.Yaw = p.integer("yaw");
                s.rotation.Roll = p.integer("roll");
                // One full turn either way is allowed.
                for (int v : {s.rotation.Pitch, s.rotation.Yaw, s.rotation.Roll})
                    if (v < -65536 || v > 65536) p.fail("rotation units must lie between -65536 and 65536");
            } else {
                if (!p.accept(words::kLook))
                    p.fail("expected \"look\" and the point the camera looks at, or \"rotation\"");
                s.b = p.point("look-at point");
                Vector d = s.b - s.a;
                // With both points equal there is no direction to derive a rotation from.
                if (d.X == 0.0f && d.Y == 0.0f && d.Z == 0.0f) p.fail("the camera cannot look at its own location");
            }
        } else {
            p.fail("camera must be ball or fixed, not " + quote(mode));
        }
        s.fov = parseFov(p);
        p.done();
    } else if (begins(key, p, Kind::Console) || begins(key, p, Kind::ConsoleRefused)) {
        s.kind = key == words::stepWords(Kind::Console) ? Step::Kind::Console : Step::Kind::ConsoleRefused;
        // Guards starts[1] in the next line. The command's words are not read through the parser,
        // so the parser would not notice that they are missing.
        if (w.words.size() < 2) p.fail("missing command");
        // Cut from the line and not joined from the words, so quotes, escapes and inner blanks
        // reach the console as written. A comment is left off because the cut stops at w.end.
        s.text = trim(line.substr(w.starts[1], w.end - w.starts[1]));
    } else if (key == "settings") {
        std::string v = p.word("open or close");
        if (v == words::secondWord(Kind::SettingsOpen)) {
            s.kind = Step::Kind::SettingsOpen;
            // Without a page the text stays empty.
            if (p.more()) s.text = p.word("page");
        } else if (v == words::secondWord(Kind::SettingsClose)) {
            s.kind = Step::Kind::SettingsClose;
        } else {
            p.fail("settings must be open or close");
        }
        p.done();
    } else if (key == "gui") {
        parseGui(p, s);
    } else if (begins(key, p, Kind::Always)) {
        s.kind = Step::Kind::Always;
        // Any number of conditions, none included; the first word that is not "when" ends the
        // list.
        while (p.accept(words::kWhen)) {
            const std::string c = p.word("condition");
            const bool known = std::find(std::begin(words::kConditionWords), std::end(words::kConditionWords), c) !=
                               std::end(words::kConditionWords);
            // A condition on a variable needs a name before the '=': "=1" is refused, while
            // "NAME=" passes and compares with an empty value.
            const std::size_t eq = c.find('=');
            if (!known && (eq == std::string::npos || eq == 0))
                p.fail("a condition is " + std::string(kAlwaysConditions) + ", not " + quote(c));
            s.conditions.push_back(c);
        }
        if (!p.accept(words::stepWords(Kind::Expect))) p.fail("expected \"expect\" and what to expect");
        // The cursor now stands where it would after the keyword of an expect line, so the same
        // function reads the rest, its final done() included.
        parseExpect(p, s.expect);
        if (s.expect.what == Expectation::What::Pixel || s.expect.what == Expectation::What::Golden)
            p.fail("always checks what every step leaves; pixel and golden checks need a snapshot");
    } else if (begins(key, p, Kind::Explore)) {
        s.kind = Step::Kind::Explore;
        s.weight = p.integer("weight");
        if (s.weight < 1 || s.weight > 1000) p.fail("weight must be 1 to 1000");
        // Keyword, weight and at least one word of the action; the next line relies on starts[2].
        if (w.words.size() < 3) p.fail("missing the action");
        // Cut as written, because expandAction tells words with choices from quoted ones by their
        // quotes, which split has removed.
        s.text = trim(line.substr(w.starts[2], w.end - w.starts[2]));
        // The action must read as a step with its first choices.
        const std::string first = expandAction(s.text, nullptr);
        const Words aw = split(first);
        if (!aw.error.empty()) p.fail("the action " + quote(first) + ": " + aw.error);
        if (aw.words.empty() || aw.words[0] == words::kSeed) p.fail("the action must be a step");
        Step action;
        try {
            // The result serves just to check the action. The step keeps the text, so that the
            // choices can be made anew each time it is expanded.
            action = parseStep(aw, first);
        } catch (const Refusal& r) {
            // Wrapped so that the message shows the action after its choices were made, which is
            // not how it stands in the script.
            p.fail("the action " + quote(first) + ": " + r.message);
        }
        // Known only after the action is parsed, so a nested explore line is read in full and then
        // refused.
        if (action.kind == Step::Kind::Explore || action.kind == Step::Kind::Always ||
            action.kind == Step::Kind::Expect)
            p.fail("the action must be a step of the session, not a check or another explore line");
    } else if (begins(key, p, Kind::PluginReload)) {
        s.kind = Step::Kind::PluginReload;
        p.done();
    } else if (begins(key, p, Kind::Snapshot)) {
        s.kind = Step::Kind::Snapshot;
        s.text = p.word("snapshot name");
        if (!validName(s.text)) p.fail("snapshot name must be 1 to 64 letters, digits, '_' or '-'");
        else if (s.text + ".png" == kContactSheetName)
            p.fail("snapshot name \"" + s.text + "\" is reserved for the contact sheet");
        // A caption of several words must be quoted, or done() refuses the second one.
        if (p.more()) s.value = p.word("caption");
        p.done();
    } else if (begins(key, p, Kind::Expect)) {
        s.kind = Step::Kind::Expect;
        parseExpect(p, s.expect);
    } else if (key == words::kModule) {
        // Not a step that runs: parseScenario keeps it among the scenario's modules.
        s.text = p.word("module path");
        // Possible with a quoted empty word, which counts as a word for the parser.
        if (s.text.empty()) p.fail("the module path is empty");
        p.done();
    } else if (key == words::kSeed) {
        // Not a step that runs: parseScenario keeps it as the scenario's seed.
        const std::string text = p.word("seed");
        if (std::string why = parseSeed(text, s.seed); !why.empty()) p.fail("the seed " + why);
        p.done();
    }
    // A keyword that is in kUsages but has no branch above would arrive here as a Wait of 0
    // seconds, so a new step needs both.
    return s;
}

}  // namespace

// --- parseScenario ------------------------------------------------------------------------------

// --- expandAction -------------------------------------------------------------------------------

std::string expandAction(const std::string& action, ActionChooser* choose) {
    // Words are put together again with one blank between them. Blanks inside a quoted word
    // survive, as it is copied whole.
    std::string out;
    bool shoot = false;
    std::size_t i = 0;
    for (int index = 0; i < action.size(); ++index) {
        while (i < action.size() && isBlank(action[i])) ++i;
        if (i >= action.size()) break;
        std::size_t end = i;
        if (action[i] == '"') {  // a quoted word stays as it is
            // A backslash skips the character after it, so an escaped quote does not end the word.
            // At the end of the text this can step past it, hence the min below. An unclosed word
            // is passed on as it is, for split to refuse.
            for (++end; end < action.size() && action[end] != '"'; ++end)
                if (action[end] == '\\') ++end;
            end = std::min(action.size(), end + 1);
        } else {
            while (end < action.size() && !isBlank(action[end])) ++end;
        }
        std::string word = action.substr(i, end - i);
        i = end;
        if (word[0] != '"') {
            if (index == 0) shoot = word == words::stepWords(Kind::Shoot);
            if (word.find('|') != std::string::npos) {
                std::vector<std::string> alternatives;
                for (std::size_t from = 0;;) {
                    const std::size_t bar = word.find('|', from);
                    // For the last part bar is npos; the count is then larger than what is left,
                    // and substr stops at the end of the word.
                    alternatives.push_back(word.substr(from, bar - from));
                    if (bar == std::string::npos) break;
                    from = bar + 1;
                }
                const int n = static_cast<int>(alternatives.size());
                // The clamp keeps an answer outside 0 to n - 1 from indexing past the list. The
                // range test below works on the chosen part, so "1..2|5..6" first picks a half and
                // then a number from it.
                word =
                    alternatives[static_cast<std::size_t>(choose ? std::clamp(choose->alternative(n), 0, n - 1) : 0)];
            }
            // The prefix is matched lazily so that the number gets all its digits: a greedy one
            // would split "10..20" into the prefix "1" and the range 0 to 20. A minus sign goes to
            // the number too: "x-5..5" is "x" and -5 to 5. Static, so the expression is compiled
            // once.
            static const std::regex kRange(R"(^(.*?)(-?[0-9]+(?:\.[0-9]+)?)\.\.(-?[0-9]+(?:\.[0-9]+)?)$)");
            std::smatch m;
            if (std::regex_match(word, m, kRange)) {
                const bool whole = m[2].str().find('.') == std::string::npos &&
                                   m[3].str().find('.') == std::string::npos;
                double lo = std::stod(m[2].str()), hi = std::stod(m[3].str());
                // A range written backwards, "5..1", means the same as "1..5"; std::clamp also
                // needs its bounds in order.
                if (hi < lo) std::swap(lo, hi);
                const double v = choose ? std::clamp(choose->within(lo, hi, whole), lo, hi) : lo;
                std::ostringstream number;
                // Whole ranges give a plain integer, which the integer readers accept; the others
                // get three decimals, so the low end of "wait 0.05..5" is written as 0.050.
                if (whole) number << static_cast<long long>(std::llround(v));
                else number << std::fixed << std::setprecision(3) << v;
                word = m[1].str() + number.str();
            } else if (shoot && index == 1 && word == words::kRandom) {
                // The text brings its own "to", so "shoot random speed 2000" becomes "shoot 0 3000
                // 93 to 0 5120 300 speed 2000".
                word = choose ? choose->shot() : "0 3000 93 to 0 5120 300";
            }
        }
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// Reads line by line and goes on after a bad one, so that one run can report several. parseStep
// judges a line by itself; this function keeps what links the lines: the time reached, the
// snapshots taken, the seed and the modules.
bool parseScenario(const std::string& text, const std::string& file, Scenario& out, std::vector<std::string>& errors) {
    out = Scenario{};
    out.file = file;
    errors.clear();
    // Editors on the game's platform start a text file with a byte-order mark.
    std::string_view body(text);
    // Left in place, the mark would become part of the first word and hide the start of a
    // recording.
    if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
    std::istringstream in{std::string(body)};
    std::string line;
    int number = 0;
    // A lower bound: waits for a goal or the net add nothing, as their length is open. After "wait
    // 2" and "wait goal", "at 1" is refused and "at 3" passes.
    double reached = 0.0;  // game time the script has surely reached at this point
    std::set<std::string> snapshots;
    int refused = 0;  // bad lines; only the first few are described
    auto refuse = [&](int n, const std::string& message) {
        // Each bad line is counted, even when it is no longer described; the summary at the end
        // needs the full number.
        if (++refused <= kRefusalsShown) errors.push_back(file + ":" + std::to_string(n) + ": " + message);
    };
    bool recording = false, recordingEnded = false;  // a recording (arena play --record) must end with its mark
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) recording = line.starts_with(kRecordingStart);
        // trim drops a '\r' at the end of the line. Both marks start with '#' and a blank, so
        // split treats them as comments and they yield no step.
        if (recording && trim(line) == kRecordingEnd) recordingEnded = true;
        // Code that reads a word through c_str() stops at a NUL, so a number followed by one would
        // pass with the rest unseen.
        if (line.find('\0') != std::string::npos) {
            refuse(number, "the line contains a NUL byte");
            continue;
        }
        Words w = split(line);
        if (!w.error.empty()) {
            refuse(number, w.error);
            continue;
        }
        if (w.words.empty()) continue;
        try {
            if (w.words[0] == words::kSeed) {
                const Step s = parseStep(w, line);
                if (out.seed) throw Refusal{"the seed is already given on line " + std::to_string(out.seedLine)};
                // Modules are not kept in steps, so seed and module lines may stand in either
                // order among themselves.
                if (!out.steps.empty())
                    throw Refusal{
                        "seed must come before every other step: the random device is seeded before anything runs"};
                out.seed = s.seed;
                out.seedLine = number;
                continue;
            }
            if (w.words[0] == words::kModule) {
                const Step s = parseStep(w, line);
                if (!out.steps.empty())
                    throw Refusal{
                        "module must come before every other step: the modules are loaded before anything runs"};
                // Paths are compared as written; two spellings of the same file count as different
                // modules.
                for (const ScenarioModule& m : out.modules)
                    if (m.path == s.text)
                        throw Refusal{"the module " + quote(s.text) + " is already named on line " +
                                      std::to_string(m.line)};
                out.modules.push_back({s.text, number});
                continue;
            }
            Step s = parseStep(w, line);
            s.line = number;
            if (s.kind == Step::Kind::At) {
                // The margin absorbs rounding: three "wait 0.1" add up to 0.30000000000000004, and
                // "at 0.3" must still be accepted after them.
                if (s.seconds + 1e-9 < reached) {
                    std::ostringstream m;
                    m << "at " << s.seconds << " lies before the time the script has already reached (" << reached
                      << " s)";
                    throw Refusal{m.str()};
                }
                reached = s.seconds;
            } else if (s.kind == Step::Kind::Wait) {
                reached += s.seconds;
            } else if (s.kind == Step::Kind::Frames) {
                for (int us : s.micros) reached += frameSeconds(us);
            } else if (s.kind == Step::Kind::Snapshot) {
                // insert reports false in second when the name is already there. The set is also
                // what the pixel and golden checks below look names up in.
                if (!snapshots.insert(s.text).second) throw Refusal{"snapshot " + quote(s.text) + " is taken twice"};
            } else if (s.kind == Step::Kind::Expect && s.expect.what == Expectation::What::Pixel) {
                if (snapshots.empty()) throw Refusal{"expect pixel needs a snapshot before it"};
                if (!s.expect.over.empty() && !snapshots.count(s.expect.over))
                    throw Refusal{"expect pixel ... over " + quote(s.expect.over) +
                                  ": no snapshot of that name before this line"};
            } else if (s.kind == Step::Kind::Expect && s.expect.what == Expectation::What::Golden) {
                if (!snapshots.count(s.expect.name))
                    throw Refusal{"expect golden " + quote(s.expect.name) +
                                  ": no snapshot of that name before this line"};
            }
            // Reached only if no check above threw, so a refused line leaves no step behind.
            out.steps.push_back(std::move(s));
        } catch (const Refusal& r) {
            refuse(number, r.message);
        }
    }
    // After the loop number is the last line read, which is where the recording breaks off.
    if (recording && !recordingEnded)
        refuse(number, "the recording was cut here: it has no end mark (\"" + std::string(kRecordingEnd) +
                           "\"), so the session it holds is not whole; nothing of it is played");
    // With 13 bad lines, 10 are described and this says 3 more, 13 in all.
    if (refused > kRefusalsShown)
        errors.push_back(file + ": " + std::to_string(refused - kRefusalsShown) + " more bad lines not shown (" +
                         std::to_string(refused) + " in all)");
    // Said only when nothing else is wrong. A file of comments, or of just a seed and modules,
    // ends here.
    if (errors.empty() && out.steps.empty()) errors.push_back(file + ": the scenario has no steps");
    return errors.empty();
}

// --- loadScenario -------------------------------------------------------------------------------

bool loadScenario(const std::string& path, Scenario& out, std::vector<std::string>& errors) {
    auto refuse = [&](const std::string& why) {
        // Replaces whatever the list held, and returns false so that callers can write "return
        // refuse(...)".
        errors = {path + ": " + why};
        return false;
    };
    auto cannotRead = [&](int err) { return refuse(std::string("cannot read the scenario: ") + std::strerror(err)); };
    // The kind of file is asked first: opening a named pipe would wait for a writer, and reading
    // a device such as /dev/zero would never end.
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file is accepted.
    const auto status = std::filesystem::status(path, ec);
    if (ec) return cannotRead(ec.value());
    if (status.type() == std::filesystem::file_type::directory) return refuse("is a directory, not a scenario file");
    if (status.type() != std::filesystem::file_type::regular)
        return refuse("is not a regular file (a device, a pipe or a socket); a scenario is a text file");
    const auto tooLarge = [&](std::uint64_t size) {
        return refuse("is " + std::to_string(size) + " bytes; a scenario file may have at most " +
                      std::to_string(kMaxScenarioBytes) + " bytes");
    };
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // If the size cannot be told, this check is passed over; the limit given to the reader and the
    // check after it still apply.
    if (!ec && size > kMaxScenarioBytes) return tooLarge(size);
    // The file may grow while it is read: the reader stops soon after the limit.
    std::string text, why;
    if (!readWholeFile(path, text, &why, kMaxScenarioBytes)) return refuse("cannot read the scenario: " + why);
    // Catches a file that was within the limit when its size was asked and larger when it was
    // read.
    if (text.size() > kMaxScenarioBytes) return tooLarge(text.size());
    return parseScenario(text, path, out, errors);
}

}  // namespace arena
