// The modules of a live session: loading from private copies, unloading, reloading, watching files.
//
// Index
//  - ReloadableModule    one module file the session runs: where it comes from, which copy is loaded
//  - HotReload           load / unload / reload by name; the console command "plugin"; watching files
//
// A module is never loaded from the file a build writes: each load copies the file into the
// session's own folder first and loads the copy, so that a rebuild cannot write into a mapped
// library (and a linker that rewrites the file in place cannot crash the session). The copy goes
// when the module is unloaded.
//
// Reloading unloads the module (console variables and their values stay with the console) and loads
// the file again; the plugin finds its variables registered and their values kept. A load that fails
// leaves the session running without that module, with the reason in the console; the file stays
// known, so the next reload or the next change of a watched file tries again.
//
// Watching: a watched file that changed (size, modification time, or its identity: another file
// renamed into its place, or contents rewritten, which changes the file's change time even when
// the modification time is set back) and then stayed unchanged for a short settling time is
// reloaded. The settling time lets a build finish writing.
//
// The copy folder's name holds the id of the process that made it ("arena-play-PID-XXXXXX"); a
// session that starts removes the copy folders of sessions whose process is gone (a crash leaves
// them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arena/core/arena.h"
#include "arena/platform/platform.h"

namespace arena {

struct ReloadableModule {
    std::string source;     // the file as the user named it
    std::string copy;       // the private copy that is loaded ("" when not loaded)
    PluginId id = 0;        // 0 when not loaded
    std::string name;       // the plugin's class name once it has loaded
    int loads = 0;          // successful loads so far
    int failures = 0;       // failed loads so far
    std::string lastError;  // why the last load failed ("" once one succeeds)
    // What the file looked like when it was last loaded or tried; watching compares against it.
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::int64_t modified = 0;  // file clock ticks
        platform::FileIdentity identity;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp;
    Stamp seen;              // the last stamp observed while watching
    double seenSince = 0.0;  // when `seen` was first observed
};

class HotReload {
public:
    // Registers the console command "plugin" ("plugin load PATH", "plugin unload NAME",
    // "plugin reload NAME", "plugin list"). Private copies go into a new folder under the system's
    // temporary folder, removed with everything in it when this object goes.
    explicit HotReload(Arena& arena);
    ~HotReload();  // unloads every module it loaded
    HotReload(const HotReload&) = delete;
    HotReload& operator=(const HotReload&) = delete;

    // Asked for from inside a plugin call (a plugin's own command), load, unload and reload are done
    // once that call has returned, and return true at once.
    // Loads a module file; false with the reason in *error (also in the console's log).
    bool load(const std::string& path, std::string* error = nullptr);
    // NAME: the plugin's class name (any case), the file name with or without its extension, or the
    // plugin's number.
    bool unload(const std::string& name, std::string* error = nullptr);
    bool reload(const std::string& name, std::string* error = nullptr);

    // Watching: call poll every frame with the session's time; it reloads changed files.
    void setWatching(bool on, double settleSeconds = 0.3);
    bool watching() const { return watching_; }
    void poll(double now);

    const std::vector<ReloadableModule>& modules() const { return modules_; }
    const std::string& copyFolder() const { return folder_; }

private:
    ReloadableModule* find(const std::string& name);
    bool loadInto(ReloadableModule& m, std::string* error);
    bool unloadFrom(ReloadableModule& m);  // false when the arena refused (nothing changed)
    // Inside a plugin call: has `verb NAME` done once the call has returned, says so, true.
    bool deferred(const std::string& verb, const std::string& name);
    std::string command(const std::vector<std::string>& args);

    Arena& arena_;
    std::vector<ReloadableModule> modules_;
    std::string folder_;
    std::uint64_t copies_ = 0;
    bool watching_ = false;
    double settle_ = 0.3;
    double lastPoll_ = -1.0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What a file looks like now (exists = false when it cannot be read).
ReloadableModule::Stamp stampOf(const std::string& path);

// The name prefix of a session's copy folder; the owning process's id and a unique part follow.
inline constexpr const char* kCopyFolderPrefix = "arena-play-";

// Removes, under `base` (the system's temporary folder), the copy folders that a session left when
// its process ended without removing them: only folders named like ours ("arena-play-PID-" and 6 to
// 16 letters or digits), that belong to this user and whose PID is not a running process. Returns
// the folders removed.
std::vector<std::string> removeAbandonedCopyFolders(const std::string& base);

}  // namespace arena
