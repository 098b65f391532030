// The arena: a host of our own that loads plugin modules exactly as the real host does and runs
// them in a simulated practice session.
//
// Index
//  - LoadedPlugin   what the arena knows about one loaded module
//  - Arena          composes console, scheduler, world, canvas and GUI; loads, unloads, runs frames
//
// A frame: advance the simulated clock, step the world, run due timeouts, start the GUI frame,
// paint the world (when rendering), call every drawable with the frame's canvas, finish the GUI
// frame. The arena never includes plugin headers: it sees a module only through its exported record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arena/base/clock.h"
#include "arena/base/host_calls.h"
#include "arena/base/scheduler.h"
#include "arena/console/console.h"
#include "arena/gui/gui.h"
#include "arena/world/canvas.h"
#include "arena/world/world.h"
#include "host/plugin.h"

namespace arena {

struct LoadedPlugin {
    PluginId id = 0;
    std::string path;
    std::string className;
    std::string displayName;
    std::string version;
    std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> plugin;   // the arena's shared copy
    BakkesMod::Plugin::PluginSettingsWindow* settings = nullptr;  // null if not implemented
    BakkesMod::Plugin::PluginWindow* window = nullptr;
};

struct ArenaOptions {
    Vector2 canvasSize{1920, 1080};
    double framesPerSecond = 120.0;  // plugin frames per second of game time
    std::string configPath;          // empty: settings are not kept
    bool simulatedClock = true;      // the process's steady clock follows game time
    bool recordCanvas = true;        // keep the last frame's canvas calls
    std::string fontPath = ARENA_DEFAULT_FONT;
    bool echoLog = false;  // print log lines to stdout
    // The random device modules read (random_device.h): a seed makes it the host's sequence; none
    // leaves the system's. With seedRequired, a module whose random numbers the host cannot serve
    // is refused instead of loaded with the system's numbers.
    std::optional<std::uint32_t> randomSeed;
    bool seedRequired = false;
};

class Arena {
public:
    explicit Arena(ArenaOptions options = {});
    ~Arena();  // unloads every plugin, newest first
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Loads a module. On failure returns 0 with the reason in *error and leaves nothing loaded.
    // `shownAs` names the module in messages when `path` is a copy of the file the user named.
    PluginId load(const std::string& path, std::string* error = nullptr, const std::string& shownAs = {});
    // Stops calling the plugin, onUnload, drops everything it handed the arena (drawables, pending
    // timeouts, bindings, GUI registrations; variables and values stay), deleteMe, dlclose.
    bool unload(PluginId id);
    const LoadedPlugin* plugin(PluginId id) const;
    // The display name plugin `id` was loaded under, also once it is unloaded; "" for an id that
    // never belonged to a plugin.
    std::string pluginName(PluginId id) const;
    std::vector<const LoadedPlugin*> plugins() const;

    // True while a call into a plugin is in progress (load and unload refuse then).
    bool insidePluginCall() const;
    // Runs `work` once no plugin call is in progress: at once outside one, else right after the
    // frame, load or unload during which the plugin asked for it (in the order asked).
    void afterPluginCalls(std::function<void()> work);

    // Runs one frame of 1 / framesPerSecond game seconds; `render` also paints into the GUI's draw
    // lists so that a renderer can turn the frame into a picture.
    void frame(bool render = false);
    // The same with a frame of `seconds` game seconds (a live session's measured frame time); the
    // world still steps its physics in fixed steps.
    void frame(double seconds, bool render);
    void frames(int count);
    // Calls every plugin's drawables once with `canvas`, and nothing else: no clock, world, timeout
    // or GUI step. For tests and benchmarks that look at the plugins' drawing alone, on a canvas of
    // their own (the frame's canvas is reset by frame()).
    void drawPlugins(host::CanvasApi& canvas);
    // What the plugins ask of the host while the log is on (game views, canvases made by the arena
    // or given traceInto, console).
    HostCallLog& hostCalls();
    double time() const;  // simulated seconds since the arena started
    // The seed the modules' random device follows; none when it is the system's.
    std::optional<std::uint32_t> randomSeed() const;
    std::uint64_t randomReads() const;  // numbers the modules read from the seeded device
    // Why the same seed may give the modules other numbers on another run, or empty when it holds:
    // a module loaded whose random device the host could not serve, or reads from more than one
    // thread.
    std::string randomNotRepeatable() const;
    int frameNumber() const;
    // Wall-clock seconds the plugins' drawables took in the last frame.
    double lastDrawSeconds() const;

    // The last frame's canvas calls (when recordCanvas is on) and projection.
    const std::vector<CanvasCall>& canvasCalls() const;
    const Projector& projector() const;

    // Called in a rendering frame before the drawables, to draw the world into the background.
    std::function<void(ImDrawList&, const Projector&)> paintWorld;

    Console& console();
    const Console& console() const;
    Scheduler& scheduler();
    World& world();
    const World& world() const;
    Gui& gui();
    const Gui& gui() const;
    const ArenaOptions& options() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arena
