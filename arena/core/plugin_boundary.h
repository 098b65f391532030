// The plugin boundary: every call from the arena into plugin code goes through guarded(), so that no
// exception escapes a plugin, and the boundary knows when such a call is in progress: load and
// unload ask insidePluginCall() and refuse then.
#pragma once

#include <exception>
#include <string>

#include "arena/console/console.h"
#include "arena/core/plugin_id.h"

namespace arena {

class PluginBoundary {
public:
    explicit PluginBoundary(Console& console) : console_(console) {}
    PluginBoundary(const PluginBoundary&) = delete;
    PluginBoundary& operator=(const PluginBoundary&) = delete;

    // Runs `f` as a call into plugin `id`. On an exception logs "<what> threw: <message>" as an
    // error under the plugin's id and returns false, with the exception's text in *why when asked.
    template <class F>
    bool guarded(PluginId id, const char* what, F&& f, std::string* why = nullptr) {
        ++depth_;
        std::string message;
        try {
            f();
            --depth_;
            return true;
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "an exception that is not a std::exception";
        }
        --depth_;
        report(id, what, message, why);
        return false;
    }

    // Calls into plugin code never overlap; true while one is in progress.
    bool insidePluginCall() const { return depth_ > 0; }

private:
    void report(PluginId id, const char* what, const std::string& message, std::string* why);

    int depth_ = 0;
    Console& console_;
};

}  // namespace arena
