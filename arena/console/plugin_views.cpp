// What plugins hold of the console: the Handle and View classes they call, each noting the call in
// the host-call record and forwarding it, as its owner, to the log, the variables or the commands.
//
// Index
//  - Handle        one plugin's (or the arena's) handle on one variable
//  - View          one plugin's console
//  - PluginViews   making them, detaching, lookups
#include "arena/console/plugin_views.h"

#include <utility>

#include "arena/console/value_text.h"

namespace arena {

using value_text::formatFloat;
using value_text::readBool;
using value_text::readFloat;
using value_text::readInt;

// --- Handle -----------------------------------------------------------------------------------

class PluginViews::Handle final : public host::CVarApi {
public:
    // The handle keeps references rather than a copy of the value, so a read through it sees the
    // latest change, whoever made it.
    Handle(PluginViews& views, Variable& variable, PluginId owner)
        : views_(views), variable_(variable), owner_(owner) {}

    std::string name() override {
        note(HostCall::Kind::ReadCvar, "name");
        return variable_.spec.name;
    }
    std::string description() override {
        note(HostCall::Kind::ReadCvar, "description");
        return variable_.spec.description;
    }
    std::string stringValue() override {
        note(HostCall::Kind::ReadCvar, "string");
        return variable_.value;
    }
    // Goes through the lenient read, so it always answers: a stored "2" is true, and text that is
    // no number or switch word is false.
    bool boolValue() override {
        note(HostCall::Kind::ReadCvar, "bool");
        return readBool(variable_.value);
    }
    int intValue() override {
        note(HostCall::Kind::ReadCvar, "int");
        return readInt(variable_.value);
    }
    float floatValue() override {
        note(HostCall::Kind::ReadCvar, "float");
        return readFloat(variable_.value);
    }
    LinearColor colorValue() override {
        note(HostCall::Kind::ReadCvar, "color");
        // Initialised first because parseColour leaves its output untouched when the text is not a
        // colour; such a variable reads as this default value.
        LinearColor c{};
        parseColour(variable_.value, c);
        return c;
    }
    // Writes through assign, not set, so neither the variable's kind nor its minimum and maximum
    // is checked. owner_ is what the log names as the author of the change.
    void setString(const std::string& value) override {
        note(HostCall::Kind::WriteCvar, "string");
        views_.variables_.assign(variable_, value, owner_);
    }
    void setInt(int value) override {
        note(HostCall::Kind::WriteCvar, "int");
        views_.variables_.assign(variable_, std::to_string(value), owner_);
    }
    // Whole numbers are stored without a fraction: 1.0f becomes "1", which the strict integer and
    // switch reads accept too. 0.5f becomes "0.5", which intValue then truncates to 0.
    void setFloat(float value) override {
        note(HostCall::Kind::WriteCvar, "float");
        views_.variables_.assign(variable_, formatFloat(value), owner_);
    }
    // The colour is stored as text with one byte per channel, so a read back can differ from what
    // was written: a channel of 12.6 returns as 13, and one of 300 as 255.
    void setColor(LinearColor value) override {
        note(HostCall::Kind::WriteCvar, "color");
        views_.variables_.assign(variable_, formatColour(value), owner_);
    }
    void bindTo(std::shared_ptr<bool> cell) override {
        note(HostCall::Kind::BindCvar, "bool");
        // bind writes the variable's current value through the cell at once, so a null cell must
        // stop here. The attempt is noted in the record even when it is dropped.
        if (!cell || views_.detached_.count(owner_)) return;
        views_.variables_.bind(variable_, owner_, std::move(cell));
    }
    void bindTo(std::shared_ptr<int> cell) override {
        note(HostCall::Kind::BindCvar, "int");
        // Binding also narrows what console input the variable takes, and that outlasts the cell.
        // With both kinds of cell bound, kindOf tests the bool first, so the variable counts as a
        // switch.
        if (!cell || views_.detached_.count(owner_)) return;
        views_.variables_.bind(variable_, owner_, std::move(cell));
    }

private:
    PluginViews& views_;
    Variable& variable_;
    PluginId owner_;
    // Reads trace_ through views_ on each call, so switching the record on or off also affects
    // handles already given out. The lambda keeps the HostCall from being built while there is no
    // record.
    void note(HostCall::Kind kind, const char* what) {
        if (views_.trace_) views_.trace_->addMade([&] { return HostCall(kind, {}, variable_.spec.name, what); });
    }
};

// --- View -------------------------------------------------------------------------------------

class PluginViews::View final : public host::CVarManagerApi {
public:
    View(PluginViews& views, PluginId owner) : views_(views), owner_(owner) {}
    void log(const std::string& text) override {
        if (views_.trace_) views_.trace_->addMade([&] { return HostCall(HostCall::Kind::Log, {}, text); });
        views_.log_.add(owner_, text, LogEntry::Kind::Log);
    }
    // If the name is already registered, the store returns the existing variable and this call's
    // default, description and limits are not used. The plugin still gets a handle of its own on
    // it, so its writes carry its own id.
    host::CVarApi* registerCvar(const std::string& name, const std::string& defaultValue,
                                const std::string& description, bool searchable, bool hasMin, float min, bool hasMax,
                                float max, bool saveToCfg) override {
        if (views_.trace_) views_.trace_->addMade([&] { return HostCall(HostCall::Kind::RegisterCvar, {}, name); });
        // Filled by position, so this list must follow the order of CvarSpec's fields. The
        // neighbouring bools and floats convert into one another's places, or would swap, without
        // any type mismatch.
        CvarSpec spec{name, defaultValue, description, searchable, hasMin, min, hasMax, max, saveToCfg};
        return views_.handleOf(views_.variables_.registerCvar(owner_, spec), owner_);
    }
    host::CVarApi* getCvar(const std::string& name) override {
        if (views_.trace_) views_.trace_->addMade([&] { return HostCall(HostCall::Kind::GetCvar, {}, name); });
        // Counted before the search, so a name that is not found counts as a lookup too.
        ++views_.lookups_[owner_];
        return views_.handleFor(name, owner_);
    }
    // The `log` flag only decides what a real console echoes; the arena records every command.
    void executeCommand(const std::string& command, bool) override {
        if (views_.trace_)
            views_.trace_->addMade([&] { return HostCall(HostCall::Kind::ExecuteCommand, {}, command); });
        views_.commands_.execute(command, owner_);
    }

private:
    PluginViews& views_;
    PluginId owner_;
};

// --- PluginViews ------------------------------------------------------------------------------

PluginViews::PluginViews(ConsoleLog& log, VariableStore& variables, Commands& commands)
    : log_(log), variables_(variables), commands_(commands) {}

// Defined here, where Handle and View are complete types: the maps' unique_ptrs need that to
// destroy them, and the header only declares the two classes.
PluginViews::~PluginViews() = default;

// Clearing the mark lets a plugin that attaches again under the same id bind cells once more. It
// gets the same View as before, so pointers from its earlier life and new ones are
// interchangeable.
host::CVarManagerApi* PluginViews::attach(PluginId owner) {
    detached_.erase(owner);
    auto& view = views_[owner];
    if (!view) view = std::make_unique<View>(*this, owner);
    return view.get();
}

// Only sets the mark that bindTo checks; cells already bound are dropped by the variable store's
// unbind, not here. The arena itself is never marked, so its handles can always bind.
void PluginViews::detach(PluginId owner) {
    if (owner != kArenaOwner) detached_.insert(owner);
}

// Asking twice gives the same pointer. Two plugins asking for one variable get two handles that
// share its value but differ in owner.
host::CVarApi* PluginViews::handleOf(Variable& v, PluginId owner) {
    auto& handle = handles_[{&v, owner}];
    if (!handle) handle = std::make_unique<Handle>(*this, v, owner);
    return handle.get();
}

// Does not count a lookup; getCvar does that itself. After a variable is removed its name gives
// null here, while handles made earlier still reach the forgotten Variable.
host::CVarApi* PluginViews::handleFor(const std::string& name, PluginId owner) {
    Variable* v = variables_.find(name);
    return v ? handleOf(*v, owner) : nullptr;
}

// Searches instead of indexing, so asking about a plugin that never looked anything up gives 0
// without adding an entry.
std::size_t PluginViews::lookups(PluginId owner) const {
    const auto it = lookups_.find(owner);
    return it == lookups_.end() ? 0 : it->second;
}

}  // namespace arena
