// What a live session's state file and report say, read the same way by every play test: the
// camera of the state, a timeline's events, its goals and targets.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/world/world.h"

namespace test_support {

// The camera `arena play --state` last wrote.
inline arena::Camera cameraOf(const nlohmann::json& state) {
    const nlohmann::json& c = state["state"]["camera"];
    arena::Camera camera;
    camera.location = {c["location"][0].get<float>(), c["location"][1].get<float>(), c["location"][2].get<float>()};
    camera.rotation = {c["rotation"][0].get<int>(), c["rotation"][1].get<int>(), c["rotation"][2].get<int>()};
    camera.fov = c["fov"].get<float>();
    return camera;
}

// Whether the report's timeline has an event of `kind` whose text contains `text`.
inline bool hasEvent(const nlohmann::json& report, const std::string& kind, const std::string& text) {
    for (const nlohmann::json& e : report["timeline"])
        if (e["kind"] == kind && e["text"].get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

// The goals and targets of a report's timeline, each with its game time to `decimals` places:
// "target 1 at 0.0167". Reports keep four.
inline std::vector<std::string> goalsAndTargets(const nlohmann::json& report, int decimals = 4) {
    std::vector<std::string> out;
    for (const nlohmann::json& e : report["timeline"])
        if (e["kind"] == "goal" || e["kind"] == "target") {
            char time[48];
            std::snprintf(time, sizeof time, "%.*f", decimals, e["time"].get<double>());
            out.push_back(e["kind"].get<std::string>() + " " + std::to_string(e["quadrant"].get<int>()) + " at " +
                          time);
        }
    return out;
}

}  // namespace test_support
