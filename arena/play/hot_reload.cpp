// The modules of a live session.
//
// Index
//  - files          stampOf, copy folders left by sessions that are gone, private copies
//  - HotReload    construction (the "plugin" command), load, unload, reload
//  - watching       poll
//
// Traps:
//  - Every load copies to a new file name. The dynamic loader hands back the already-loaded library
//    for a path it has open, and a module it could not close (it still owned its plugin object) stays
//    open; a fresh name always gets the new build.
//  - The "plugin" command runs from the console, which may be reached from inside a plugin call
//    (a plugin's executeCommand, from its settings page or window too). Unmapping the module whose
//    code is running would crash, so Arena::load and Arena::unload refuse to work there; load,
//    unload and reload asked for there are done once the call has returned (Arena::afterPluginCalls),
//    and the console says so. A refused unload changes nothing here: the module stays listed as
//    loaded, with its copy.
#include "arena/play/hot_reload.h"

#include "arena/platform/platform.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace arena {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// --- files --------------------------------------------------------------------------------------

ReloadableModule::Stamp stampOf(const std::string& path) {
    ReloadableModule::Stamp s;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || ec) return s;
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return s;
    fs::file_time_type modified = fs::last_write_time(path, ec);
    if (ec) return s;
    s.exists = true;
    s.size = size;
    s.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
    platform::fileIdentity(path, s.identity);
    return s;
}

std::vector<std::string> removeAbandonedCopyFolders(const std::string& base) {
    std::vector<std::string> removed;
    std::error_code ec;
    const std::string prefix = kCopyFolderPrefix;
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // Ours: the prefix, the owner's process id, '-', and mkdtemp's 6 characters (or a 16-digit
        // hexadecimal tag).
        const std::size_t dash = name.find('-', prefix.size());
        if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 10) continue;
        const std::string id = name.substr(prefix.size(), dash - prefix.size());
        const std::string unique = name.substr(dash + 1);
        if (!std::all_of(id.begin(), id.end(), digit) || unique.size() < 6 || unique.size() > 16 ||
            !std::all_of(unique.begin(), unique.end(), alnum))
            continue;
        const unsigned long owner = std::stoul(id);
        if (owner == 0 || owner == platform::currentProcessId() || platform::processRunning(owner)) continue;
        const std::string folder = it->path().string();
        if (!platform::ownFolder(folder)) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
        if (!fs::exists(it->path(), ignored)) removed.push_back(folder);
    }
    return removed;
}

// --- HotReload --------------------------------------------------------------------------------

HotReload::HotReload(Arena& arena) : arena_(arena) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (!ec)
        for (const std::string& gone : removeAbandonedCopyFolders(base.string()))
            arena_.console().log(kArenaOwner, "Removed " + gone + ", left by a session that ended without removing it");
    folder_ = platform::makeTempFolder(kCopyFolderPrefix + std::to_string(platform::currentProcessId()) + "-");
    if (folder_.empty())
        arena_.console().log(kArenaOwner,
                             "Cannot make a folder for private copies of modules; modules are loaded "
                             "from their own files",
                             LogEntry::Kind::Error);
    arena_.console().registerCommand(
        "plugin", [this](const std::vector<std::string>& args) { return command(args); }, kArenaOwner,
        "plugin load PATH | plugin unload NAME | plugin reload NAME | plugin list: the session's modules");
}

HotReload::~HotReload() {
    *alive_ = false;  // work deferred by this object is dropped
    arena_.console().registerCommand("plugin", [](const std::vector<std::string>&) {
        return std::string("plugin: the session is over");
    });
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) unloadFrom(*it);
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

std::string HotReload::command(const std::vector<std::string>& args) {
    const std::string usage = "usage: plugin load PATH | plugin unload NAME | plugin reload NAME | plugin list";
    if (args.empty()) return usage;
    const std::string verb = lower(args[0]);
    if (verb == "list" && args.size() == 1) {
        if (modules_.empty()) {
            arena_.console().log(kArenaOwner, "No module is known");
            return {};
        }
        for (const ReloadableModule& m : modules_)
            arena_.console().log(kArenaOwner,
                                 (m.id ? "plugin " + std::to_string(m.id) + " " + m.name : std::string("not loaded")) +
                                     ": " + m.source + " (loaded " + std::to_string(m.loads) + "x)");
        return {};
    }
    if (args.size() != 2) return usage;
    std::string error;
    bool ok = verb == "load"     ? load(args[1], &error)
              : verb == "unload" ? unload(args[1], &error)
              : verb == "reload" ? reload(args[1], &error)
                                 : (error = usage, false);
    if (ok) return {};
    // The loader has logged why already; the command's own answer only says that it failed.
    return error.rfind("Cannot load ", 0) == 0 ? "plugin " + verb + ": the module did not load (the reason is above)"
                                               : error;
}

ReloadableModule* HotReload::find(const std::string& name) {
    const std::string wanted = lower(name);
    for (ReloadableModule& m : modules_) {
        const fs::path source(m.source);
        if ((m.id && (lower(m.name) == wanted || std::to_string(m.id) == wanted)) ||
            lower(source.filename().string()) == wanted || lower(source.stem().string()) == wanted || m.source == name)
            return &m;
    }
    return nullptr;
}

bool HotReload::loadInto(ReloadableModule& m, std::string* error) {
    m.stamp = stampOf(m.source);
    std::string path = m.source;
    if (!folder_.empty() && m.stamp.exists) {
        const fs::path source(m.source);
        fs::path copy = fs::path(folder_) /
                        (source.stem().string() + "-" + std::to_string(++copies_) + source.extension().string());
        std::error_code ec;
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::string message = "Cannot load " + m.source + ": cannot copy it (" + ec.message() + ")";
            arena_.console().log(kArenaOwner, message, LogEntry::Kind::Error);
            if (error) *error = message;
            m.lastError = message;
            ++m.failures;
            return false;
        }
        path = copy.string();
    }
    std::string why;
    PluginId id = arena_.load(path, &why, path != m.source ? m.source : std::string());
    if (!id) {
        if (path != m.source) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
        if (error) *error = why;
        m.lastError = why;
        ++m.failures;
        return false;
    }
    m.lastError.clear();
    m.id = id;
    m.copy = path != m.source ? path : std::string();
    const LoadedPlugin* p = arena_.plugin(id);
    m.name = p ? p->className : std::string();
    ++m.loads;
    return true;
}

bool HotReload::deferred(const std::string& verb, const std::string& name) {
    if (!arena_.insidePluginCall()) return false;
    arena_.console().log(kArenaOwner, "plugin " + verb + " " + name +
                                          ": asked for from inside a plugin call; done once the call has returned");
    std::weak_ptr<bool> alive = alive_;
    arena_.afterPluginCalls([this, alive, verb, name] {
        const std::shared_ptr<bool> live = alive.lock();
        if (!live || !*live) return;
        std::string error;
        const bool ok = verb == "load"     ? load(name, &error)
                        : verb == "unload" ? unload(name, &error)
                                           : reload(name, &error);
        if (!ok && !error.empty() && error.rfind("Cannot load ", 0) != 0)
            arena_.console().log(kArenaOwner, error, LogEntry::Kind::Error);
    });
    return true;
}

bool HotReload::unloadFrom(ReloadableModule& m) {
    // A refused unload leaves the module loaded: it stays listed, with its copy.
    if (m.id && !arena_.unload(m.id) && arena_.plugin(m.id)) return false;
    m.id = 0;
    if (!m.copy.empty()) {
        std::error_code ignored;
        fs::remove(m.copy, ignored);
        m.copy.clear();
    }
    return true;
}

bool HotReload::load(const std::string& path, std::string* error) {
    if (deferred("load", path)) return true;
    if (ReloadableModule* known = find(path); known && known->source == path) {
        if (known->id) {
            std::string message = path + " is already loaded as plugin " + std::to_string(known->id) +
                                  "; use plugin reload " + known->name;
            if (error) *error = message;
            return false;
        }
        return loadInto(*known, error);
    }
    ReloadableModule m;
    m.source = path;
    bool ok = loadInto(m, error);
    // A file that never loaded is not kept: there is nothing to reload or watch.
    if (ok || watching_) {
        m.seen = m.stamp;
        modules_.push_back(std::move(m));
    }
    return ok;
}

bool HotReload::unload(const std::string& name, std::string* error) {
    ReloadableModule* m = find(name);
    if (!m || !m->id) {
        if (error) *error = "plugin: no loaded plugin is called \"" + name + "\"";
        return false;
    }
    if (deferred("unload", name)) return true;
    if (!unloadFrom(*m)) {
        if (error) *error = "plugin unload: plugin " + std::to_string(m->id) + " stays loaded (the reason is above)";
        return false;
    }
    return true;
}

bool HotReload::reload(const std::string& name, std::string* error) {
    ReloadableModule* m = find(name);
    if (!m) {
        if (error) *error = "plugin: no plugin is called \"" + name + "\"";
        return false;
    }
    if (deferred("reload", name)) return true;
    arena_.console().log(kArenaOwner, "Reloading " + m->source);
    if (!unloadFrom(*m)) {
        if (error) *error = "plugin reload: plugin " + std::to_string(m->id) + " stays loaded (the reason is above)";
        return false;
    }
    return loadInto(*m, error);
}

// --- watching -----------------------------------------------------------------------------------

void HotReload::setWatching(bool on, double settleSeconds) {
    watching_ = on;
    settle_ = settleSeconds > 0.0 ? settleSeconds : 0.0;
}

void HotReload::poll(double now) {
    // Looking at a file costs a system call or two; ten times a second is plenty.
    if (!watching_ || (lastPoll_ >= 0.0 && now - lastPoll_ < 0.1)) return;
    lastPoll_ = now;
    for (ReloadableModule& m : modules_) {
        ReloadableModule::Stamp current = stampOf(m.source);
        if (!(current == m.seen)) {
            m.seen = current;
            m.seenSince = now;
            continue;
        }
        if (!current.exists || current == m.stamp || now - m.seenSince < settle_) continue;
        arena_.console().log(kArenaOwner, m.source + " changed");
        reload(m.source);
    }
}

}  // namespace arena
