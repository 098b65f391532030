// The arena: composition, loading, unloading and the frame.
//
// Index
//  - members    the pieces (options, clock, random device, console, boundary, scheduler, world, GUI, host-call
//               record, game views, projector, canvas) and the loaded plugins
//  - loading    the module opened and checked (module_loader.h), getPlugin, handles, onLoad, GUI
//               registration
//  - unloading  refusals, then the teardown (plugin_record.h)
//  - frame      clock, world, timeouts, GUI frame, world paint, drawables, GUI slots
//  - Arena      the public face over Impl
//
// Every call into a plugin goes through the boundary (plugin_boundary.h); the views plugins read
// are in game_views.h.
//
// Traps:
//  - BakkesModPlugin's members are defined here (plugin_base_impl.h) so that the arena has the
//    type's own typeinfo; dynamic_cast to the window interfaces then works across the boundary,
//    where type_info compares by name.
#include "arena/core/arena.h"

#include <imgui.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "arena/base/clock.h"
#include "arena/base/module_allocator.h"
#include "arena/base/plugin_boundary.h"
#include "arena/base/random_device.h"
#include "arena/base/text.h"
#include "arena/core/game_views.h"
#include "arena/core/module_loader.h"
#include "arena/core/plugin_record.h"
#include "arena/platform/platform.h"
#include "host/plugin_base_impl.h"

namespace arena {

// Opens plugin modules, hands each plugin object its console and game handles, calls its hooks and
// drives frames for it. A load turns an opened module into a PluginRecord, which enters `plugins`
// before onLoad runs and becomes active only if onLoad returns. A frame moves clock, world and
// timeouts forward before it calls the active records' drawables. load and unload refuse during a
// plugin call, so a drawable cannot change `plugins` under the loop that calls it; deferred work
// runs after that loop. The Arena methods further down forward to this object or look something up
// in it.
struct Arena::Impl {
    // --- members (order matters: the GUI registers a command with the console and goes first)

    ArenaOptions options;
    // Members are built in the order they are declared, whatever the initializer list says.
    // `options` must stay above the clock, the random device and the console, which are built from
    // its checked values.
    SimulatedClock clock;
    SeededRandomDevice random;
    Console console;
    PluginBoundary boundary{console.errorLog()};
    Scheduler scheduler;
    World world;
    Gui gui{console, options.canvasSize, options.fontPath, &boundary};
    HostCallLog hostCalls;
    // Takes references to the world, call log, scheduler, boundary and clock, so all five must be
    // declared above it.
    GameViews gameViews{world, hostCalls, scheduler, boundary, clock};
    Projector projector;
    Canvas canvas;
    int frameNumber = 0;
    double lastDrawSeconds = 0.0;
    bool saidStringCut = false;  // the canvas cut a long string: said once per arena
    PluginId nextId = 1;
    // Each record has its own heap allocation, so a PluginRecord reference or a LoadedPlugin
    // pointer stays valid when the vector grows, until that plugin itself is removed.
    std::vector<std::unique_ptr<PluginRecord>> plugins;  // load order
    std::map<PluginId, std::string> names;               // every plugin's display name, also once unloaded
    std::string unseededModule;  // the first module loaded whose random device does not follow the seed

    // The test is written as !(x > 0) because every comparison with NaN is false: NaN, zero and
    // negative rates all fail it, and isfinite catches infinity. Canvas sides are corrected one by
    // one, so -5 x 1080 becomes 1 x 1080.
    static ArenaOptions checked(ArenaOptions o) {
        if (!(o.framesPerSecond > 0.0) || !std::isfinite(o.framesPerSecond)) o.framesPerSecond = 120.0;
        if (o.canvasSize.X < 1) o.canvasSize.X = 1;
        if (o.canvasSize.Y < 1) o.canvasSize.Y = 1;
        return o;
    }

    explicit Impl(const ArenaOptions& requested)
        : options(checked(requested)),
          clock(options.simulatedClock),
          random(options.randomSeed),
          console(options.configPath),
          projector(world.camera, options.canvasSize),
          canvas(projector, options.recordCanvas) {
        // Capturing `this` works because Impl sits behind Arena's unique_ptr and Arena can be
        // neither copied nor moved, so its address never changes.
        console.setTimeSource([this] { return clock.seconds(); });
        console.traceInto(&hostCalls);
        canvas.traceInto(&hostCalls);
        console.setEcho(options.echoLog);
        // Compares what was asked for with the checked copy: a request of 0 differs from 120, and
        // so does NaN, which is unequal to everything. A corrected canvas size is not reported.
        if (options.framesPerSecond != requested.framesPerSecond)
            console.log(kArenaOwner, "frames per second must be a positive number; using 120", LogEntry::Kind::Error);
        if (options.simulatedClock && !clock.engaged())
            console.log(kArenaOwner, "another arena drives the steady clock; plugins here see that arena's time",
                        LogEntry::Kind::Error);
        // Tests whether a seed is present, not its value, so a seed of 0 counts as one.
        if (options.randomSeed && !random.engaged())
            console.log(kArenaOwner,
                        "another arena serves the random device; plugins here do not follow this arena's seed",
                        LogEntry::Kind::Error);
    }

    // Also finds a plugin whose onLoad is still running. Ids start at 1, so 0 gives null.
    PluginRecord* find(PluginId id) const {
        for (const auto& r : plugins)
            if (r->info.id == id) return r.get();
        return nullptr;
    }

    // --- loading

    PluginId load(const std::string& path, std::string* error, const std::string& shownAs) {
        // Logs the reason, copies it to *error if the caller gave one, and returns 0, so that each
        // refusal can be a single return statement. A successful load leaves *error untouched.
        auto fail = [&](const std::string& why) {
            std::string message = "Cannot load " +
                                  (shownAs.empty() ? path : shownAs + " (loaded from its copy " + path + ")") + ": " +
                                  why;
            console.log(kArenaOwner, message, LogEntry::Kind::Error);
            if (error) *error = message;
            return PluginId{0};
        };
        if (boundary.insidePluginCall()) return fail("modules cannot be loaded from inside a plugin call");

        // Declared before the refusals below so that the module is closed after each is told.
        OpenedModule module;
        // The system loader can return the same handle when a module is opened twice. This tells
        // openPluginModule which plugin already holds a handle, with 0 for none.
        const LoadedAs loadedAs = [this](platform::ModuleHandle handle) {
            for (const auto& r : plugins)
                if (r->handle == handle) return r->info.id;
            return PluginId{0};
        };
        if (std::string why = openPluginModule(path, loadedAs, module); !why.empty()) return fail(why);
        // Done before getPlugin, so that the plugin's constructor already runs with the host's
        // clock attached.
        platform::attachSteadyClock(module.handle);
        if (random.engaged()) {
            random.startLoad();
            // A reason already found while opening the module skips the attach. Otherwise a failed
            // attach may write its own reason into `why`, and the general sentence is used only if
            // it left `why` empty. An empty `why` afterwards means the module follows the seed.
            std::string why = module.ownRandomDevice;
            if (why.empty() && !platform::attachRandomDevice(module.handle, &why) && why.empty())
                why = "the host cannot serve its random device";
            if (!why.empty()) {
                if (options.seedRequired)
                    return fail("its random numbers cannot follow the seed " + std::to_string(*options.randomSeed) +
                                ": " + why);
                // Keeps the first such module only, and unloading does not clear it: numbers it
                // has already drawn stay unrepeatable.
                if (unseededModule.empty()) unseededModule = shownAs.empty() ? path : shownAs;
                console.log(kArenaOwner, (shownAs.empty() ? path : shownAs) + " does not follow the seed: " + why,
                            LogEntry::Kind::Log);
            }
        }
        const PluginInfo& info = module.info;

        // The id is used up even if a later step fails, so no two modules share one: if plugin 3
        // throws in getPlugin, the next module that gets this far is 4.
        const PluginId id = nextId++;
        boundary.name(id, info.displayName ? info.displayName : "");
        nameModuleAllocatorOwner(module.handle, id, pluginInWords(id, info.displayName ? info.displayName : ""));
        std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>* slot = nullptr;
        std::string why;
        if (!boundary.guarded(
                id, "getPlugin", [&] { slot = info.createPlugin(); }, &why))
            return fail("getPlugin threw: " + why);
        // With a null slot there is nothing to destroy. With a slot holding an empty pointer, the
        // module did create something, so its own deleteMe gets to release it before the module is
        // closed.
        if (!slot || !*slot) {
            if (slot) boundary.guarded(id, "deleteMe", [&] { info.destroyPlugin(); });
            return fail(slot ? "getPlugin returned an empty plugin pointer" : "getPlugin returned null");
        }

        auto record = std::make_unique<PluginRecord>();
        // Refers to the record itself, not to the unique_ptr, so it stays valid after the move
        // into `plugins`.
        PluginRecord& r = *record;
        r.info.id = id;
        r.info.path = path;
        r.info.className = info.pluginClassName;
        r.info.displayName = info.displayName;
        r.info.version = info.versionString;
        r.info.plugin = *slot;
        names[id] = r.info.displayName;
        r.handle = module.handle;
        r.destroy = info.destroyPlugin;
        r.game = &gameViews.make(id);
        // Must be set before onLoad: a GameView with null `drawables` accepts neither drawables
        // nor timeouts.
        r.game->drawables = &r.drawables;
        r.info.plugin->cvarManager = std::make_shared<CVarManagerWrapper>(console.attach(id));
        r.info.plugin->gameWrapper = std::make_shared<GameWrapper>(r.game);
        plugins.push_back(std::move(record));
        module.handle = nullptr;  // the record owns it now; teardown closes it

        // A failed onLoad also removes the variables the plugin created, which a normal unload
        // keeps. pop_back takes the right record because no other load can run inside onLoad, so
        // this one is still last.
        if (!boundary.guarded(
                id, "onLoad", [&] { r.info.plugin->onLoad(); }, &why)) {
            teardown(r, false);
            console.removeVariables(id);
            plugins.pop_back();
            return fail("onLoad threw: " + why + "; the module was unloaded again");
        }
        // Until this is set, callDrawables skips the record, even if onLoad has already registered
        // drawables.
        r.active = true;

        // Each cast gives null when the plugin does not implement that interface. The results own
        // nothing and are valid only while `info.plugin` keeps the object alive.
        BakkesMod::Plugin::BakkesModPlugin* object = r.info.plugin.get();
        r.info.settings = dynamic_cast<BakkesMod::Plugin::PluginSettingsWindow*>(object);
        r.info.window = dynamic_cast<BakkesMod::Plugin::PluginWindow*>(object);
        gui.addPlugin(id, r.info.settings, r.info.window);
        r.inGui = true;

        console.log(kArenaOwner,
                    "Loaded " + r.info.displayName + " (" + r.info.className + " " + r.info.version + ") from " + path +
                        " as plugin " + std::to_string(id) + ": " + plural(r.drawables.size(), "drawable") +
                        (r.info.settings ? ", settings page" : "") + (r.info.window ? ", window" : ""),
                    LogEntry::Kind::Log);
        // Last step, because deferred work may itself load or unload, even this very plugin. `r`
        // must not be used after it; the returned id is a local copy.
        boundary.runDeferred();
        return id;
    }

    // --- unloading

    // See tearDownPlugin (plugin_record.h): `unloading` is false when onLoad failed.
    void teardown(PluginRecord& r, bool unloading) { tearDownPlugin(r, unloading, boundary, console, scheduler, gui); }

    bool unload(PluginId id) {
        PluginRecord* r = find(id);
        if (!r) {
            console.log(kArenaOwner, "No plugin " + std::to_string(id) + " is loaded", LogEntry::Kind::Error);
            return false;
        }
        if (boundary.insidePluginCall()) {
            console.log(kArenaOwner, "Plugin " + std::to_string(id) + " cannot be unloaded from inside a plugin call",
                        LogEntry::Kind::Error);
            return false;
        }
        // Copied because the record, and the name in it, are gone by the time the final message is
        // written.
        const std::string name = r->info.displayName;
        teardown(*r, true);
        std::erase_if(plugins, [r](const auto& p) { return p.get() == r; });
        console.log(kArenaOwner, "Unloaded " + name + " (plugin " + std::to_string(id) + ")", LogEntry::Kind::Log);
        boundary.runDeferred();
        return true;
    }

    // --- frame

    void frame(double dt, bool render, const std::function<void(ImDrawList&, const Projector&)>& paintWorld) {
        // The clock moves first so that the scheduler compares timeouts with this frame's time. At
        // 120 frames per second, a timeout due 0.005 s after the last frame runs now, as dt is
        // about 0.0083 s.
        clock.advance(dt);
        world.step(dt);
        scheduler.run(clock.seconds());
        gui.beginFrame(dt);

        // Rebuilt after the world step and the timeouts, so the world painter and the drawables
        // share a projection from the camera as it now stands.
        projector = Projector(world.camera, options.canvasSize);
        // Stays empty in a frame that is not rendered. The drawables are called all the same, so
        // plugin code runs in every frame.
        CanvasTarget target;
        if (render) {
            // ImGui keeps one current context for its calls, so this arena's must be selected
            // before its draw list is fetched. The world is painted first because later entries in
            // a draw list cover earlier ones.
            ImGui::SetCurrentContext(gui.context());
            ImDrawList* background = ImGui::GetBackgroundDrawList();
            if (paintWorld) paintWorld(*background, projector);
            target = CanvasTarget{background, gui.canvasFont(), gui.canvasFontSize()};
        }
        // Cleared once per frame, while begin runs again before each drawable with its owner's id.
        canvas.clear();
        const double drawStart = wallSeconds();
        callDrawables([&](PluginId by) -> host::CanvasApi& {
            canvas.begin(target, by);
            return canvas;
        });
        lastDrawSeconds = wallSeconds() - drawStart;
        if (const std::size_t cut = canvas.takeCutString(); cut && !saidStringCut) {
            saidStringCut = true;
            console.log(kArenaOwner,
                        "the canvas drew only the first " + std::to_string(Canvas::kMaxDrawnStringBytes) +
                            " bytes of a string of " + std::to_string(cut) +
                            " bytes; longer strings are cut the same way, said once",
                        LogEntry::Kind::Log);
        }
        gui.endFrame();
        // Counted at the end: code running inside the first frame sees 0, and deferred work just
        // below sees 1.
        ++frameNumber;
        boundary.runDeferred();
    }

    // Calls every live drawable of every active plugin, each with the canvas `canvasFor` hands out
    // for it. A drawable that throws is not called again.
    template <class CanvasFor>
    void callDrawables(CanvasFor&& canvasFor) {
        for (std::size_t p = 0; p < plugins.size(); ++p) {
            PluginRecord& r = *plugins[p];
            if (!r.active) continue;
            // The size is read again on each turn, so a drawable appended during the loop is
            // called in the same pass. Indexes are needed because appending to a deque invalidates
            // its iterators, while references such as `d` stay valid.
            for (std::size_t i = 0; i < r.drawables.size(); ++i) {
                PluginDrawable& d = r.drawables[i];
                if (!d.alive) continue;
                host::CanvasApi& c = canvasFor(r.info.id);
                if (!boundary.guarded(r.info.id, "A drawable", [&] { d.call(CanvasWrapper(&c)); })) {
                    // Only marked, not erased, so the indexes of the others hold. The plugin's
                    // remaining drawables still run.
                    d.alive = false;
                    console.log(r.info.id, "That drawable is no longer called", LogEntry::Kind::Error);
                }
            }
        }
    }
};

// --- Arena ------------------------------------------------------------------------------------

Arena::Arena(ArenaOptions options) : impl_(std::make_unique<Impl>(options)) {}

Arena::~Arena() {
    while (!impl_->plugins.empty()) {
        impl_->teardown(*impl_->plugins.back(), true);
        impl_->plugins.pop_back();
    }
}

PluginId Arena::load(const std::string& path, std::string* error, const std::string& shownAs) {
    return impl_->load(path, error, shownAs);
}

bool Arena::unload(PluginId id) { return impl_->unload(id); }

// The pointer is valid until that plugin is unloaded; loading others does not move it.
const LoadedPlugin* Arena::plugin(PluginId id) const {
    const PluginRecord* r = impl_->find(id);
    return r ? &r->info : nullptr;
}

std::string Arena::pluginName(PluginId id) const {
    const auto it = impl_->names.find(id);
    return it == impl_->names.end() ? std::string() : it->second;
}

// A snapshot in load order. The list does not follow later loads, and an entry dangles once its
// plugin is unloaded.
std::vector<const LoadedPlugin*> Arena::plugins() const {
    std::vector<const LoadedPlugin*> out;
    out.reserve(impl_->plugins.size());
    for (const auto& r : impl_->plugins) out.push_back(&r->info);
    return out;
}

bool Arena::insidePluginCall() const { return impl_->boundary.insidePluginCall(); }

void Arena::afterPluginCalls(std::function<void()> work) { impl_->boundary.defer(std::move(work)); }

void Arena::frame(bool render) { impl_->frame(1.0 / impl_->options.framesPerSecond, render, paintWorld); }

void Arena::frame(double seconds, bool render) {
    // Zero, negative, NaN and infinite times fall back to the normal frame length instead of
    // skipping the frame, so at 120 frames per second a measured 0 advances the game by 1/120 s.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) seconds = 1.0 / impl_->options.framesPerSecond;
    impl_->frame(seconds, render, paintWorld);
}

// All plugins share the caller's canvas, which gets no begin between drawables. One that throws
// here is also dropped from later frames.
void Arena::drawPlugins(host::CanvasApi& canvas) {
    impl_->callDrawables([&canvas](PluginId) -> host::CanvasApi& { return canvas; });
}

HostCallLog& Arena::hostCalls() { return impl_->hostCalls; }

// Never renders, so paintWorld is not called. A count of zero or less does nothing.
void Arena::frames(int count) {
    for (int i = 0; i < count; ++i) frame(false);
}

double Arena::time() const { return impl_->clock.seconds(); }

std::optional<std::uint32_t> Arena::randomSeed() const {
    return impl_->random.engaged() ? impl_->random.seed() : std::nullopt;
}

std::uint64_t Arena::randomReads() const { return impl_->random.reads(); }

// An empty result also covers an arena with no engaged seed, so ask randomSeed() first to tell the
// two apart. An unseeded module is reported ahead of reads from several threads.
std::string Arena::randomNotRepeatable() const {
    if (!impl_->random.engaged()) return {};
    if (!impl_->unseededModule.empty()) return impl_->unseededModule + " does not follow the seed";
    if (impl_->random.readFromSeveralThreads())
        return "the random device was read from more than one thread, so which read got which number "
               "depends on timing";
    return {};
}

int Arena::frameNumber() const { return impl_->frameNumber; }
double Arena::lastDrawSeconds() const { return impl_->lastDrawSeconds; }

const std::vector<CanvasCall>& Arena::canvasCalls() const { return impl_->canvas.calls(); }

const Projector& Arena::projector() const { return impl_->projector; }

Console& Arena::console() { return impl_->console; }
const Console& Arena::console() const { return impl_->console; }

Scheduler& Arena::scheduler() { return impl_->scheduler; }

World& Arena::world() { return impl_->world; }
const World& Arena::world() const { return impl_->world; }

Gui& Arena::gui() { return impl_->gui; }
const Gui& Arena::gui() const { return impl_->gui; }

// Holds the corrected values: an arena asked for 0 frames per second reports 120.
const ArenaOptions& Arena::options() const { return impl_->options; }

}  // namespace arena
