// The one way a session writes its files.
#include "arena/session/output_files.h"

#include <filesystem>

#include "arena/platform/platform.h"

namespace arena {

bool writeFileAtomically(const std::string& file, const std::string& text, std::string* why) {
    std::error_code ec;
    std::string reason;
    if (std::filesystem::is_directory(file, ec)) reason = "it is a directory";
    else if (platform::replaceFile(file, text, &reason)) return true;
    if (why) *why = "cannot write " + file + ": " + reason;
    return false;
}

}  // namespace arena
