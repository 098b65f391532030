// Option checks that `arena run` and `arena play` share.
//
// Index
//  - kBadUsage     the exit status of bad usage or input
//  - parseSize     "WxH", each side 64 to 8192 pixels
//  - numberFrom    a number within [min, max]; positiveNumber: above 0
//  - addSeedOption --seed N
//  - addSessionOptions  --module, --size, --fps, --config, --seed: a session's settings, for both
//  - findScenario  a file, or the name of one in arena/scenarios
//
// CLI11 puts the option's name before a check's message: "--size: must be WxH ...".
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "arena/session/session_settings.h"
#include "host/types.h"

namespace arena_cli {

inline constexpr int kBadUsage = 2;

// Empty when `text` is a size, which goes to `size`; else why not.
std::string parseSize(const std::string& text, Vector2& size);

// CLI11's own range check calls "abc" out of range; this one says it is not a number. NaN and the
// infinities are refused; what is echoed is escaped and cut.
CLI::Validator numberFrom(double min, double max);
// A finite number above 0, at most `max`.
CLI::Validator positiveNumber(double max);

// --seed N, for `run` and `play`: the random device the module reads follows N.
void addSeedOption(CLI::App& command, std::optional<std::uint32_t>& seed);

// The options of a session's settings (arena::SessionSettings), the same for `run` and `play`;
// `sizeText` keeps --size as given. `sizeIs` and `fpsIs` say what the size and the frame rate are
// in this command.
void addSessionOptions(CLI::App& command, arena::SessionSettings& settings, std::vector<std::string>& modules,
                       std::string& sizeText, const std::string& sizeIs, const std::string& fpsIs);
// --module as given (each time): the first is the session's module, the rest load beside it.
void takeModules(const std::vector<std::string>& modules, arena::SessionSettings& settings);

// `arena run demo` finds arena/scenarios/demo.scn: a bare name that is not a file, looked for in
// the current folder's arena/scenarios first, then in this build's. *looked says where it looked
// when the name is none of them.
std::string findScenario(const std::string& given, std::string* looked);

// Makes each non-empty path absolute against the working folder now, so that a plugin that changes
// the working folder (or a thread of it, between the host's checks) cannot move an output.
void makeAbsolute(std::initializer_list<std::string*> paths);

}  // namespace arena_cli
