// The arena's console, its public face: composes the rooms that hold each idea and forwards to them.
//
//  - value_text       typed value text: strict and lenient reads, float and colour text, quoting
//  - console_log      the history, its time source and echo
//  - variable_store   variables, their kinds, bound cells, change hooks and the one assignment
//  - config_file      the saved variables' file: reading, restore-or-append, atomic saving
//  - commands         the command table, and tokenising and running one console line
//  - plugin_views     the views and handles plugins call, each tagged with its owner
//  - help_command     `help` and `help NAME`
#include "arena/console/console.h"

#include <utility>

#include "arena/console/commands.h"
#include "arena/console/config_file.h"
#include "arena/console/console_log.h"
#include "arena/console/help_command.h"
#include "arena/console/plugin_views.h"
#include "arena/console/variable_store.h"

namespace arena {

// Declared in the order the rooms depend on each other, so that each is built after (and torn down
// before) the rooms it holds references to.
struct Console::Impl {
    explicit Impl(std::string configPath) : config(std::move(configPath), log, variables) {
        variables.keepSavedIn([this](Variable& v) { config.restoreOrAppend(v); }, [this] { config.save(); });
    }

    ConsoleLog log;
    VariableStore variables{log};
    ConfigFile config;
    Commands commands{log, variables};
    PluginViews views{log, variables, commands};
};

Console::Console(std::string configPath) : impl_(std::make_unique<Impl>(std::move(configPath))) {
    registerCommand(
        "help", [this](const std::vector<std::string>& args) { return help(*this, args); }, kArenaOwner, kHelpUsage);
}

Console::~Console() = default;

// --- plugins

host::CVarManagerApi* Console::attach(PluginId owner) { return impl_->views.attach(owner); }

void Console::detach(PluginId owner) {
    impl_->views.detach(owner);
    impl_->variables.unbind(owner);
    impl_->commands.drop(owner);
}

void Console::removeVariables(PluginId owner) { impl_->variables.removeVariables(owner); }

// --- variables

host::CVarApi* Console::registerCvar(PluginId owner, const CvarSpec& spec) {
    return impl_->views.handleOf(impl_->variables.registerCvar(owner, spec), owner);
}

host::CVarApi* Console::find(const std::string& name) { return impl_->views.handleFor(name, kArenaOwner); }

const CvarSpec* Console::spec(const std::string& name) const {
    auto* v = impl_->variables.find(name);
    return v ? &v->spec : nullptr;
}

CvarKind Console::kind(const std::string& name) const {
    auto* v = impl_->variables.find(name);
    return v ? kindOf(*v) : CvarKind::Text;
}

std::vector<std::string> Console::names() const {
    std::vector<std::string> out;
    out.reserve(impl_->variables.all().size());
    for (const auto& v : impl_->variables.all()) out.push_back(v->spec.name);
    return out;
}

std::string Console::value(const std::string& name) const {
    auto* v = impl_->variables.find(name);
    return v ? v->value : std::string();
}

PluginId Console::creator(const std::string& name) const {
    auto* v = impl_->variables.find(name);
    return v ? v->createdBy : kArenaOwner;
}

std::string Console::set(const std::string& name, const std::string& text, PluginId by) {
    return impl_->variables.set(name, text, by);
}

void Console::onChange(ChangeHook hook) { impl_->variables.onChange(std::move(hook)); }

// --- commands and input

void Console::registerCommand(const std::string& name, CommandHandler handler, PluginId owner, std::string usage) {
    impl_->commands.add(name, std::move(handler), owner, std::move(usage));
}

const std::string* Console::commandUsage(const std::string& name) const { return impl_->commands.usage(name); }

std::vector<std::string> Console::commandNames() const { return impl_->commands.names(); }

bool Console::execute(const std::string& line, PluginId from) { return impl_->commands.execute(line, from); }

// --- log

void Console::log(PluginId owner, const std::string& text, LogEntry::Kind kind) { impl_->log.add(owner, text, kind); }

std::function<void(PluginId, const std::string&)> Console::errorLog() {
    return [this](PluginId owner, const std::string& text) { log(owner, text, LogEntry::Kind::Error); };
}

const std::vector<LogEntry>& Console::history() const { return impl_->log.history(); }

std::size_t Console::logDropped() const { return impl_->log.dropped(); }

std::size_t Console::logDroppedBytes() const { return impl_->log.droppedBytes(); }

std::size_t Console::lookups(PluginId owner) const { return impl_->views.lookups(owner); }

void Console::traceInto(HostCallLog* log) { impl_->views.traceInto(log); }

void Console::setTimeSource(std::function<double()> now) { impl_->log.setTimeSource(std::move(now)); }

void Console::setEcho(bool echo) { impl_->log.setEcho(echo); }

// --- config file

const std::string& Console::configPath() const { return impl_->config.path(); }

void Console::saveConfig() { impl_->config.save(); }

const std::vector<std::string>& Console::configErrors() const { return impl_->config.errors(); }

}  // namespace arena
