// Files: the one writer, the one reader, checks of an output path.
//
// Index
//  - writeFileAtomically, removeLinkAt
//  - readWholeFile, fileText
//  - outputFileProblem, sameFile
#include "arena/base/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "arena/platform/platform.h"

namespace arena {

namespace fs = std::filesystem;

// --- writeFileAtomically, removeLinkAt ----------------------------------------------------------

namespace {

// Why `file` cannot be written, or empty: what stands at its path, and the folder it goes into. The
// link at the path has been removed already.
std::string placeProblem(const std::string& file) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(file, ec))) return "it is a directory";
    const fs::path folder = fs::path(file).parent_path();
    if (folder.empty()) return {};  // the current folder
    const fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status)) return "there is no folder " + folder.string();
    if (!fs::is_directory(status)) return folder.string() + " is not a folder";
    return {};
}

}  // namespace

bool writeFileAtomically(const std::string& file, const std::string& bytes, std::string* why) {
    removeLinkAt(file);
    std::string reason = placeProblem(file);
    if (reason.empty() && platform::replaceFile(file, bytes, &reason)) return true;
    if (why) *why = "cannot write " + file + ": " + reason;
    return false;
}

void removeLinkAt(const std::string& path) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) fs::remove(path, ec);
}

// --- readWholeFile, fileText --------------------------------------------------------------------

bool readWholeFile(const std::string& path, std::string& bytes, std::string* why, std::uintmax_t limit) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    bytes.clear();
    // The kind of file is asked first: opening a FIFO would wait for a writer, and reading a device
    // such as /dev/zero would never end.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return fail("no such file");
    if (ec) return fail(ec.message());
    if (status.type() == fs::file_type::directory) return fail("it is a directory");
    if (status.type() != fs::file_type::regular) return fail("it is not a regular file");
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return fail(errno == ENOENT ? "no such file" : errno ? std::strerror(errno) : "it cannot be opened");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size <= limit) bytes.reserve(static_cast<std::size_t>(size));
    char chunk[65536];
    std::size_t n = 0;
    while (bytes.size() <= limit && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    const bool failed = std::ferror(file) != 0;
    const int err = errno;
    std::fclose(file);
    if (failed) return fail(err ? std::strerror(err) : "it cannot be read");
    return true;
}

std::string fileText(const std::string& path) {
    std::string bytes;
    return readWholeFile(path, bytes) ? bytes : std::string();
}

// --- outputFileProblem, sameFile ---------------------------------------------------------------

namespace {

// Opens `file` for appending (creating it when there is none, and removing it again); why not, or empty.
std::string openable(const std::string& file) {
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
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && pa == pb;
}

}  // namespace arena
