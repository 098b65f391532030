// Expectations: the checks a scenario makes against the last frame, the console and the last snapshot.
//
// Index
//  - ScenarioSession::checkPixel   a colour at a screen or world point, optionally blended over an earlier snapshot
//  - ScenarioSession::sameValue    console values compared by their kind
//  - ScenarioSession::expect       one case per expectation kind; the result joins the run and the timeline
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scenario_session.h"

namespace arena {

namespace {

// Alpha is left out, as checkPixel compares only red, green and blue. The text takes seven
// characters and a terminator, for example "#FF8000".
std::string describe(Rgba c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

}  // namespace

// Passes when at least one pixel in the square of side 2 * within + 1 around the point matches, so
// within 1 looks at nine pixels. Needs a snapshot to have been taken, and for a world point its
// projector too; the point is projected with the view of that snapshot, not the current one.
bool ScenarioSession::checkPixel(const Expectation& e, std::string& detail) const {
    int x = e.x, y = e.y;
    if (e.world) {
        Vector2F p = lastImageProjector->projectF(e.point);
        // Written as "not greater than" so that a NaN depth is refused too. The finite test must
        // come before the conversion to int below, which is undefined for NaN and infinity.
        if (!(lastImageProjector->depth(e.point) > 0.0) || !std::isfinite(p.X) || !std::isfinite(p.Y)) {
            detail = "the world point is not in front of the camera";
            return false;
        }
        // A plain cast would round toward zero and turn -0.5 into column 0, inside the picture;
        // floor gives -1, which is outside.
        x = static_cast<int>(std::floor(p.X));
        y = static_cast<int>(std::floor(p.Y));
    }
    const Image* base = nullptr;
    // The name must belong to an earlier snapshot, otherwise at() throws.
    if (!e.over.empty()) base = &result.images[imageByName.at(e.over)];
    std::string seen;
    bool anyInside = false, anyMatch = false;
    for (int dy = -e.within; dy <= e.within; ++dy)
        for (int dx = -e.within; dx <= e.within; ++dx) {
            int px = x + dx, py = y + dy;
            if (!lastImage().contains(px, py)) continue;
            anyInside = true;
            Rgba got = lastImage().pixel(px, py);
            float want[3] = {e.colour.R, e.colour.G, e.colour.B};
            if (base) {
                Rgba under = base->pixel(px, py);
                // The expected colour is blended over what the earlier snapshot held at the same
                // pixel. A red of 200 with alpha 128 over 100 gives 200 * 0.502 + 100 * 0.498,
                // about 150.
                float a = e.colour.A / 255.0f;
                float u[3] = {float(under.r), float(under.g), float(under.b)};
                for (int i = 0; i < 3; ++i) want[i] = want[i] * a + u[i] * (1.0f - a);
            }
            // The difference is that of the worst channel, not a sum: being off by 3, 0 and 5
            // counts as 5 and passes with a tolerance of 5.
            int diff = std::max({std::abs(got.r - int(std::lround(want[0]))), std::abs(got.g - int(std::lround(want[1]))),
                                 std::abs(got.b - int(std::lround(want[2])))});
            if (diff <= e.tolerance) anyMatch = true;
            // Limits the length of the message only; matching goes on over the whole square.
            // Colours take eight characters each with their space, so the list stops after eleven.
            if (seen.size() < 80) seen += (seen.empty() ? "" : " ") + describe(got);
        }
    std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    // Comes before negate is applied, so a point wholly outside the snapshot fails a negated check
    // as well.
    if (!anyInside) {
        detail = "pixel " + where + " lies outside the " + std::to_string(lastImage().width) + "x" +
                 std::to_string(lastImage().height) + " snapshot";
        return false;
    }
    detail = "pixel " + where + " is " + seen;
    // Negated, the check demands that no pixel of the square matches, not merely that one differs.
    return e.negate ? !anyMatch : anyMatch;
}

// For the parsed kinds a text that does not parse on either side makes the values unequal, even if
// both texts are identical. Parsing lets different spellings of one value match.
bool ScenarioSession::sameValue(const std::string& name, const std::string& want, const std::string& got) const {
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
        // Colours are compared by their formatted text, so two that the console would print alike
        // count as equal.
        return parseColour(want, a) && parseColour(got, b) && formatColour(a) == formatColour(b);
    }
    case CvarKind::Text:
        break;
    }
    return want == got;
}

// A failed check does not end the step with an exception or early return: each outcome is recorded
// with its detail, and the callers' flow continues. Detail is filled in on success too, since the
// result stores it either way.
void ScenarioSession::expect(const Step& s) {
    const Expectation& e = s.expect;
    bool ok = false;
    std::string detail;
    switch (e.what) {
    case Expectation::What::Goals:
        if (!last.scoreboard) {
            detail = "the scoreboard was not drawn in the last frame, so the goal count is not shown";
        } else {
            ok = last.goals == e.number;
            detail = "the scoreboard shows Goals: " + std::to_string(last.goals);
        }
        break;
    case Expectation::What::Target:
        if (last.target == 0) {
            detail = "no target outline was drawn in the last frame";
        } else {
            ok = last.target == e.number;
            detail = "the outline is on quadrant " + std::to_string(last.target);
        }
        break;
    case Expectation::What::Var: {
        Console& console = arena->console();
        // Checked first because sameValue and value take the variable's existence for granted
        // here; an unknown name fails with its own message.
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
        for (const LogEntry& l : arena->console().history()) {
            // A command must match in full and come from a plugin, so commands the arena itself
            // issued do not count. A log line need only contain the text. The search covers the
            // whole history, not just the last frame.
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
        bool found = false;
        std::string texts;
        for (const CanvasCall& c : arena->canvasCalls())
            if (c.kind == CanvasCall::Kind::DrawString) {
                if (c.text == e.value) found = true;
                texts += (texts.empty() ? "\"" : ", \"") + c.text + "\"";
            }
        // One comparison serves both kinds: Text needs found to be true, NoText needs it false. An
        // empty frame therefore passes NoText.
        ok = (e.what == Expectation::What::Text) == found;
        detail = texts.empty() ? "no text was drawn in the last frame" : "the last frame drew " + texts;
        break;
    }
    case Expectation::What::NothingDrawn:
        ok = last.calls == 0;
        detail = "the last frame's canvas received " + std::to_string(last.calls) + " calls";
        break;
    case Expectation::What::Pixel:
        ok = checkPixel(e, detail);
        break;
    }
    ExpectResult r;
    r.line = s.line;
    r.source = s.source;
    r.passed = ok;
    r.detail = detail;
    result.expectations.push_back(r);
    if (ok) {
        say(stamp() + " ok     line " + std::to_string(s.line) + ": " + s.source);
    } else {
        // Only failures join the timeline; passed checks appear in the expectations and the spoken
        // output alone.
        TimelineEvent ev;
        ev.kind = "failure";
        ev.line = s.line;
        ev.text = s.source + ": " + detail;
        event(ev);
        say(stamp() + " FAILED line " + std::to_string(s.line) + ": " + s.source + " -- " + detail);
    }
}

}  // namespace arena
