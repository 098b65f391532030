// Trevanto, "Shooting by Quon": loading the plugin into the host.
//
// Index
//  - module-wide values  pluginInstance, globalCvarManager
//  - console variables   the twelve settings, in registration order
//  - onLoad              log, shared cells, variables and bindings, the drawable
//
// The module boundary (exported record, getPlugin, deleteMe) is Trevanto/module.cpp.
#include "Trevanto/Trevanto.h"

#include <string>

// --- module-wide values -----------------------------------------------------------------------
// Both in this one file, because only within one file is the order of static destruction fixed:
// it runs in reverse, so at unload globalCvarManager is released first, then pluginInstance (which
// destroys the object if nobody else holds it). They sit here rather than beside getPlugin so that
// everything that refers to them is in the plugin's code library that tests link as well.
std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> pluginInstance;
std::shared_ptr<CVarManagerWrapper> globalCvarManager;

// --- console variables ------------------------------------------------------------------------
namespace {

// Every registration passes the same six trailing arguments.
CVarWrapper Register(CVarManagerWrapper& console, const std::string& name, const std::string& defaultValue,
                     const std::string& description) {
    return console.registerCvar(name, defaultValue, description, true, false, 0.0f, false, 0.0f, true);
}

}  // namespace

// --- onLoad -----------------------------------------------------------------------------------
void Trevanto::onLoad() {
    globalCvarManager = cvarManager;
    // Logged before any variable exists.
    cvarManager->log("Plugin loaded!");

    // Fresh cells; each binding below overwrites its cell with the variable's value at once, so
    // these contents only show between here and the binding (goal_reset_time's default is 4000).
    shootingEnabled = std::make_shared<bool>(false);
    showBallToNetLine = std::make_shared<bool>(false);
    showDotOnBall = std::make_shared<bool>(false);
    showScoreboard = std::make_shared<bool>(true);
    showScoreboardBackground = std::make_shared<bool>(false);
    goalResetTimeMs = std::make_shared<int>(400);

    CVarManagerWrapper& console = *cvarManager;
    Register(console, "shooting_enabled", "1", "Enable shooting practice").bindTo(shootingEnabled);
    Register(console, "show_scoreboard", "1", "Show Scoreboard").bindTo(showScoreboard);
    Register(console, "scoreboard_color", "#000000CC", "color of overlay");
    Register(console, "scoreboard_text_color", "#FFFFFF", "color of overlay text");
    // Bound like the other switches, so that a saved value applies at load and a change made on
    // the console shows at once; the settings panel writes the variable on every toggle.
    Register(console, "scoreboard_show_background", "0", "Show background of overlay").bindTo(showScoreboardBackground);
    Register(console, "goal_reset_time", "4000", "Time it takes for goal to reset after scoring (in milliseconds)")
        .bindTo(goalResetTimeMs);
    Register(console, "show_ball_to_net_line", "0", "Show Ball to Net Line").bindTo(showBallToNetLine);
    Register(console, "show_dot_on_ball", "0", "Show Dot on Ball").bindTo(showDotOnBall);
    for (int n = 1; n <= 4; ++n) {
        const std::string number = std::to_string(n);
        Register(console, "whitelist_quadrant_" + number, "true", "Whitelist Quadrant " + number);
    }

    // The drawable holds only the object's address: the host stops calling it before the object
    // goes.
    gameWrapper->RegisterDrawable([this](CanvasWrapper canvas) { OnDrawFrame(canvas); });
}
