// The practice rules as a state machine: RapidCheck draws sequences of commands (time passing,
// modes, the game event, the ball placed, removed or shot into and beside the quadrants, whitelist,
// reset-time and switch changes at the console, the settings page, a reload), plays each on the
// real module in an arena and on the model (practice_model.h), and compares after every frame what
// the module drew (outline quadrant and colour, SCORE!, the scoreboard's goals and timer) and after
// every command the console's variables. A failing sequence is shrunk to a short one.
//
// Index
//  - Session       the arena with the module, the model beside it, the checks of one frame
//  - commands      one struct per action, with its generator
//  - the property  PracticeRules.ModuleFollowsTheModel
//
// The module is TREVANTO_MODULE when that is set, so a changed build can be tried against the
// model; else the build's own. RC_PARAMS chooses how many sequences (ctest gives a modest number
// and a fixed seed; see tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "arena/core/arena.h"
#include "arena/session/drawing_observer.h"
#include "arena/session/gui_driver.h"
#include "arena/world/game_mode.h"
#include "practice_model.h"

namespace {

using practice_model::PracticeModel;
using practice_model::Shown;

std::string modulePath() {
    const char* given = std::getenv("TREVANTO_MODULE");
    return given && *given ? given : TREVANTO_MODULE_PATH;
}

const char* const kQuadrantLabels[5] = {"", "Top Left", "Top Right", "Bottom Right", "Bottom Left"};

// The ball-to-net line is drawn in its own colour; the outline's reader passes over it.
bool drawsAimingLine(const std::vector<arena::CanvasCall>& calls) {
    constexpr LinearColor kArc{168.0f, 172.0f, 186.0f, 255.0f};
    for (const arena::CanvasCall& c : calls)
        if ((c.kind == arena::CanvasCall::Kind::DrawLine || c.kind == arena::CanvasCall::Kind::DrawLineWidth) &&
            c.color.R == kArc.R && c.color.G == kArc.G && c.color.B == kArc.B && c.color.A == kArc.A)
            return true;
    return false;
}

// --- Session ------------------------------------------------------------------------------------

arena::ArenaOptions sessionOptions() {
    arena::ArenaOptions o;
    o.randomSeed = 1;  // the same sequence of commands draws the same targets: shrinking replays it
    return o;
}

struct Session {
    Session() : sim(sessionOptions()) {
        std::string error;
        id = sim.load(modulePath(), &error);
        RC_ASSERT(id != 0);
        gui = std::make_unique<arena::GuiDriver>(sim);
        gui->setInstant(true);  // page clicks take no game time: the model needs no frames for them
        // A camera that sees the whole mouth, so the outline's quadrant can always be read: above
        // the ceiling, where no ball comes near enough to hide more than one of its edges (the
        // ball's disc is at most 170 pixels across, a quadrant 270 wide). Inside the pitch a shot or
        // a rebound may pass right in front of the lens and hide the whole outline.
        sim.world().camera = arena::lookAt({0.0f, 3500.0f, 3000.0f}, {0.0f, 5120.0f, 300.0f});
        setVar("show_ball_to_net_line", "0");
        frame();
    }

    void setVar(const std::string& name, const std::string& value) {
        const std::string refused = sim.console().set(name, value);
        RC_ASSERT(refused.empty());
    }

    bool varBool(const std::string& name) const {
        const std::string v = sim.console().value(name);
        return v == "1" || v == "true";
    }

    std::int64_t nowNs() const { return static_cast<std::int64_t>(std::llround(sim.time() * 1e9)); }

    // One frame on both sides, and what the module drew against what the model expects.
    void frame() {
        sim.frame();
        const arena::SessionView seen = arena::observe(sim.canvasCalls(), sim.projector());
        const bool aimingLine = drawsAimingLine(sim.canvasCalls());
        std::optional<Vector> ball;
        if (sim.world().ball) ball = sim.world().ball->location;
        const Shown want = model.frame(sim.time(), nowNs(), ball, seen.target);
        // What the frame was, said only when a check below fails (RapidCheck prints the log then).
        const auto say = [&] {
            std::ostringstream where;
            where << "at " << sim.time() << " s, ball "
                  << (ball ? std::to_string(ball->X) + " " + std::to_string(ball->Y) + " " + std::to_string(ball->Z)
                           : std::string("none"))
                  << "; " << model.describe() << "; drawn: target " << seen.target
                  << (seen.outlineScored ? " green" : "") << (seen.banner ? " SCORE!" : "") << ", goals " << seen.goals
                  << ", timer " << seen.timer << (aimingLine ? ", aiming line" : "") << "; " << seen.calls
                  << " canvas calls";
            RC_LOG() << where.str() << "\n";
        };
        if (!matches(want, seen, aimingLine)) say();
        if (want.nothing) {
            RC_ASSERT(sim.canvasCalls().empty());
            return;
        }
        RC_ASSERT(aimingLine == want.aimingLine);
        if (want.outline) {
            bool onOne = false;
            for (int t : want.targets) onOne = onOne || t == seen.target;
            RC_ASSERT(onOne);
            RC_ASSERT(seen.outlineScored == want.scored);
            RC_ASSERT(seen.banner == want.scored);
        } else {
            RC_ASSERT(seen.target == 0);
            RC_ASSERT(!seen.banner);
        }
        RC_ASSERT(seen.scoreboard == want.scoreboard);
        if (want.scoreboard) {
            RC_ASSERT(seen.goals == want.goals);
            RC_ASSERT(seen.timer == want.timer);
        }
    }

    bool matches(const Shown& want, const arena::SessionView& seen, bool aimingLine) const {
        if (want.nothing) return sim.canvasCalls().empty();
        if (aimingLine != want.aimingLine) return false;
        bool onOne = false;
        for (int t : want.targets) onOne = onOne || t == seen.target;
        if (want.outline ? !onOne || seen.outlineScored != want.scored || seen.banner != want.scored
                         : seen.target != 0 || seen.banner)
            return false;
        return seen.scoreboard == want.scoreboard &&
               (!want.scoreboard || (seen.goals == want.goals && seen.timer == want.timer));
    }

    // The variables the model keeps hold the values it expects.
    void checkVariables() const {
        RC_ASSERT(varBool("shooting_enabled") == model.shootingEnabled);
        RC_ASSERT(varBool("show_scoreboard") == model.showScoreboard);
        RC_ASSERT(varBool("show_ball_to_net_line") == model.showBallToNetLine);
        RC_ASSERT(sim.console().value("goal_reset_time") == std::to_string(model.goalResetMs));
        for (int n = 1; n <= 4; ++n)
            RC_ASSERT(varBool("whitelist_quadrant_" + std::to_string(n)) == model.whitelist[n - 1]);
    }

    // The settings page shown with its "Settings" header open (and `header` too, when given).
    void showPage(const std::string& header = {}) {
        if (!pageOpen) {
            RC_ASSERT(gui->openSettingsPage());
            pageOpen = true;
        }
        RC_ASSERT(gui->setHeaderOpen("Settings", true));
        if (!header.empty()) RC_ASSERT(gui->setHeaderOpen(header, true));
    }

    arena::Arena sim;
    arena::PluginId id = 0;
    std::unique_ptr<arena::GuiDriver> gui;
    PracticeModel model;
    bool pageOpen = false;
};

// RapidCheck's model: the plan of what was done, for nothing but the commands' show(); the practice
// model is stepped with the module frame by frame inside the session.
struct Plan {};
using Command = rc::state::Command<Plan, Session>;

// --- commands -----------------------------------------------------------------------------------

// A whole number of [lo, hi) from all of the range at every size. rc::gen::inRange narrows its range
// with the size (to lo alone at size 0, all of it only from size 100), so under a max_size below 100
// the top of every range would never be drawn: quadrants 3 and 4, the wide shots, the last widgets.
// Shrinking still goes towards lo.
rc::Gen<int> anyIn(int lo, int hi) { return rc::gen::resize(rc::kNominalSize, rc::gen::inRange(lo, hi)); }

struct RunFrames : Command {
    int frames = *rc::gen::weightedOneOf<int>({{6, anyIn(1, 60)}, {3, anyIn(60, 361)}, {1, anyIn(361, 721)}});
    void run(const Plan&, Session& s) const override {
        for (int i = 0; i < frames; ++i) s.frame();
    }
    void show(std::ostream& os) const override { os << "frames " << frames; }
};

struct SetMode : Command {
    arena::GameMode mode = *rc::gen::element(arena::GameMode::Freeplay, arena::GameMode::CustomTraining,
                                             arena::GameMode::Other);
    void run(const Plan&, Session& s) const override {
        s.sim.world().mode = mode;
        s.model.practiceMode = mode != arena::GameMode::Other;
        s.frame();
    }
    void show(std::ostream& os) const override { os << "mode " << arena::gameModeWords(mode).word; }
};

struct SetEvent : Command {
    bool on = *rc::gen::arbitrary<bool>();
    void run(const Plan&, Session& s) const override {
        s.sim.world().hasGameEvent = on;
        s.model.gameEvent = on;
        s.frame();
    }
    void show(std::ostream& os) const override { os << "event " << (on ? "on" : "off"); }
};

// A point of the mouth's quadrant, inside its detection box, on its edge, or just outside it.
Vector pointNear(int quadrant, int where, float u, float v) {
    const practice_model::Box& b = practice_model::kBoxes[quadrant];
    float x = b.x0 + (b.x1 - b.x0) * u, z = b.z0 + (b.z1 - b.z0) * v, y = 5200.0f;
    if (where == 1) x = u < 0.5f ? b.x0 : b.x1;                                               // on the box's side
    if (where == 2) z = v < 0.5f ? std::nextafter(b.z0, -1e4f) : std::nextafter(b.z1, 1e4f);  // just out
    if (where == 3) y = u < 0.5f ? 5170.0f : std::nextafter(5170.0f, 0.0f);                   // the slab's front
    return {x, y, z};
}

struct PlaceBall : Command {
    int quadrant = *anyIn(1, 5);
    int where = *anyIn(0, 5);  // 4: out on the pitch
    float u = *anyIn(0, 101) / 100.0f, v = *anyIn(0, 101) / 100.0f;
    Vector at() const { return where == 4 ? Vector{0.0f, 3000.0f, 93.0f} : pointNear(quadrant, where, u, v); }
    void run(const Plan&, Session& s) const override {
        s.sim.world().placeBall(at());
        s.frame();
    }
    void show(std::ostream& os) const override {
        const Vector p = at();
        os << "ball " << p.X << " " << p.Y << " " << p.Z;
    }
};

struct RemoveBall : Command {
    void run(const Plan&, Session& s) const override {
        s.sim.world().ball.reset();
        s.frame();
    }
    void show(std::ostream& os) const override { os << "ball none"; }
};

// A shot from the pitch at a quadrant's centre, or beside the mouth: a post, the crossbar, wide.
struct Shoot : Command {
    int aim = *anyIn(0, 8);  // 1..4 a quadrant; 0 post, 5 crossbar, 6 wide, 7 over
    float speed = static_cast<float>(*anyIn(1500, 3001));
    float fromX = static_cast<float>(*anyIn(-1500, 1501));
    Vector target() const {
        switch (aim) {
            case 0: return {880.0f, 5120.0f, 300.0f};
            case 5: return {-300.0f, 5120.0f, 600.0f};
            case 6: return {1200.0f, 5120.0f, 200.0f};
            case 7: return {0.0f, 5120.0f, 900.0f};
            default: return arena::quadrantCentre(aim);
        }
    }
    void run(const Plan&, Session& s) const override {
        s.sim.world().shoot({fromX, 2000.0f, 93.0f}, target(), speed);  // too slow: the ball stays put
        s.frame();
    }
    void show(std::ostream& os) const override {
        static const char* const kAims[8] = {"the post",   "quadrant 1",   "quadrant 2", "quadrant 3",
                                             "quadrant 4", "the crossbar", "wide",       "over the bar"};
        os << "shoot from x " << fromX << " at " << kAims[aim] << " speed " << speed;
    }
};

struct SetWhitelist : Command {
    int quadrant = *anyIn(1, 5);
    bool allowed = *rc::gen::arbitrary<bool>();
    void run(const Plan&, Session& s) const override {
        s.setVar("whitelist_quadrant_" + std::to_string(quadrant), allowed ? "1" : "0");
        s.model.whitelist[quadrant - 1] = allowed;
        s.checkVariables();
    }
    void show(std::ostream& os) const override { os << "whitelist_quadrant_" << quadrant << " " << allowed; }
};

struct SetResetTime : Command {
    int ms = *rc::gen::weightedOneOf<int>({{6, anyIn(0, 3001)}, {1, rc::gen::element(-1000, -1, 1, 4000, 10000)}});
    void run(const Plan&, Session& s) const override {
        s.setVar("goal_reset_time", std::to_string(ms));
        s.model.goalResetMs = ms;
        s.checkVariables();
    }
    void show(std::ostream& os) const override { os << "goal_reset_time " << ms; }
};

// A switch set at the console: shooting_enabled, show_scoreboard or show_ball_to_net_line.
struct SetSwitch : Command {
    int which = *anyIn(0, 3);
    bool on = *rc::gen::arbitrary<bool>();
    static constexpr const char* kNames[3] = {"shooting_enabled", "show_scoreboard", "show_ball_to_net_line"};
    void run(const Plan&, Session& s) const override {
        s.setVar(kNames[which], on ? "1" : "0");
        bool* const kept[3] = {&s.model.shootingEnabled, &s.model.showScoreboard, &s.model.showBallToNetLine};
        *kept[which] = on;
        s.checkVariables();
    }
    void show(std::ostream& os) const override { os << kNames[which] << " " << on; }
};

// The settings page: "Enable Shooting Practice", a quadrant, "Show Scoreboard", the reset slider,
// "Show Ball to Net Line". Only the enable switch is shown while practice is off.
struct PageClick : Command {
    int widget = *anyIn(0, 8);  // 0 enable, 1..4 a quadrant, 5 scoreboard, 6 the slider, 7 the line
    int ms = *anyIn(1000, 10001);
    void run(const Plan&, Session& s) const override {
        const int w = s.model.shootingEnabled ? widget : 0;
        if (w == 0) {
            s.showPage();
            RC_ASSERT(s.gui->click("Enable Shooting Practice"));
            s.model.panelSwitch(!s.model.shootingEnabled, s.nowNs());
        } else if (w <= 4) {
            s.showPage("Show Only Certain Quadrants?");
            RC_ASSERT(s.gui->click(kQuadrantLabels[w]));
            s.model.whitelist[w - 1] = !s.model.whitelist[w - 1];
        } else if (w == 5) {
            s.showPage();
            RC_ASSERT(s.gui->click("Show Scoreboard"));
            s.model.showScoreboard = !s.model.showScoreboard;
        } else if (w == 6) {
            s.showPage();
            RC_ASSERT(s.gui->typeInto("##goal_reset_time", std::to_string(ms)));
            s.model.goalResetMs = ms;
        } else {
            s.showPage("Extra Features");
            RC_ASSERT(s.gui->click("Show Ball to Net Line"));
            s.model.showBallToNetLine = !s.model.showBallToNetLine;
        }
        s.checkVariables();
    }
    void show(std::ostream& os) const override {
        // What it clicks depends on practice being on when it runs; both are named.
        os << "page: "
           << (widget == 0   ? std::string("Enable Shooting Practice")
               : widget <= 4 ? std::string(kQuadrantLabels[widget])
               : widget == 5 ? std::string("Show Scoreboard")
               : widget == 6 ? "goal reset slider " + std::to_string(ms)
                             : std::string("Show Ball to Net Line"))
           << (widget ? " (Enable Shooting Practice while practice is off)" : "");
    }
};

struct ClosePage : Command {
    void run(const Plan&, Session& s) const override {
        s.gui->closeSettings();
        s.pageOpen = false;
    }
    void show(std::ostream& os) const override { os << "settings close"; }
};

struct Reload : Command {
    void run(const Plan&, Session& s) const override {
        s.gui->closeSettings();
        s.pageOpen = false;
        RC_ASSERT(s.sim.unload(s.id));
        std::string error;
        s.id = s.sim.load(modulePath(), &error);
        RC_ASSERT(s.id != 0);
        s.model.reload();
        s.checkVariables();
        s.frame();
    }
    void show(std::ostream& os) const override { os << "plugin reload"; }
};

// --- the property -------------------------------------------------------------------------------

RC_GTEST_PROP(PracticeRules, ModuleFollowsTheModel, ()) {
    Session session;
    Plan plan;
    rc::state::check(
        plan, session,
        rc::state::gen::execOneOfWithArgs<RunFrames, RunFrames, RunFrames, SetMode, SetMode, SetEvent, PlaceBall,
                                          PlaceBall, RemoveBall, Shoot, Shoot, Shoot, SetWhitelist, SetResetTime,
                                          SetSwitch, SetSwitch, PageClick, ClosePage, Reload>());
}

}  // namespace
