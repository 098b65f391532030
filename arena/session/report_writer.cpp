// The JSON beneath the report.
//
// Index
//  - parse         a SAX handler that builds the ordered value, each large object with an index
#include "arena/session/report_writer.h"

#include <memory>
#include <unordered_map>

namespace arena {

namespace reporting {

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
