// `arena play` where the arena has no window of its own (the Windows build: Debian has no MinGW
// build of SDL2). The command says so and ends as "could not start".
#include <ostream>

#include "arena/play.h"

namespace arena {

int runPlay(const PlayOptions&, std::ostream&, std::ostream& err) {
    err << "arena play: this build of the arena has no window (no SDL2 for Windows); "
           "use the Linux build for the live session\n";
    return 2;
}

}  // namespace arena
