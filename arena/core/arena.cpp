// The arena: loads plugin modules as the real host does and runs them frame by frame.
//
// Index
//  - plugin boundary    every call into a plugin goes through guarded(): no exception escapes
//  - game views         ball, game event and camera over the World; one GameApi view per plugin;
//                       each notes its calls in the host-call log while that is on
//  - Record             one loaded module: module handle, the shared copy, drawables
//  - loading            file checks (module_file_check.h), record checks, getPlugin, handles, onLoad,
//                       GUI registration
//  - unloading          teardown in the order that keeps module code alive as long as it is needed
//  - frame              clock, world, timeouts, GUI frame, world paint, drawables, GUI slots
//
// Traps:
//  - Everything a plugin handed the arena (drawables, timeouts, binding cells, the shared plugin
//    object) may run module code when destroyed. All of it goes before the module is closed; closing is last.
//  - A module that still owns its plugin object after deleteMe would have it destroyed later from
//    unmapped code. Such a module is left loaded (and said so) rather than closed.
//  - The views a plugin holds (console, game) are never freed while the arena lives: a module's
//    static copy of its console handle may outlive the plugin object and even a failed close.
//  - BakkesModPlugin's members are defined here (plugin_base_impl.h) so that the arena has the
//    type's own typeinfo; dynamic_cast to the window interfaces then works across the boundary,
//    where type_info compares by name.
#include "arena/core/arena.h"

#include <imgui.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "arena/core/module_file_check.h"
#include "arena/platform/platform.h"
#include "host/plugin_base_impl.h"

namespace arena {

namespace {

// The steady clock follows game time while the arena runs; the machine's clock measures real time.
double wallClockSeconds() { return static_cast<double>(platform::realSteadyNs()) * 1e-9; }

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// No plugin module comes near this; a bigger file is not read into memory to be checked.
constexpr std::uintmax_t kMaxModuleBytes = std::uintmax_t{1} << 30;

// The whole module file; returns why it cannot be read, or empty.
std::string readModuleFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return "cannot read it: " + ec.message();
    if (size > kMaxModuleBytes) return "it is " + std::to_string(size) + " bytes, far more than any plugin module";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read it: " + std::string(std::strerror(errno));
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));  // it may have shrunk meanwhile
    if (in.bad()) return "cannot read it: " + std::string(std::strerror(errno));
    return {};
}

}  // namespace

struct Arena::Impl {
    // --- plugin boundary

    // Calls into plugin code never overlap; depth > 0 means one is in progress.
    int callDepth = 0;

    // Runs `f` as a call into plugin `id`. On an exception logs it and returns false, with the
    // exception's text in *why when asked.
    template <class F>
    bool guarded(PluginId id, const char* what, F&& f, std::string* why = nullptr) {
        ++callDepth;
        std::string message;
        try {
            f();
            --callDepth;
            return true;
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "an exception that is not a std::exception";
        }
        --callDepth;
        console.log(id, std::string(what) + " threw: " + message, LogEntry::Kind::Error);
        if (why) *why = message;
        return false;
    }

    // --- game views

    // Every view notes its calls in the host-call log while a test has it on.
    using K = HostCall::Kind;

    class BallView final : public host::BallApi {
    public:
        BallView(World& world, HostCallLog& log) : world_(world), log_(log) {}
        Vector location() override {
            log_.addMade([&] { return HostCall(K::GetLocation, {}, {}, "ball"); });
            return world_.ball ? world_.ball->location : Vector{};
        }
        float radius() override {
            log_.addMade([&] { return HostCall(K::GetRadius); });
            return world_.ball ? world_.ball->radius : 0.0f;
        }

    private:
        World& world_;
        HostCallLog& log_;
    };

    class ServerView final : public host::ServerApi {
    public:
        ServerView(World& world, BallView& ball, HostCallLog& log) : world_(world), ball_(ball), log_(log) {}
        Vector location() override {
            log_.addMade([&] { return HostCall(K::GetLocation, {}, {}, "server"); });
            return Vector{};
        }
        host::BallApi* ball() override {
            log_.addMade([&] { return HostCall(K::GetBall); });
            return world_.ball ? &ball_ : nullptr;
        }

    private:
        World& world_;
        BallView& ball_;
        HostCallLog& log_;
    };

    class CameraView final : public host::CameraApi {
    public:
        CameraView(World& world, HostCallLog& log) : world_(world), log_(log) {}
        Vector location() override {
            log_.addMade([&] { return HostCall(K::GetLocation, {}, {}, "camera"); });
            return world_.camera.location;
        }
        Rotator rotation() override {
            log_.addMade([&] { return HostCall(K::GetRotation); });
            return world_.camera.rotation;
        }
        float fov() override {
            log_.addMade([&] { return HostCall(K::GetFOV); });
            return world_.camera.fov;
        }

    private:
        World& world_;
        HostCallLog& log_;
    };

    struct Drawable {
        host::GameApi::Drawable call;
        bool alive = true;  // false once it threw: it is not called again
    };

    struct Record;

    // The game as one plugin sees it. Once its plugin is unloaded it accepts nothing new.
    class GameView final : public host::GameApi {
    public:
        GameView(Impl& arena, PluginId id) : arena_(arena), id_(id), self_(this) {}
        Record* record = nullptr;  // null once unloaded

        void registerDrawable(Drawable drawable) override {
            arena_.hostCalls.addMade([&] { return HostCall(K::RegisterDrawable); });
            if (record && drawable) record->drawables.push_back(Impl::Drawable{std::move(drawable), true});
        }
        void setTimeout(Timeout callback, float seconds) override {
            arena_.hostCalls.addMade([&] { return HostCall(K::SetTimeout, {seconds}); });
            if (!record || !callback) return;
            Impl& arena = arena_;
            PluginId id = id_;
            GameWrapper* self = &self_;
            arena.scheduler.schedule(
                id,
                [&arena, id, self, callback = std::move(callback)]() {
                    arena.guarded(id, "A timeout callback", [&] { callback(self); });
                },
                static_cast<double>(seconds), arena.clock.seconds());
        }
        bool isInFreeplay() override {
            arena_.hostCalls.addMade([&] { return HostCall(K::IsInFreeplay); });
            return arena_.world.mode == GameMode::Freeplay;
        }
        bool isInCustomTraining() override {
            arena_.hostCalls.addMade([&] { return HostCall(K::IsInCustomTraining); });
            return arena_.world.mode == GameMode::CustomTraining;
        }
        host::ServerApi* gameEventAsServer() override {
            arena_.hostCalls.addMade([&] { return HostCall(K::GetGameEventAsServer); });
            return arena_.world.hasGameEvent ? &arena_.serverView : nullptr;
        }
        host::CameraApi* camera() override {
            arena_.hostCalls.addMade([&] { return HostCall(K::GetCamera); });
            return &arena_.cameraView;
        }

    private:
        Impl& arena_;
        PluginId id_;
        GameWrapper self_;  // what timeout callbacks receive
    };

    // --- Record

    struct Record {
        LoadedPlugin info;
        platform::ModuleHandle handle = nullptr;
        DestroyPluginFn destroy = nullptr;
        GameView* game = nullptr;
        bool active = false;  // drawables are called
        bool inGui = false;
        std::deque<Drawable> drawables;  // a deque: a drawable may register another while called
    };

    // --- members (order matters: the GUI registers a command with the console and goes first)

    ArenaOptions options;
    SimulatedClock clock;
    Console console;
    Scheduler scheduler;
    World world;
    Gui gui;
    HostCallLog hostCalls;
    BallView ballView{world, hostCalls};
    ServerView serverView{world, ballView, hostCalls};
    CameraView cameraView{world, hostCalls};
    Projector projector;
    Canvas canvas;
    int frameNumber = 0;
    double lastDrawSeconds = 0.0;
    PluginId nextId = 1;
    std::vector<std::unique_ptr<Record>> plugins;       // load order
    std::vector<std::unique_ptr<GameView>> gameViews;   // kept for the arena's lifetime
    std::map<PluginId, std::string> names;              // every plugin's display name, also once unloaded

    static ArenaOptions checked(ArenaOptions o) {
        if (!(o.framesPerSecond > 0.0) || !std::isfinite(o.framesPerSecond)) o.framesPerSecond = 120.0;
        if (o.canvasSize.X < 1) o.canvasSize.X = 1;
        if (o.canvasSize.Y < 1) o.canvasSize.Y = 1;
        return o;
    }

    explicit Impl(const ArenaOptions& requested)
        : options(checked(requested)),
          clock(options.simulatedClock),
          console(options.configPath),
          gui(console, options.canvasSize, options.fontPath),
          projector(world.camera, options.canvasSize),
          canvas(projector, options.recordCanvas) {
        console.setTimeSource([this] { return clock.seconds(); });
        console.traceInto(&hostCalls);
        canvas.traceInto(&hostCalls);
        console.setEcho(options.echoLog);
        if (options.framesPerSecond != requested.framesPerSecond)
            console.log(kArenaOwner, "frames per second must be a positive number; using 120",
                        LogEntry::Kind::Error);
        if (options.simulatedClock && !clock.engaged())
            console.log(kArenaOwner,
                        "another arena drives the steady clock; plugins here see that arena's time",
                        LogEntry::Kind::Error);
    }

    Record* find(PluginId id) const {
        for (const auto& r : plugins)
            if (r->info.id == id) return r.get();
        return nullptr;
    }

    // --- loading

    // Checks the exported record; returns why it is refused, or empty.
    static std::string checkRecord(platform::ModuleHandle handle, const PluginInfo& info) {
        if (info.sdkBuildVersion != kPluginSdkBuildVersion)
            return "its record says SDK build " + std::to_string(info.sdkBuildVersion) +
                   "; this host takes " + std::to_string(kPluginSdkBuildVersion);
        if (info.pluginType != kPluginTypeFreeplay)
            return "its record says plugin type " + std::to_string(info.pluginType) +
                   "; this host takes " + std::to_string(kPluginTypeFreeplay);
        auto inModule = [handle](const void* p) { return platform::moduleContains(handle, p); };
        const std::pair<const char*, const char*> texts[] = {
            {"sourceFilePath", info.sourceFilePath},
            {"pluginClassName", info.pluginClassName},
            {"displayName", info.displayName},
            {"versionString", info.versionString}};
        for (const auto& [field, text] : texts) {
            if (!text) return std::string("its record's ") + field + " is null";
            if (!inModule(text)) return std::string("its record's ") + field + " points outside the module";
        }
        if (!info.createPlugin) return "its record's createPlugin is null";
        if (!info.destroyPlugin) return "its record's destroyPlugin is null";
        void* create = platform::findSymbol(handle, kPluginCreateSymbol);
        void* destroy = platform::findSymbol(handle, kPluginDestroySymbol);
        if (!create) return std::string("it does not export ") + kPluginCreateSymbol;
        if (!destroy) return std::string("it does not export ") + kPluginDestroySymbol;
        if (reinterpret_cast<void*>(info.createPlugin) != create)
            return std::string("its record's createPlugin is not its exported ") + kPluginCreateSymbol;
        if (reinterpret_cast<void*>(info.destroyPlugin) != destroy)
            return std::string("its record's destroyPlugin is not its exported ") + kPluginDestroySymbol;
        return {};
    }

    PluginId load(const std::string& path, std::string* error) {
        auto fail = [&](const std::string& why) {
            std::string message = "Cannot load " + path + ": " + why;
            console.log(kArenaOwner, message, LogEntry::Kind::Error);
            if (error) *error = message;
            return PluginId{0};
        };
        if (callDepth > 0) return fail("modules cannot be loaded from inside a plugin call");
        if (path.empty()) return fail("no module path given");
        std::error_code statError;
        const auto status = std::filesystem::status(path, statError);
        if (status.type() == std::filesystem::file_type::not_found) return fail("no such file");
        if (statError) return fail(statError.message());
        if (status.type() != std::filesystem::file_type::regular)
            return fail("not a module (not a regular file)");

        // The system loader trusts the file's headers: a cut file crashes it (SIGBUS) and a module
        // for another machine gets a misleading reason. Check the bytes first.
        std::optional<std::uint64_t> recordSize;
        {
            std::vector<std::uint8_t> file;
            if (std::string why = readModuleFile(path, file); !why.empty()) return fail(why);
            if (std::string why = checkModuleFile(file, platform::moduleTarget()); !why.empty()) return fail(why);
            recordSize = exportedObjectRoom(file, kPluginExportsSymbol);
        }

        std::string loaderError;
        platform::ModuleHandle handle = platform::openModule(path, &loaderError);
        if (!handle) return fail("not a loadable module (" + loaderError + ")");
        // Until the plugin is fully loaded, every way out closes the module again.
        struct Closer {
            platform::ModuleHandle handle;
            ~Closer() {
                if (handle) platform::closeModule(handle, nullptr);
            }
        } closer{handle};

        for (const auto& r : plugins)
            if (r->handle == handle)
                return fail("this module is already loaded as plugin " + std::to_string(r->info.id));
        const void* address = platform::findSymbol(handle, kPluginExportsSymbol);
        if (!address) return fail(std::string("it has no `") + kPluginExportsSymbol + "` record; not a plugin module");
        // The lookup may also find a library the module depends on; the record must be its own.
        if (!platform::moduleContains(handle, address))
            return fail(std::string("its `") + kPluginExportsSymbol +
                        "` record comes from another library, not from the module itself");
        // A record smaller than the host reads would be read past its end.
        if (recordSize && *recordSize < sizeof(PluginInfo))
            return fail(std::string("its `") + kPluginExportsSymbol + "` record is " + plural(*recordSize, "byte") +
                        "; this host reads a record of " + std::to_string(sizeof(PluginInfo)) + " bytes");
        if (!recordSize && !platform::moduleContains(handle, static_cast<const char*>(address) + sizeof(PluginInfo) - 1))
            return fail(std::string("its `") + kPluginExportsSymbol + "` record ends outside the module");
        PluginInfo info;
        std::memcpy(&info, address, sizeof info);
        if (std::string why = checkRecord(handle, info); !why.empty()) return fail(why);
        platform::attachSteadyClock(handle);

        const PluginId id = nextId++;
        std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>* slot = nullptr;
        std::string why;
        if (!guarded(id, "getPlugin", [&] { slot = info.createPlugin(); }, &why))
            return fail("getPlugin threw: " + why);
        if (!slot || !*slot) {
            if (slot) guarded(id, "deleteMe", [&] { info.destroyPlugin(); });
            return fail(slot ? "getPlugin returned an empty plugin pointer" : "getPlugin returned null");
        }

        auto record = std::make_unique<Record>();
        Record& r = *record;
        r.info.id = id;
        r.info.path = path;
        r.info.className = info.pluginClassName;
        r.info.displayName = info.displayName;
        r.info.version = info.versionString;
        r.info.plugin = *slot;
        names[id] = r.info.displayName;
        r.handle = handle;
        r.destroy = info.destroyPlugin;
        gameViews.push_back(std::make_unique<GameView>(*this, id));
        r.game = gameViews.back().get();
        r.game->record = &r;
        r.info.plugin->cvarManager = std::make_shared<CVarManagerWrapper>(console.attach(id));
        r.info.plugin->gameWrapper = std::make_shared<GameWrapper>(r.game);
        plugins.push_back(std::move(record));
        closer.handle = nullptr;  // the record owns it now; teardown closes it

        if (!guarded(id, "onLoad", [&] { r.info.plugin->onLoad(); }, &why)) {
            teardown(r, false);
            console.removeVariables(id);
            plugins.pop_back();
            return fail("onLoad threw: " + why + "; the module was unloaded again");
        }
        r.active = true;

        BakkesMod::Plugin::BakkesModPlugin* object = r.info.plugin.get();
        r.info.settings = dynamic_cast<BakkesMod::Plugin::PluginSettingsWindow*>(object);
        r.info.window = dynamic_cast<BakkesMod::Plugin::PluginWindow*>(object);
        gui.addPlugin(id, r.info.settings, r.info.window);
        r.inGui = true;

        console.log(kArenaOwner,
                    "Loaded " + r.info.displayName + " (" + r.info.className + " " + r.info.version +
                        ") from " + path + " as plugin " + std::to_string(id) + ": " +
                        plural(r.drawables.size(), "drawable") +
                        (r.info.settings ? ", settings page" : "") + (r.info.window ? ", window" : ""),
                    LogEntry::Kind::Log);
        return id;
    }

    // --- unloading

    // Stops calling the plugin, lets it know, drops what it handed us, releases the object and
    // closes the module. `unloading` is false when onLoad failed: onUnload is not called then.
    void teardown(Record& r, bool unloading) {
        const PluginId id = r.info.id;
        r.active = false;
        if (r.inGui) gui.removePlugin(id);
        r.inGui = false;
        scheduler.dropOwner(id);
        if (unloading) guarded(id, "onUnload", [&] { r.info.plugin->onUnload(); });

        // What the plugin handed us holds module code: drop it while the module is still mapped.
        r.game->record = nullptr;
        r.drawables.clear();
        scheduler.dropOwner(id);
        console.detach(id);

        guarded(id, "deleteMe", [&] { r.destroy(); });
        const bool lastOwner = r.info.plugin.use_count() == 1;
        r.info.settings = nullptr;
        r.info.window = nullptr;
        r.info.plugin.reset();  // the object goes here if the module let go of it
        if (lastOwner) {
            if (std::string why; !platform::closeModule(r.handle, &why))
                console.log(id, "closing the module failed: " + why, LogEntry::Kind::Error);
        } else {
            console.log(id,
                        "the module still holds its plugin object after deleteMe; it stays loaded so "
                        "that the object is not destroyed from unmapped code",
                        LogEntry::Kind::Error);
        }
        r.handle = nullptr;
    }

    bool unload(PluginId id) {
        Record* r = find(id);
        if (!r) {
            console.log(kArenaOwner, "No plugin " + std::to_string(id) + " is loaded",
                        LogEntry::Kind::Error);
            return false;
        }
        if (callDepth > 0) {
            console.log(kArenaOwner, "Plugin " + std::to_string(id) + " cannot be unloaded from inside a plugin call",
                        LogEntry::Kind::Error);
            return false;
        }
        const std::string name = r->info.displayName;
        teardown(*r, true);
        std::erase_if(plugins, [r](const auto& p) { return p.get() == r; });
        console.log(kArenaOwner, "Unloaded " + name + " (plugin " + std::to_string(id) + ")",
                    LogEntry::Kind::Log);
        return true;
    }

    // --- frame

    void frame(double dt, bool render, const std::function<void(ImDrawList&, const Projector&)>& paintWorld) {
        clock.advance(dt);
        world.step(dt);
        scheduler.run(clock.seconds());
        gui.beginFrame(dt);

        projector = Projector(world.camera, options.canvasSize);
        CanvasTarget target;
        if (render) {
            ImGui::SetCurrentContext(gui.context());
            ImDrawList* background = ImGui::GetBackgroundDrawList();
            if (paintWorld) paintWorld(*background, projector);
            target = CanvasTarget{background, gui.canvasFont(), gui.canvasFontSize()};
        }
        canvas.clear();
        const double drawStart = wallClockSeconds();
        callDrawables([&]() -> host::CanvasApi& {
            canvas.begin(target);
            return canvas;
        });
        lastDrawSeconds = wallClockSeconds() - drawStart;
        gui.endFrame();
        ++frameNumber;
    }

    // Calls every live drawable of every active plugin, each with the canvas `canvasFor` hands out
    // for it. A drawable that throws is not called again.
    template <class CanvasFor>
    void callDrawables(CanvasFor&& canvasFor) {
        for (std::size_t p = 0; p < plugins.size(); ++p) {
            Record& r = *plugins[p];
            if (!r.active) continue;
            for (std::size_t i = 0; i < r.drawables.size(); ++i) {
                Drawable& d = r.drawables[i];
                if (!d.alive) continue;
                host::CanvasApi& c = canvasFor();
                if (!guarded(r.info.id, "A drawable", [&] { d.call(CanvasWrapper(&c)); })) {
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

PluginId Arena::load(const std::string& path, std::string* error) { return impl_->load(path, error); }

bool Arena::unload(PluginId id) { return impl_->unload(id); }

const LoadedPlugin* Arena::plugin(PluginId id) const {
    const Impl::Record* r = impl_->find(id);
    return r ? &r->info : nullptr;
}

std::string Arena::pluginName(PluginId id) const {
    const auto it = impl_->names.find(id);
    return it == impl_->names.end() ? std::string() : it->second;
}

std::vector<const LoadedPlugin*> Arena::plugins() const {
    std::vector<const LoadedPlugin*> out;
    out.reserve(impl_->plugins.size());
    for (const auto& r : impl_->plugins) out.push_back(&r->info);
    return out;
}

void Arena::frame(bool render) { impl_->frame(1.0 / impl_->options.framesPerSecond, render, paintWorld); }

void Arena::frame(double seconds, bool render) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) seconds = 1.0 / impl_->options.framesPerSecond;
    impl_->frame(seconds, render, paintWorld);
}

void Arena::drawPlugins(host::CanvasApi& canvas) {
    impl_->callDrawables([&canvas]() -> host::CanvasApi& { return canvas; });
}

HostCallLog& Arena::hostCalls() { return impl_->hostCalls; }

void Arena::frames(int count) {
    for (int i = 0; i < count; ++i) frame(false);
}

double Arena::time() const { return impl_->clock.seconds(); }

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

const ArenaOptions& Arena::options() const { return impl_->options; }

}  // namespace arena
