// A program fed through a pipe, in the Windows build: not made there. The video encoder the arena
// feeds (ffmpeg) comes from a Debian package, which the Windows build has no counterpart for, so
// `arena run --video` is refused at its start with this reason.
#include "arena/platform/fed_child.h"

namespace arena::platform {

std::string findProgram(const std::string&) { return {}; }

bool startFedChild(const std::vector<std::string>&, const std::string&, FedChild&, std::string* error) {
    if (error) *error = "the Windows build of the arena does not start programs fed through a pipe";
    return false;
}

bool feedChild(FedChild&, const void*, std::size_t, std::string* error) {
    if (error) *error = "no such program runs";
    return false;
}

int finishFedChild(FedChild&, int) { return -1; }

void stopFedChild(FedChild&) {}

}  // namespace arena::platform
