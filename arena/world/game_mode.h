// The game mode the host reports, and its words: every place that reads or writes a mode goes
// through this table, so scenarios, recordings, reports and the live status line cannot drift apart.
#pragma once

#include <optional>
#include <string_view>

namespace arena {

enum class GameMode { Freeplay, CustomTraining, Other };

struct GameModeWords {
    GameMode mode;
    const char* word;   // scenarios, recordings and `arena run`'s report: "training"
    const char* label;  // what a person reads in `arena play`'s status line: "custom training"
};

inline constexpr GameModeWords kGameModes[] = {
    {GameMode::Freeplay, "freeplay", "freeplay"},
    {GameMode::CustomTraining, "training", "custom training"},
    {GameMode::Other, "other", "match"},
};

constexpr const GameModeWords& gameModeWords(GameMode mode) {
    for (const GameModeWords& m : kGameModes)
        if (m.mode == mode) return m;
    return kGameModes[0];
}

inline std::optional<GameMode> gameModeFromWord(std::string_view word) {
    for (const GameModeWords& m : kGameModes)
        if (std::string_view(m.word) == word) return m.mode;
    return std::nullopt;
}

}  // namespace arena
