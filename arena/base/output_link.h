// Outputs stay where they are named: a symbolic link standing at an output's path (planted in an
// output folder, say) is removed before the output is written, so the write makes a file of its own
// there instead of going to whatever the link names. The link itself goes, never its target.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace arena {

inline void removeLinkAt(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) std::filesystem::remove(path, ec);
}

}  // namespace arena
