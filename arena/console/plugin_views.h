// What plugins hold of the console: one view (host::CVarManagerApi) per plugin and one handle
// (host::CVarApi) per plugin and variable, each tagged with its owner, so that everything a plugin
// handed the console (bindings, commands) can be dropped when it goes. Every call a plugin makes on
// them goes to the host-call record while it is on.
//
// Views and handles are never freed before the console: a module's static copy of its console
// handle may outlive the plugin object, and a stale pointer into freed memory would be worse than a
// few bytes.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "arena/base/host_calls.h"
#include "arena/base/plugin_id.h"
#include "arena/console/commands.h"
#include "arena/console/console_log.h"
#include "arena/console/variable_store.h"
#include "host/host_api.h"

namespace arena {

class PluginViews {
public:
    PluginViews(ConsoleLog& log, VariableStore& variables, Commands& commands);
    ~PluginViews();
    PluginViews(const PluginViews&) = delete;
    PluginViews& operator=(const PluginViews&) = delete;

    // The plugin's view, made on its first attach. After detach it still answers, but binds
    // nothing new.
    host::CVarManagerApi* attach(PluginId owner);
    void detach(PluginId owner);
    // `owner`'s handle on the variable, made on first use.
    host::CVarApi* handleOf(Variable& v, PluginId owner);
    host::CVarApi* handleFor(const std::string& name, PluginId owner);  // null if unknown
    std::size_t lookups(PluginId owner) const;                          // the plugin's getCvar calls
    void traceInto(HostCallLog* log) { trace_ = log; }

private:
    class Handle;
    class View;

    ConsoleLog& log_;
    VariableStore& variables_;
    Commands& commands_;
    std::map<PluginId, std::unique_ptr<View>> views_;
    // Keyed by the variable's address: variables are never freed before the console either (a
    // removed one is only forgotten), so an address never comes back for another variable.
    std::map<std::pair<const Variable*, PluginId>, std::unique_ptr<Handle>> handles_;
    std::set<PluginId> detached_;
    std::map<PluginId, std::size_t> lookups_;  // getCvar calls per plugin
    HostCallLog* trace_ = nullptr;             // what plugins call, while a test has it on
};

}  // namespace arena
