// Where the settings page's widgets are in a live session, measured in an arena of the session's
// size and settings file with the GUI driver: the layout is Dear ImGui's, the same in both, so a
// test that clicks with real input knows where to click.
#pragma once

#include <memory>
#include <string>

#include "arena/core/arena.h"
#include "arena/session/gui_driver.h"

namespace test_support {

struct WidgetRect {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    float cx() const { return (x0 + x1) * 0.5f; }
    float cy() const { return (y0 + y1) * 0.5f; }
};

class SettingsLayout {
public:
    // The module loaded and the settings page shown; error() says why not.
    SettingsLayout(Vector2 size, const std::string& config) : arena_(options(size, config)) {
        if (!arena_.load(TREVANTO_MODULE_PATH, &error_)) return;
        driver_ = std::make_unique<arena::GuiDriver>(arena_);
        if (!driver_->openSettingsPage()) error_ = driver_->lastError();
        else driver_->frames(2);  // Dear ImGui lays a new window out in its second frame
    }

    // The GUI driver, to make the changes the session's person makes before the next widget is
    // measured; null when the module did not load.
    arena::GuiDriver* driver() { return error_.empty() ? driver_.get() : nullptr; }

    // Where the widget at `path` is now; false (and error()) when it is not shown.
    bool locate(const std::string& path, WidgetRect& out) {
        if (!driver()) return false;
        float r[4];
        if (!driver_->locate(path, r)) {
            error_ = driver_->lastError();
            return false;
        }
        out = {r[0], r[1], r[2], r[3]};
        return true;
    }

    // Why the module, the page, a widget or the driver's last change failed.
    const std::string& error() const { return error_.empty() && driver_ ? driver_->lastError() : error_; }

private:
    static arena::ArenaOptions options(Vector2 size, const std::string& config) {
        arena::ArenaOptions o;
        o.canvasSize = size;
        o.configPath = config;
        return o;
    }

    arena::Arena arena_;
    std::unique_ptr<arena::GuiDriver> driver_;
    std::string error_;
};

}  // namespace test_support
