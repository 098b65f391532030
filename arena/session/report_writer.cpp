// What every report.json of the arena shares.
//
// Index
//  - timelineJson
//  - finalJson
//  - parse         a SAX handler that builds the ordered value, each large object with an index
#include "arena/session/report_writer.h"

#include <memory>
#include <unordered_map>

namespace arena {

namespace reporting {

// --- timelineJson -------------------------------------------------------------------------------

Json timelineJson(const std::vector<TimelineEvent>& timeline, bool withLines) {
    Json events = Json::array();
    for (const TimelineEvent& e : timeline) {
        Json event{{"time", rounded(e.time)}, {"kind", e.kind}};
        if (withLines || e.line) event["line"] = e.line;
        if (!e.by.empty()) event["by"] = e.by;
        if (e.kind == "goal" || e.kind == "target" || e.kind == "net") event["quadrant"] = e.quadrant;
        if (e.kind == "goal" && e.goals >= 0) event["goals"] = e.goals;
        event["text"] = e.text;
        events.push_back(std::move(event));
    }
    return events;
}

// --- finalJson ----------------------------------------------------------------------------------

Json finalJson(const FinalState& s, bool typed) {
    const World& w = s.world;
    const SessionView& last = s.last;
    Json final;
    final["mode"] = gameModeWords(w.mode).word;
    final["gameEvent"] = w.hasGameEvent;
    final["ball"] = w.ball ? Json{{"location", vec(w.ball->location)}, {"velocity", vec(w.ball->velocity)}} : Json();
    final["camera"] = {{"mode", s.cameraMode},
                       {"location", vec(w.camera.location)},
                       {"rotation", {w.camera.rotation.Pitch, w.camera.rotation.Yaw, w.camera.rotation.Roll}},
                       {"fov", w.camera.fov}};
    final["goals"] = last.goals >= 0 ? Json(last.goals) : Json();
    final["target"] = last.target ? Json(last.target) : Json();
    final["timer"] = last.timer.empty() ? Json() : Json(last.timer);
    final["banner"] = last.banner;
    final["settingsOpen"] = s.settingsOpen;
    Json& plugins = final["plugins"] = Json::array();
    for (const FinalState::Plugin& p : s.plugins)
        plugins.push_back({{"name", p.name}, {"class", p.className}, {"version", p.version}});
    // The console's names are unique, so each is appended: operator[] would first look for it among
    // all before it, which is quadratic in the number of variables.
    Json::object_t& variables = (final["variables"] = Json::object()).get_ref<Json::object_t&>();
    variables.reserve(s.variables.size());
    for (const FinalState::Variable& v : s.variables) {
        bool on = false;
        int number = 0;
        if (typed && v.kind == CvarKind::Bool && parseBool(v.value, on)) variables.emplace_back(v.name, on);
        else if (typed && v.kind == CvarKind::Int && parseInt(v.value, number)) variables.emplace_back(v.name, number);
        else variables.emplace_back(v.name, v.value);
    }
    return final;
}

// --- parse --------------------------------------------------------------------------------------

namespace {

// Builds the value as Json::parse does, but finds an object's earlier keys through an index once
// the object has more than a few.
class OrderedBuilder {
public:
    explicit OrderedBuilder(Json& root) : root_(root) {}

    bool null() { return put(Json()); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(Json(v)); }
    bool string(Json::string_t& v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& k) {
        Level& level = open_.back();
        Json::object_t& members = level.value->get_ref<Json::object_t&>();
        if (!level.index && members.size() >= kIndexFrom) {
            level.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t i = 0; i < members.size(); ++i) level.index->emplace((members.begin() + i)->first, i);
        }
        std::size_t at = members.size();
        if (level.index) {
            const auto found = level.index->find(k);
            if (found != level.index->end()) at = found->second;
        } else {
            for (std::size_t i = 0; i < members.size(); ++i)
                if ((members.begin() + i)->first == k) at = i;
        }
        if (at == members.size()) {
            if (level.index) level.index->emplace(k, at);
            members.emplace_back(std::move(k), Json());
        }
        slot_ = &(members.begin() + at)->second;
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }

private:
    static constexpr std::size_t kIndexFrom = 16;  // fewer keys are looked up one by one
    struct Level {
        Json* value;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;  // objects with many keys
    };

    // Where the next value goes: the root, the end of the open array, or the key just read.
    Json* place(Json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json& parent = *open_.back().value;
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    bool put(Json&& v) {
        place(std::move(v));
        return true;
    }
    bool open(Json&& v) {
        open_.push_back(Level{place(std::move(v)), nullptr});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Level> open_;
    Json* slot_ = nullptr;
};

}  // namespace

Json parse(const std::string& text) {
    Json root;
    OrderedBuilder builder(root);
    if (!Json::sax_parse(text, &builder)) return Json(Json::value_t::discarded);
    return root;
}

}  // namespace reporting
}  // namespace arena
