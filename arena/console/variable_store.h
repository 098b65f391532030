// The console's variables: what each was registered with, its value and kind, the cells bound to
// it, and the one place a value changes.
//
// Index
//  - Variable         spec, creator, value, bound cells
//  - kindOf, writeCells   what console input a variable takes; its cells following its value
//  - VariableStore    registration, lookup, removal, bindings, change hooks, assignment
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arena/console/console.h"
#include "arena/console/console_log.h"

namespace arena {

struct Variable {
    CvarSpec spec;
    PluginId createdBy = kArenaOwner;
    std::string value;
    // Sticky: a variable once bound to a bool cell keeps taking only switch values at the console.
    bool boundBool = false;
    bool boundInt = false;
    struct BoolCell {
        PluginId owner;
        std::shared_ptr<bool> cell;
    };
    struct IntCell {
        PluginId owner;
        std::shared_ptr<int> cell;
    };
    std::vector<BoolCell> boolCells;
    std::vector<IntCell> intCells;
};

CvarKind kindOf(const Variable& v);
void writeCells(Variable& v);  // every cell bound to `v` takes its value

class VariableStore {
public:
    explicit VariableStore(ConsoleLog& log) : log_(log) {}
    VariableStore(const VariableStore&) = delete;
    VariableStore& operator=(const VariableStore&) = delete;

    // The config file's part: `restore` when a registration makes a variable saved (it takes the
    // config's value or gets a line of its own), `save` after a saved variable's value changed.
    void keepSavedIn(std::function<void(Variable&)> restore, std::function<void()> save);

    // An existing name returns the existing variable and keeps its value.
    Variable& registerCvar(PluginId owner, const CvarSpec& spec);
    // Forgets the variables `owner` created. They stay in memory: handles may still point at them.
    void removeVariables(PluginId owner);
    Variable* find(const std::string& name) const;                                    // null if unknown
    const std::vector<std::unique_ptr<Variable>>& all() const { return variables_; }  // registration order

    // The cell (not null) takes the variable's value now and on every later assignment.
    void bind(Variable& v, PluginId owner, std::shared_ptr<bool> cell);
    void bind(Variable& v, PluginId owner, std::shared_ptr<int> cell);
    void unbind(PluginId owner);  // drops every cell `owner` bound

    void onChange(Console::ChangeHook hook);
    // As typed at the console: refused (message returned, old value kept) when the name is unknown
    // or the text does not parse for the variable's kind. Empty result on success.
    std::string set(const std::string& name, const std::string& text, PluginId by);
    // The one place a value changes: cells, history, hooks, config.
    void assign(Variable& v, const std::string& text, PluginId by);

private:
    ConsoleLog& log_;
    std::vector<std::unique_ptr<Variable>> variables_;  // registration order
    std::map<std::string, Variable*, std::less<>> byName_;
    std::vector<std::unique_ptr<Variable>> forgotten_;  // removed, but handles may still point here
    std::deque<Console::ChangeHook> hooks_;             // a deque: a hook may add a hook while hooks run
    std::function<void(Variable&)> restore_;
    std::function<void()> save_;
};

}  // namespace arena
