// The one way a session writes its files, and checks of an output path.
//
// Index
//  - writeFileAtomically
//  - outputFileProblem, sameFile
#include "arena/session/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "arena/base/output_link.h"
#include "arena/platform/platform.h"

namespace arena {

// --- writeFileAtomically ------------------------------------------------------------------------

bool writeFileAtomically(const std::string& file, const std::string& text, std::string* why) {
    std::error_code ec;
    std::string reason;
    removeLinkAt(file);
    if (std::filesystem::is_directory(file, ec)) reason = "it is a directory";
    else if (platform::replaceFile(file, text, &reason)) return true;
    if (why) *why = "cannot write " + file + ": " + reason;
    return false;
}

// --- outputFileProblem, sameFile ---------------------------------------------------------------

namespace {

// Opens `file` for appending (creating it when there is none, and removing it again); why not, or empty.
std::string openable(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool existed = fs::exists(fs::symlink_status(file, ec));
    errno = 0;
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (!f) return errno ? std::strerror(errno) : "it cannot be opened";
    std::fclose(f);
    if (!existed) fs::remove(file, ec);
    return {};
}

}  // namespace

std::string outputFileProblem(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::is_directory(status)) return "it is a directory";
    if (fs::exists(status) && !fs::is_regular_file(status))
        return fs::is_fifo(status) ? "it is a FIFO, not a regular file" : "it is not a regular file";
    if (std::string why = openable(file); !why.empty()) return why;
    // The atomic write goes through FILE.saving beside the file (see platform::replaceFile).
    if (std::string why = openable(file + ".saving"); !why.empty())
        return "cannot create a file beside it (" + why + ")";
    return {};
}

bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && pa == pb;
}

}  // namespace arena
