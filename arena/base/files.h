// Files: the one way the arena writes an output, the one way it reads a whole file, and checks of an
// output path. Every output (reports, pages, pictures, goldens, summaries, JUnit files) is written by
// writeFileAtomically; a stream that grows while a session runs (a recording) opens its file after
// removeLinkAt.
//
// Index
//  - writeFileAtomically   the old file or the new one, never a part; links replaced, folders checked
//  - removeLinkAt          a link planted at an output's path goes, never its target
//  - readWholeFile         a file's bytes, refusing what is not a regular file; fileText
//  - outputFileProblem     why a path cannot be an output, asked before a session begins
//  - sameFile              two paths that name one file
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace arena {

// Writes `bytes` to `file` through a temporary file beside it ("FILE.saving"), flushed to disk, and a
// rename (platform::replaceFile), so that readers see the old file or the new one, never a part.
// Refused, with the file left as it is: a folder at `file`, a folder to write into that does not exist
// (or is not a folder), a read-only file. A symbolic link at `file` is removed first and the file
// written in its place: what the link named is never touched. False with "cannot write FILE: why" in
// *why (when given).
bool writeFileAtomically(const std::string& file, const std::string& bytes, std::string* why);

// Outputs stay where they are named: a symbolic link standing at an output's path (planted in an
// output folder, say) is removed, so that the write that follows makes a file of its own there
// instead of going to whatever the link names.
void removeLinkAt(const std::string& path);

// The whole of `path` into `bytes` (replacing what it held). Refused without opening it: no such
// file, a folder, a FIFO or a device (a FIFO would wait for a writer, /dev/zero never ends). Reading
// stops soon after `limit` bytes, as a file may grow while it is read: the caller tells a file that is
// too large by bytes.size() > limit. False with why in *why: "no such file", "it is a directory", "it
// is not a regular file", or the system's reason.
bool readWholeFile(const std::string& path, std::string& bytes, std::string* why = nullptr,
                   std::uintmax_t limit = std::numeric_limits<std::uintmax_t>::max());
// The whole file, or empty when it cannot be read (for files whose absence means "nothing there").
std::string fileText(const std::string& path);

// Why `file` cannot be written as an output, or empty: it is a directory, a FIFO or a device (a
// FIFO would hold the session until a reader comes), or it (or a file beside it, which an atomic
// write needs) cannot be created or opened for writing. Checked by creating or opening it; a file
// that did not exist is removed again.
std::string outputFileProblem(const std::string& file);

// Whether two paths name one file: the same path once made absolute and normal (the file need not
// exist yet), or the same file on disk (links).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace arena
