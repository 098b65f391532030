// Handles through which a plugin talks to the host.
//
// Index
//  - CVarWrapper, CVarManagerWrapper       console variables, log, commands
//  - ActorWrapper, BallWrapper, ServerWrapper, CameraWrapper   game objects
//  - GameWrapper                           drawables, timeouts, game mode, objects
//  - CanvasWrapper                         one frame's canvas
//
// Every handle is a pointer to a host object (host_api.h), null for "no object". Copying a handle
// copies the pointer; a handle owns nothing. A call on a null handle does nothing and returns a
// zero value, so a plugin that forgets a check draws nothing instead of crashing the game.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "host/host_api.h"

// The null test sits in every method, so callers can chain calls on a variable that may not exist.
// The price is that a missing variable reads the same as one holding false, 0, an empty string or
// a fully transparent black; only IsNull tells them apart.
class CVarWrapper {
public:
    explicit CVarWrapper(host::CVarApi* cvar = nullptr) : cvar_(cvar) {}

    bool IsNull() const { return cvar_ == nullptr; }

    std::string getCVarName() { return cvar_ ? cvar_->name() : std::string(); }
    std::string getDescription() { return cvar_ ? cvar_->description() : std::string(); }
    std::string getStringValue() { return cvar_ ? cvar_->stringValue() : std::string(); }
    bool getBoolValue() { return cvar_ && cvar_->boolValue(); }
    int getIntValue() { return cvar_ ? cvar_->intValue() : 0; }
    float getFloatValue() { return cvar_ ? cvar_->floatValue() : 0.0f; }
    LinearColor getColorValue() { return cvar_ ? cvar_->colorValue() : LinearColor{}; }

    void setValue(const std::string& value) {
        if (cvar_) cvar_->setString(value);
    }
    void setValue(const char* value) {
        if (cvar_) cvar_->setString(value);
    }
    // Overloads are chosen by the argument's static type: true promotes to int and reaches the
    // host as setInt(1), while a double such as 0.5 is ambiguous between int and float and does
    // not compile, so write 0.5f.
    void setValue(int value) {
        if (cvar_) cvar_->setInt(value);
    }
    void setValue(float value) {
        if (cvar_) cvar_->setFloat(value);
    }
    void setValue(LinearColor value) {
        if (cvar_) cvar_->setColor(value);
    }

    // The shared pointer is taken by value and moved on, handing the caller's reference to the
    // host. On a null handle it is simply released, and the cell keeps whatever value the plugin
    // gave it.
    void bindTo(std::shared_ptr<bool> cell) {
        if (cvar_) cvar_->bindTo(std::move(cell));
    }
    void bindTo(std::shared_ptr<int> cell) {
        if (cvar_) cvar_->bindTo(std::move(cell));
    }

private:
    host::CVarApi* cvar_;
};

class CVarManagerWrapper {
public:
    explicit CVarManagerWrapper(host::CVarManagerApi* console = nullptr) : console_(console) {}

    bool IsNull() const { return console_ == nullptr; }

    void log(const std::string& text) {
        if (console_) console_->log(text);
    }

    // min and max are passed on even when hasMin and hasMax are false, so the flags must be set
    // for a limit to be declared. Without a console the result is a null handle, on which a
    // chained bindTo does nothing.
    CVarWrapper registerCvar(const std::string& name, const std::string& defaultValue,
                             const std::string& description = "", bool searchable = true, bool hasMin = false,
                             float min = 0.0f, bool hasMax = false, float max = 0.0f, bool saveToCfg = true) {
        if (!console_) return CVarWrapper();
        return CVarWrapper(
            console_->registerCvar(name, defaultValue, description, searchable, hasMin, min, hasMax, max, saveToCfg));
    }

    // No console and no such variable both end as a null handle. DrawScoreboard relies on this
    // when it reads a colour straight from the result.
    CVarWrapper getCvar(const std::string& name) { return CVarWrapper(console_ ? console_->getCvar(name) : nullptr); }

    void executeCommand(const std::string& command, bool log = true) {
        if (console_) console_->executeCommand(command, log);
    }

private:
    host::CVarManagerApi* console_;
};

class ActorWrapper {
public:
    explicit ActorWrapper(host::ActorApi* actor = nullptr) : actor_(actor) {}

    bool IsNull() const { return actor_ == nullptr; }
    Vector GetLocation() const { return actor_ ? actor_->location() : Vector{}; }

protected:
    // Derived handles add no pointer of their own; they cast this one back down, so it must point
    // at the type their constructor took.
    host::ActorApi* actor_;
};

class BallWrapper : public ActorWrapper {
public:
    explicit BallWrapper(host::BallApi* ball = nullptr) : ActorWrapper(ball) {}

    float GetRadius() const { return actor_ ? ball()->radius() : 0.0f; }

private:
    // The static_cast is unchecked. It holds because the constructor accepts only a BallApi, and
    // it is used only after actor_ has been tested.
    host::BallApi* ball() const { return static_cast<host::BallApi*>(actor_); }
};

class ServerWrapper : public ActorWrapper {
public:
    explicit ServerWrapper(host::ServerApi* server = nullptr) : ActorWrapper(server) {}

    // Null at either step, no server or no ball, gives a null BallWrapper, so one IsNull on the
    // result covers both.
    BallWrapper GetBall() const { return BallWrapper(actor_ ? server()->ball() : nullptr); }

private:
    host::ServerApi* server() const { return static_cast<host::ServerApi*>(actor_); }
};

class CameraWrapper : public ActorWrapper {
public:
    explicit CameraWrapper(host::CameraApi* camera = nullptr) : ActorWrapper(camera) {}

    // Zero is also a real rotation, so test IsNull before building a view from it.
    Rotator GetRotation() const { return actor_ ? camera()->rotation() : Rotator{}; }
    float GetFOV() const { return actor_ ? camera()->fov() : 0.0f; }

private:
    host::CameraApi* camera() const { return static_cast<host::CameraApi*>(actor_); }
};

// Colour and position live in the host's canvas, so copies of the handle share them. Set both
// before DrawString; FillTriangle takes its own colour.
class CanvasWrapper {
public:
    explicit CanvasWrapper(host::CanvasApi* canvas = nullptr) : canvas_(canvas) {}

    bool IsNull() const { return canvas_ == nullptr; }

    // A null canvas gives 0 x 0, and ViewFrustum divides width by height.
    Vector2 GetSize() { return canvas_ ? canvas_->size() : Vector2{}; }
    Vector2 Project(Vector location) { return canvas_ ? canvas_->project(location) : Vector2{}; }
    Vector2F ProjectF(Vector location) { return canvas_ ? canvas_->projectF(location) : Vector2F{}; }

    void SetColor(LinearColor color) {
        if (canvas_) canvas_->setColor(color);
    }
    void SetPosition(Vector2 position) {
        if (canvas_) canvas_->setPosition(position);
    }
    void DrawString(const std::string& text, float xScale = 1.0f, float yScale = 1.0f) {
        if (canvas_) canvas_->drawString(text, xScale, yScale);
    }
    void DrawLine(Vector2F start, Vector2F end) {
        if (canvas_) canvas_->drawLine(start, end);
    }
    // WorldLine::Draw uses this overload for any thickness other than exactly 1.
    void DrawLine(Vector2F start, Vector2F end, float width) {
        if (canvas_) canvas_->drawLine(start, end, width);
    }
    void FillTriangle(Vector2 a, Vector2 b, Vector2 c, LinearColor color) {
        if (canvas_) canvas_->fillTriangle(a, b, c, color);
    }

private:
    host::CanvasApi* canvas_;
};

class GameWrapper {
public:
    explicit GameWrapper(host::GameApi* game = nullptr) : game_(game) {}

    bool IsNull() const { return game_ == nullptr; }

    void RegisterDrawable(host::GameApi::Drawable drawable) {
        if (game_) game_->registerDrawable(std::move(drawable));
    }
    // On a null handle the callback is destroyed without running, so a callback that re-arms
    // itself stops there.
    void SetTimeout(host::GameApi::Timeout callback, float seconds) {
        if (game_) game_->setTimeout(std::move(callback), seconds);
    }
    bool IsInFreeplay() { return game_ && game_->isInFreeplay(); }
    bool IsInCustomTraining() { return game_ && game_->isInCustomTraining(); }
    // Asked of the host afresh on each call, with nothing cached here.
    ServerWrapper GetGameEventAsServer() { return ServerWrapper(game_ ? game_->gameEventAsServer() : nullptr); }
    CameraWrapper GetCamera() { return CameraWrapper(game_ ? game_->camera() : nullptr); }

private:
    host::GameApi* game_;
};
