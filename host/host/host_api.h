// The host side of the seam: abstract objects that the host implements and the wrappers point at.
//
// Index
//  - CVarApi          one console variable
//  - CVarManagerApi   the console as one plugin sees it (log, variables, commands)
//  - ActorApi, BallApi, ServerApi, CameraApi   game objects
//  - GameApi          the game as one plugin sees it (drawables, timeouts, mode, objects)
//  - CanvasApi        one frame's 2D canvas
//
// A plugin never calls these directly; it goes through the handles in wrappers.h. Every call is a
// virtual call, so the module needs no symbol from the host, exactly as with the real host. Each
// object a plugin receives is tagged by the host with that plugin, which is how the host can drop
// everything a plugin handed it when the plugin is unloaded.
//
// The destructors are protected: a plugin never owns a host object.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/types.h"

class CanvasWrapper;
class GameWrapper;

namespace host {

class CVarApi {
public:
    virtual std::string name() = 0;
    virtual std::string description() = 0;
    virtual std::string stringValue() = 0;
    virtual bool boolValue() = 0;
    virtual int intValue() = 0;
    virtual float floatValue() = 0;
    virtual LinearColor colorValue() = 0;  // channels on the 0..255 scale
    virtual void setString(const std::string& value) = 0;
    virtual void setInt(int value) = 0;
    virtual void setFloat(float value) = 0;
    virtual void setColor(LinearColor value) = 0;  // channels on the 0..255 scale
    // The host writes the variable's value into the cell now and on every later change.
    virtual void bindTo(std::shared_ptr<bool> cell) = 0;
    virtual void bindTo(std::shared_ptr<int> cell) = 0;

protected:
    ~CVarApi() = default;
};

class CVarManagerApi {
public:
    virtual void log(const std::string& text) = 0;
    // Returns the variable; a name that exists already keeps its value. Never null.
    virtual CVarApi* registerCvar(const std::string& name, const std::string& defaultValue,
                                  const std::string& description, bool searchable, bool hasMin, float min, bool hasMax,
                                  float max, bool saveToCfg) = 0;
    // Null when no variable has this name.
    virtual CVarApi* getCvar(const std::string& name) = 0;
    virtual void executeCommand(const std::string& command, bool log) = 0;

protected:
    ~CVarManagerApi() = default;
};

class ActorApi {
public:
    virtual Vector location() = 0;

protected:
    ~ActorApi() = default;
};

class BallApi : public ActorApi {
public:
    virtual float radius() = 0;

protected:
    ~BallApi() = default;
};

class ServerApi : public ActorApi {
public:
    virtual BallApi* ball() = 0;  // null when the game event has no ball

protected:
    ~ServerApi() = default;
};

class CameraApi : public ActorApi {
public:
    virtual Rotator rotation() = 0;
    virtual float fov() = 0;  // horizontal, degrees

protected:
    ~CameraApi() = default;
};

class GameApi {
public:
    using Drawable = std::function<void(CanvasWrapper)>;
    using Timeout = std::function<void(GameWrapper*)>;

    virtual void registerDrawable(Drawable drawable) = 0;
    // Runs the callback once, `seconds` of game time from now; zero or less means the next frame.
    virtual void setTimeout(Timeout callback, float seconds) = 0;
    virtual bool isInFreeplay() = 0;
    virtual bool isInCustomTraining() = 0;
    virtual ServerApi* gameEventAsServer() = 0;  // null when there is no game event
    virtual CameraApi* camera() = 0;             // null when there is no camera

protected:
    ~GameApi() = default;
};

class CanvasApi {
public:
    virtual Vector2 size() = 0;
    virtual Vector2 project(Vector location) = 0;
    virtual Vector2F projectF(Vector location) = 0;
    virtual void setColor(LinearColor color) = 0;  // 0..255
    virtual void setPosition(Vector2 position) = 0;
    virtual void drawString(const std::string& text, float xScale, float yScale) = 0;
    virtual void drawLine(Vector2F start, Vector2F end) = 0;
    virtual void drawLine(Vector2F start, Vector2F end, float width) = 0;
    virtual void fillTriangle(Vector2 a, Vector2 b, Vector2 c, LinearColor color) = 0;  // 0..255

protected:
    ~CanvasApi() = default;
};

}  // namespace host
