// The live window where the arena is built without a window system (the Windows build: Debian has
// no SDL2 for MinGW). Opening one says so; `arena play` then ends as "could not start". The other
// members are never reached, since no window exists to call them on.
#include "arena/play/play_window.h"

namespace arena {

struct PlayWindow::Impl {};

PlayWindow::PlayWindow() : impl_(std::make_unique<Impl>()) {}
PlayWindow::~PlayWindow() = default;

std::unique_ptr<PlayWindow> PlayWindow::open(Gui&, Vector2, const std::string&, std::string* error, bool* noDisplay) {
    if (error)
        *error = "no live window here: this arena was built without SDL2 (Debian has none for Windows); "
                 "use the Linux build for the live session";
    if (noDisplay) *noDisplay = false;
    return nullptr;
}

PlayInput PlayWindow::events() { return {}; }
void PlayWindow::newFrame() {}
void PlayWindow::present() {}
Image PlayWindow::capture() { return {}; }
bool PlayWindow::vsync() const { return false; }
double PlayWindow::refreshRate() const { return 60.0; }
std::string PlayWindow::renderer() const { return {}; }
unsigned long PlayWindow::nativeId() const { return 0; }

}  // namespace arena
