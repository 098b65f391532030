// The console's variables: kinds and refusals, registration and removal, bound cells, change hooks
// and the one assignment.
//
// Index
//  - refusal, kindOf, writeCells   what console input a variable takes; its cells following it
//  - registration and removal
//  - bindings                      cells, dropped by owner
//  - changes                       hooks, set (as typed at the console), assign
#include "arena/console/variable_store.h"

#include <utility>

#include "arena/console/value_text.h"

namespace arena {

using value_text::equalsNoCase;
using value_text::formatFloat;
using value_text::kindWord;
using value_text::readBool;
using value_text::readInt;
using value_text::shown;

namespace {

// What console input must look like for this variable; empty when `text` fits.
std::string refusal(const Variable& v, const std::string& text) {
    CvarKind kind = kindOf(v);
    bool ok = true;
    bool b;
    int i = 0;
    LinearColor c;
    switch (kind) {
        case CvarKind::Bool: ok = parseBool(text, b); break;
        case CvarKind::Int: ok = parseInt(text, i); break;
        case CvarKind::Colour: ok = parseColour(text, c); break;
        case CvarKind::Text: break;
    }
    if (!ok) return "Invalid value " + shown(text) + " for " + v.spec.name + ": expected " + kindWord(kind);
    if (kind == CvarKind::Int) {
        if (v.spec.hasMin && static_cast<float>(i) < v.spec.min)
            return "Invalid value " + shown(text) + " for " + v.spec.name + ": below its minimum " +
                   formatFloat(v.spec.min);
        if (v.spec.hasMax && static_cast<float>(i) > v.spec.max)
            return "Invalid value " + shown(text) + " for " + v.spec.name + ": above its maximum " +
                   formatFloat(v.spec.max);
    }
    return {};
}

}  // namespace

CvarKind kindOf(const Variable& v) {
    const std::string& d = v.spec.defaultValue;
    if (!d.empty() && d[0] == '#') return CvarKind::Colour;
    if (v.boundBool || equalsNoCase(d, "true") || equalsNoCase(d, "false")) return CvarKind::Bool;
    int i;
    if (v.boundInt || parseInt(d, i)) return CvarKind::Int;
    return CvarKind::Text;
}

void writeCells(Variable& v) {
    if (v.boolCells.empty() && v.intCells.empty()) return;
    bool b = readBool(v.value);
    int i = readInt(v.value);
    for (auto& c : v.boolCells) *c.cell = b;
    for (auto& c : v.intCells) *c.cell = i;
}

void VariableStore::keepSavedIn(std::function<void(Variable&)> restore, std::function<void()> save) {
    restore_ = std::move(restore);
    save_ = std::move(save);
}

// --- registration and removal

Variable& VariableStore::registerCvar(PluginId owner, const CvarSpec& spec) {
    if (Variable* existing = find(spec.name)) {
        // Same name again (a reload, or a second plugin): the first registration's value and
        // description stand. A later request to keep it in the config is honoured.
        if (spec.saveToCfg && !existing->spec.saveToCfg) {
            existing->spec.saveToCfg = true;
            if (restore_) restore_(*existing);
        }
        return *existing;
    }
    auto v = std::make_unique<Variable>();
    v->spec = spec;
    v->createdBy = owner;
    v->value = spec.defaultValue;
    Variable* raw = v.get();
    variables_.push_back(std::move(v));
    byName_.emplace(spec.name, raw);
    if (spec.saveToCfg && restore_) restore_(*raw);
    return *raw;
}

void VariableStore::removeVariables(PluginId owner) {
    // One pass that keeps the order of the rest: erasing one by one from the middle would move the
    // tail once per variable, which is quadratic for a plugin with many.
    std::erase_if(variables_, [&](std::unique_ptr<Variable>& v) {
        if (v->createdBy != owner) return false;
        byName_.erase(v->spec.name);
        v->boolCells.clear();
        v->intCells.clear();
        forgotten_.push_back(std::move(v));
        return true;
    });
}

Variable* VariableStore::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// --- bindings

void VariableStore::bind(Variable& v, PluginId owner, std::shared_ptr<bool> cell) {
    v.boundBool = true;
    *cell = readBool(v.value);
    v.boolCells.push_back({owner, std::move(cell)});
}

void VariableStore::bind(Variable& v, PluginId owner, std::shared_ptr<int> cell) {
    v.boundInt = true;
    *cell = readInt(v.value);
    v.intCells.push_back({owner, std::move(cell)});
}

void VariableStore::unbind(PluginId owner) {
    for (auto& v : variables_) {
        std::erase_if(v->boolCells, [owner](const auto& c) { return c.owner == owner; });
        std::erase_if(v->intCells, [owner](const auto& c) { return c.owner == owner; });
    }
}

// --- changes

void VariableStore::onChange(Console::ChangeHook hook) {
    if (hook) hooks_.push_back(std::move(hook));
}

std::string VariableStore::set(const std::string& name, const std::string& text, PluginId by) {
    Variable* v = find(name);
    if (!v) return "Unknown variable \"" + name + "\"";
    std::string why = refusal(*v, text);
    if (!why.empty()) return why;
    assign(*v, text, by);
    return {};
}

// Cells are written even when the text stays the same, so that a cell a plugin edited by hand
// follows the variable again.
void VariableStore::assign(Variable& v, const std::string& text, PluginId by) {
    bool changed = v.value != text;
    if (changed) v.value = text;
    writeCells(v);
    if (!changed) return;
    log_.add(by, v.spec.name + " " + v.value, LogEntry::Kind::Change);
    for (std::size_t i = 0; i < hooks_.size(); ++i) hooks_[i](v.spec.name, v.value);
    if (v.spec.saveToCfg && byName_.count(v.spec.name) && save_) save_();
}

}  // namespace arena
