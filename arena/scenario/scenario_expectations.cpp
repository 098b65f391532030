// Expectations: the checks a scenario makes against the last frame, the console and the last snapshot.
//
// Index
//  - ScriptDriver::checkPixel   a colour at a screen or world point, optionally blended over an earlier snapshot
//  - ScriptDriver::sameValue    console values compared by their kind
//  - ScriptDriver::expect       one case per expectation kind; the result joins the run and the timeline
//  - ScriptDriver::record       a check's or a failed step's result: in the run, on the terminal, a failure in the timeline
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <imgui.h>

#include "arena/scenario/scenario_run.h"

namespace arena {

namespace {

// Alpha is left out, as checkPixel compares only red, green and blue. For example (255, 128, 0)
// gives "#FF8000".
std::string describe(Rgba c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

}  // namespace

// The colour wanted at (px, py): the expectation's colour, blended over the `over` snapshot when named.
static Rgba wantedAt(const Expectation& e, const Image* base, int px, int py) {
    float want[3] = {e.colour.R, e.colour.G, e.colour.B};
    // Each channel is want * a + under * (1 - a). Red with alpha 128 over a white pixel: a is
    // about 0.502, so green and blue become 255 * 0.498 = 127 and the wanted colour is (255, 127,
    // 127). Without a base the alpha plays no part.
    if (base) {
        Rgba under = base->pixel(px, py);
        float a = e.colour.A / 255.0f;
        float u[3] = {float(under.r), float(under.g), float(under.b)};
        for (int i = 0; i < 3; ++i) want[i] = want[i] * a + u[i] * (1.0f - a);
    }
    // Rounds to the nearest whole value rather than cutting off the fraction. The cast to a byte
    // relies on the expectation's channels being within 0..255.
    return {uint8_t(std::lround(want[0])), uint8_t(std::lround(want[1])), uint8_t(std::lround(want[2])), 255};
}

// Finds the pixel in the allowed square whose colour is closest to the wanted one, then judges
// that single pixel against the tolerance. `detail` is filled on each path, pass or fail. A point
// behind the camera or a square wholly off the snapshot fails even with `not`, because nothing was
// there to look at.
bool ScriptDriver::checkPixel(const Expectation& e, std::string& detail) const {
    int x = e.x, y = e.y;
    if (e.world) {
        Vector2F p = lastImageProjector->projectF(e.point);
        // Written as !(depth > 0) so that a NaN depth is refused too. The finite checks must come
        // before the casts below, since converting an infinite or NaN value to int is undefined.
        if (!(lastImageProjector->depth(e.point) > 0.0) || !std::isfinite(p.X) || !std::isfinite(p.Y)) {
            detail = "the world point is not in front of the camera";
            return false;
        }
        // floor, not a plain cast: a point at -0.4 has to become pixel -1, outside the snapshot,
        // where a cast would give 0 and test an edge pixel instead.
        x = static_cast<int>(std::floor(p.X));
        y = static_cast<int>(std::floor(p.Y));
    }
    const Image* base = nullptr;
    // The snapshot named by `over` has to be in keptImages by now. With no name, base stays null
    // and wantedAt returns the plain colour.
    if (!e.over.empty()) base = &keptImages.at(e.over);
    const std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    // Only an exact check ends here. With `within` above 0 the point may lie off the snapshot
    // while some of its neighbours are on it, so the search goes on.
    if (!lastImage.contains(x, y) && e.within == 0) {
        detail = "pixel " + where + " lies outside the " + std::to_string(lastImage.width) + "x" +
                 std::to_string(lastImage.height) + " snapshot";
        return false;
    }
    // The closest pixel in colour (nearest to the point among equals) tells the most about a failure.
    bool anyInside = false;
    // Both start values are larger than any real difference (at most 255), so the first pixel
    // inside the snapshot replaces them.
    int bestDiff = 1 << 30, bestDistance = 1 << 30, bestX = x, bestY = y;
    Rgba best{}, bestWant{};
    for (int dy = -e.within; dy <= e.within; ++dy)
        for (int dx = -e.within; dx <= e.within; ++dx) {
            // With `within` 2 this visits up to 5 x 5 = 25 pixels; those beyond the snapshot's
            // edge are passed over.
            const int px = x + dx, py = y + dy;
            if (!lastImage.contains(px, py)) continue;
            anyInside = true;
            const Rgba got = lastImage.pixel(px, py);
            // Asked for anew at each position, because with `over` the wanted colour depends on
            // the pixel underneath.
            const Rgba want = wantedAt(e, base, px, py);
            // The worst channel decides. Got (250, 10, 0) against wanted (255, 0, 0) differs by 5,
            // 10 and 0, so diff is 10 and a tolerance of 8 is exceeded.
            const int diff = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
            const int distance = std::max(std::abs(dx), std::abs(dy));
            if (diff < bestDiff || (diff == bestDiff && distance < bestDistance)) {
                bestDiff = diff;
                bestDistance = distance;
                bestX = px;
                bestY = py;
                best = got;
                bestWant = want;
            }
        }
    if (!anyInside) {
        detail = "pixel " + where + " and every pixel within " + std::to_string(e.within) + " lie outside the " +
                 std::to_string(lastImage.width) + "x" + std::to_string(lastImage.height) + " snapshot";
        return false;
    }
    // bestDiff is the smallest difference in the square, so a miss here means that no pixel in it
    // is close enough. That is what lets `not` simply turn the answer round at the end.
    const bool match = bestDiff <= e.tolerance;
    const std::string bestWhere = "(" + std::to_string(bestX) + ", " + std::to_string(bestY) + ")";
    const std::string wanted = describe(bestWant) + (base ? " (the colour over \"" + e.over + "\")" : std::string());
    const std::string off = "off by " + std::to_string(bestDiff) + ", tolerance " + std::to_string(e.tolerance);
    if (e.within == 0) {
        detail = "pixel " + where + " is " + describe(best) + ", wanted " + (e.negate ? "not " : "") + wanted +
                 (e.negate ? "" : " (" + off + ")");
    } else if (e.negate) {
        detail = match ? "pixel " + bestWhere + " within " + std::to_string(e.within) + " of " + where + " is " +
                             describe(best) + ", too close to " + wanted + " (" + off + ")"
                       : "no pixel within " + std::to_string(e.within) + " of " + where + " is near " + wanted +
                             "; the closest is " + describe(best) + " at " + bestWhere + " (" + off + ")";
    } else {
        // Names the colour at the point itself as well as the closest one. If the point is off the
        // snapshot it has no colour, and the text is replaced just below.
        detail = "pixel " + where + " is " + describe(lastImage.contains(x, y) ? lastImage.pixel(x, y) : Rgba{}) +
                 "; the closest to " + wanted + " within " + std::to_string(e.within) + " is " + describe(best) +
                 " at " + bestWhere + " (" + off + ")";
        if (!lastImage.contains(x, y))
            detail = "pixel " + where + " lies outside the snapshot; the closest to " + wanted + " within " +
                     std::to_string(e.within) + " is " + describe(best) + " at " + bestWhere + " (" + off + ")";
    }
    return e.negate ? !match : match;
}

// Whether a drawn string lies wholly on the canvas; `where` describes its box either way.
bool ScriptDriver::textOnCanvas(const CanvasCall& c, std::string& where) const {
    const Gui& gui = arena->gui();
    const ImFont* font = gui.canvasFont();
    // Without a font the width counts as 0 and the height as the font size, so the position can
    // still be judged.
    const ImVec2 size = font ? font->CalcTextSizeA(gui.canvasFontSize(), FLT_MAX, 0.0f, c.text.c_str())
                             : ImVec2(0.0f, gui.canvasFontSize());
    const float w = size.x * c.xScale, h = size.y * c.yScale;
    const float x0 = static_cast<float>(c.position.X), y0 = static_cast<float>(c.position.Y);
    const Vector2 canvas = arena->options().canvasSize;
    // Touching the edge still counts as on the canvas. On one 1920 wide, text at x = 1900 fits
    // when 20 pixels wide and is partly outside when 30 wide; text starting at x = 1920 is wholly
    // outside.
    const bool inside = x0 >= 0.0f && y0 >= 0.0f && x0 + w <= canvas.X && y0 + h <= canvas.Y;
    const bool outside = x0 >= canvas.X || y0 >= canvas.Y || x0 + w <= 0.0f || y0 + h <= 0.0f;
    where = "\"" + c.text + "\" is drawn at (" + std::to_string(c.position.X) + ", " + std::to_string(c.position.Y) +
            "), " + std::to_string(int(std::lround(w))) + "x" + std::to_string(int(std::lround(h))) + " pixels, " +
            (inside    ? "on"
             : outside ? "outside"
                       : "partly outside") +
            " the " + std::to_string(canvas.X) + "x" + std::to_string(canvas.Y) + " canvas";
    return inside;
}

// The variable's registered kind decides how both texts are read. If either one doesn't parse as
// that kind the values differ, even when the two texts are identical.
bool ScriptDriver::sameValue(const std::string& name, const std::string& want, const std::string& got) const {
    switch (arena->console().kind(name)) {
        case CvarKind::Bool: {
            bool a, b;
            return parseBool(want, a) && parseBool(got, b) && a == b;
        }
        case CvarKind::Int: {
            int a, b;
            return parseInt(want, a) && parseInt(got, b) && a == b;
        }
        case CvarKind::Colour: {
            LinearColor a, b;
            // Compared in their formatted form, so two spellings of a colour are equal when
            // formatColour writes them alike.
            return parseColour(want, a) && parseColour(got, b) && formatColour(a) == formatColour(b);
        }
        case CvarKind::Text: break;
    }
    // Text variables, and kinds without a case above, must match character for character.
    return want == got;
}

// A click on a switch changes its variable between zero and not zero; the other variables are
// named when one of them changed instead. Read as numbers or true/false: "1", "1.0" and "true" are
// the same switch state.
bool ScriptDriver::checkClick(const Expectation& e, std::string& detail) const {
    // Relies on lastClick, which holds the variables' values before and after the latest click. A
    // click on another path doesn't count for this line.
    if (!lastClick.made || lastClick.path != e.value) {
        detail = "no `gui click " + scenarioWord(e.value) + "` in the step before";
        return checkingAlways;  // an `always` line holds between clicks
    }
    const auto b = lastClick.before.find(e.name), a = lastClick.after.find(e.name);
    // The variable must be in both records; one that appeared or vanished during the click can't
    // be compared.
    if (b == lastClick.before.end() || a == lastClick.after.end()) {
        detail = "no variable " + e.name + " is registered";
        return false;
    }
    // "0" and "0.0" are off, "2" is on, and text that doesn't begin with a number is off.
    const auto on = [](const std::string& v) {
        if (v == "true" || v == "false") return v == "true";
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        return end != v.c_str() && x != 0.0;
    };
    // Compares states, not texts: a change from "1" to "2" is no switch, and the failure text then
    // lists it among the changed variables.
    const bool switched = on(b->second) != on(a->second);
    detail = "the click on " + scenarioWord(e.value) + (switched ? " switched " : " left ") + e.name + " " +
             (switched ? "from " + b->second + " to " + a->second : "at " + b->second);
    if (!switched) {
        std::string changed;
        for (const auto& [name, value] : lastClick.after)
            if (auto was = lastClick.before.find(name); was != lastClick.before.end() && was->second != value)
                changed += (changed.empty() ? "" : ", ") + name + " " + was->second + " -> " + value;
        detail += changed.empty() ? " and changed no variable" : "; it changed " + changed;
    }
    return switched;
}

// Runs one check against the session's last frame, the console or the kept pictures, counts it on
// a snapshot and hands the result to record. checkAlways takes that result back off the end of
// result.expectations, so a check has to leave exactly one there.
void ScriptDriver::expect(const Step& s) {
    const Expectation& e = s.expect;
    // Events take their own path, so nothing below, including the count on a snapshot, is done
    // here for them.
    if (e.what == Expectation::What::Event) {
        expectEvent(s);
        return;
    }
    bool ok = false, skipped = false;
    std::string detail;
    std::optional<GoldenResult> golden;
    const SessionView& last = session->last();
    switch (e.what) {
        case Expectation::What::Goals:
            if (!last.scoreboard) {
                detail = "the scoreboard was not drawn in the last frame, so the goal count is not shown";
            } else {
                std::string where;
                const bool shown = textOnCanvas(arena->canvasCalls()[last.goalsCall], where);
                // The right number isn't enough: the text must lie wholly on the canvas, or a
                // player couldn't read it.
                ok = last.goals == e.number && shown;
                detail = shown ? "the scoreboard shows Goals: " + std::to_string(last.goals)
                               : "the scoreboard says Goals: " + std::to_string(last.goals) + ", but " + where;
            }
            break;
        case Expectation::What::Target:
            // 0 stands for no outline, so it is reported as missing rather than as a wrong
            // quadrant.
            if (last.target == 0) {
                detail = "no target outline was drawn in the last frame";
            } else {
                ok = last.target == e.number;
                detail = "the outline is on quadrant " + std::to_string(last.target);
            }
            break;
        case Expectation::What::Var: {
            Console& console = arena->console();
            // Looked up first so that an unregistered name gets its own message instead of a
            // comparison with some value.
            if (!console.spec(e.name)) {
                detail = "no console variable \"" + e.name + "\"";
            } else {
                std::string v = console.value(e.name);
                ok = sameValue(e.name, e.value, v);
                detail = e.name + " is \"" + v + "\"";
            }
            break;
        }
        case Expectation::What::Log:
        case Expectation::What::Command: {
            const bool command = e.what == Expectation::What::Command;
            // Searches the console's whole kept history, not just the last frame, and stops at the
            // earliest match, whose time goes into the detail.
            for (const LogEntry& l : arena->console().history()) {
                // A command must match exactly and come from an owner other than the arena itself;
                // a log line only has to contain the text.
                if (command ? (l.kind == LogEntry::Kind::Command && l.owner != kArenaOwner && l.text == e.value)
                            : (l.kind == LogEntry::Kind::Log && l.text.find(e.value) != std::string::npos)) {
                    ok = true;
                    detail = "at " + fixed(l.time) + " s: " + l.text;
                    break;
                }
            }
            if (!ok) detail = command ? "no plugin sent this command" : "no log line contains it";
            break;
        }
        case Expectation::What::Text:
        case Expectation::What::NoText: {
            std::string note;
            ok = checkText(e, detail, note);
            if (!note.empty()) {
                detail += "; " + note;
                // Tells record to print the detail even if the check passes, so the note isn't
                // lost.
                passNote = true;
            }
            break;
        }
        case Expectation::What::Event: break;  // expectEvent, below
        case Expectation::What::NothingDrawn:
            ok = last.calls == 0;
            detail = "the last frame's canvas received " + std::to_string(last.calls) + " calls";
            break;
        case Expectation::What::TrevantoGoals:
            // Every frame since the last time this was checked (goal_rules.h).
            ok = goalRuleBreak.empty();
            detail = ok ? "every frame's goals followed the ball (" + std::to_string(goalRuleFrames) + " frames)"
                        : goalRuleBreak;
            // Cleared only after ok and detail have been made from these two, so the next such
            // check covers just the frames that follow.
            goalRuleBreak.clear();
            goalRuleFrames = 0;
            break;
        case Expectation::What::Click: ok = checkClick(e, detail); break;
        case Expectation::What::Pixel: ok = checkPixel(e, detail); break;
        case Expectation::What::Golden:
            golden.emplace();
            ok = checkGolden(e, detail, *golden, skipped);
            break;
    }
    // A check counts on the snapshot before it; a golden check on the snapshot it names.
    std::vector<SnapshotInfo>& snapshots = log->snapshots;
    // Null when no snapshot was taken yet; the check is then counted nowhere but still recorded.
    SnapshotInfo* counted = snapshots.empty() ? nullptr : &snapshots.back();
    if (e.what == Expectation::What::Golden)
        for (SnapshotInfo& shot : snapshots)
            if (shot.name == e.name) counted = &shot;
    if (counted) {
        ++counted->checks;
        counted->failed += !ok;
    }
    record(s, ok, detail, false, skipped, std::move(golden));
}

// Appends the result first, whatever the outcome, then prints it. Skipped is tested before passed,
// so a skipped check prints "skip" and adds no failure to the timeline.
void ScriptDriver::record(const Step& s, bool passed, const std::string& detail, bool step, bool skipped,
                          std::optional<GoldenResult> golden) {
    ExpectResult r;
    r.line = s.line;
    r.source = s.source;
    r.passed = passed;
    r.detail = detail;
    r.time = arena->time();
    r.step = step;
    r.skipped = skipped;
    r.golden = std::move(golden);
    // Each check's share of the run's wall time, so that a CI tool's times add up to the run's.
    const double now = wallSeconds();
    // The first check is measured from the start of the run, later ones from the check before.
    // Starting at 2.0 s with checks at 5.0 and 5.5 gives shares of 3.0 and 0.5.
    r.wallSeconds = now - (checkedAt > 0.0 ? checkedAt : startedAt);
    checkedAt = now;
    // exchange reads passNote and clears it in one go, so that one check's note doesn't make the
    // next passing line print its detail.
    const bool saysWhere = r.golden.has_value() || std::exchange(passNote, false);
    result.expectations.push_back(std::move(r));
    if (skipped) {
        say(stamp() + " skip   line " + std::to_string(s.line) + ": " + shortened(s.source) + " -- " +
            shortened(detail));
        return;
    }
    if (passed) {
        // A golden check says which file it read or wrote, and with --update-goldens what became of it.
        say(stamp() + " ok     line " + std::to_string(s.line) + ": " + shortened(s.source) +
            (saysWhere ? " -- " + shortened(detail) : std::string()));
        return;
    }
    // The timeline and the stored result keep the full texts; only the printed line is shortened.
    TimelineEvent ev;
    ev.kind = "failure";
    ev.text = s.source + ": " + detail;
    event(ev);
    say(stamp() + " FAILED line " + std::to_string(s.line) + ": " + shortened(s.source) + " -- " + shortened(detail));
}

}  // namespace arena

namespace arena {

// --- always -------------------------------------------------------------------------------------

bool ScriptDriver::conditionsHold(const Step& a) const {
    // All conditions must hold; with none given the answer is true. A condition is either one of
    // the fixed words or NAME=VALUE, compared by the variable's kind.
    const World& world = arena->world();
    for (const std::string& c : a.conditions) {
        const bool holds = c == "practice"   ? world.mode != GameMode::Other
                           : c == "outside"  ? world.mode == GameMode::Other
                           : c == "ball"     ? world.ball.has_value()
                           : c == "no-ball"  ? !world.ball.has_value()
                           : c == "event"    ? world.hasGameEvent
                           : c == "no-event" ? !world.hasGameEvent
                                             : false;
        if (holds) continue;
        // A fixed word that didn't hold also gets here and, having no '=', ends in false. The
        // split is at the first '=', so "name=a=b" asks whether name is "a=b".
        const std::size_t eq = c.find('=');
        if (eq == std::string::npos) return false;
        const std::string name = c.substr(0, eq);
        if (!arena->console().spec(name) || !sameValue(name, c.substr(eq + 1), arena->console().value(name)))
            return false;
    }
    return true;
}

// Runs after a step and tries each standing check whose conditions hold now. Only a check's first
// failure is kept, and from then on it isn't tried again, so one lasting fault doesn't fill the
// output.
void ScriptDriver::checkAlways(const Step& after) {
    for (AlwaysCheck& a : always) {
        if (a.failed || !conditionsHold(*a.step)) continue;
        ++a.checked;
        // Works on a copy, because the kind is changed to Expect for the call and the stored step
        // must stay as it was.
        Step check = *a.step;
        check.kind = Step::Kind::Expect;
        // checkClick reads this flag to let a line pass when the step wasn't its click, so it must
        // be set just for this call.
        checkingAlways = true;
        expect(check);
        checkingAlways = false;
        // Takes back the entry that expect has just added. Otherwise the results would grow by one
        // for each step and check; reportAlways adds a single entry per line instead.
        ExpectResult r = std::move(result.expectations.back());
        result.expectations.pop_back();
        if (r.passed || r.skipped) continue;
        a.failed = true;
        r.detail = "after line " + std::to_string(after.line) + " (" + after.source + "): " + r.detail;
        a.first = std::move(r);
        say(stamp() + " FAILED line " + std::to_string(a.step->line) + ": " + a.step->source + " -- " + a.first.detail);
    }
}

// Turns each standing check into one result: its saved first failure, or a pass with the number of
// times it was tried.
void ScriptDriver::reportAlways() {
    for (AlwaysCheck& a : always) {
        if (a.failed) {
            result.expectations.push_back(std::move(a.first));
            continue;
        }
        ExpectResult r;
        r.line = a.step->line;
        r.source = a.step->source;
        r.passed = true;
        r.time = arena->time();
        r.detail = "held after every step it was checked after (" + std::to_string(a.checked) + ")";
        result.expectations.push_back(std::move(r));
    }
    // The saved failures were moved out above, so the list is emptied; a second call then adds
    // nothing.
    always.clear();
}

}  // namespace arena
