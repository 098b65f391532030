// The console's `help`: what a person can type, and what one name means.
#pragma once

#include <string>
#include <vector>

#include "arena/console/console.h"

namespace arena {

inline constexpr const char* kHelpUsage = "help [NAME]: lists the commands and variables; with a NAME, what it does";

// `help` logs the commands with their usage and the variables with their descriptions; `help NAME`
// logs a variable's description, value and default, or a command's usage. Returns the refusal
// (unknown name, too many words), empty on success.
std::string help(Console& console, const std::vector<std::string>& args);

}  // namespace arena
