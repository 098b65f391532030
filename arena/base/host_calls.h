// A record of what plugins ask of the host, call by call, for tests that pin the sequence.
//
// Index
//  - HostCall       one call: what was called, with its arguments
//  - HostCallLog    the record; off until started, so a normal frame pays one test per call
//
// The arena's game views, canvases and console views add to it. Numbers are kept as the plugin
// passed them (floats and ints widen to double exactly), and two calls are the same only when every
// number has the same bits: the record tells apart what a screen would not.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace arena {

struct HostCall {
    // Named as the plugin calls them.
    enum class Kind {
        IsInFreeplay,
        IsInCustomTraining,
        GetGameEventAsServer,
        GetCamera,
        SetTimeout,
        RegisterDrawable,
        GetBall,
        GetLocation,
        GetRadius,
        GetRotation,
        GetFOV,  // game objects
        GetSize,
        Project,
        ProjectF,
        SetColor,
        SetPosition,
        DrawString,
        DrawLine,
        DrawLineWidth,
        FillTriangle,  // canvas
        GetCvar,
        RegisterCvar,
        Log,
        ExecuteCommand,
        ReadCvar,
        WriteCvar,
        BindCvar  // console
    };
    Kind kind;
    const char* object = "";  // for GetLocation: "ball", "server" or "camera"; ReadCvar: the type
    std::string text;         // a variable's name, a command, a string drawn, a log line
    double numbers[10] = {};
    int count = 0;  // how many numbers

    HostCall(Kind k, std::initializer_list<double> values = {}, std::string t = {}, const char* o = "");
    std::string describe() const;  // for test failures, e.g. "Project(440, 5120, 450)"
};

bool operator==(const HostCall& a, const HostCall& b);

class HostCallLog {
public:
    void start();  // clears the record and turns it on
    void stop();
    // Adds the call `make()` builds. Building it is kept out of line and happens only while the
    // record is on: the game views and canvases call this on every host call, and with the record
    // off that costs one test, not a stack frame big enough for a HostCall.
    template <class Make>
    void addMade(Make make) {
        if (on_) [[unlikely]]
            build(make);
    }
    const std::vector<HostCall>& calls() const { return calls_; }
    // Hands the record over to `into` (and the record keeps `into`'s old storage, emptied): for
    // callers that keep many records without copying them.
    void take(std::vector<HostCall>& into) {
        into.swap(calls_);
        calls_.clear();
    }

private:
    template <class Make>
    [[gnu::noinline, gnu::cold]] void build(Make& make) {
        calls_.push_back(make());
    }

    bool on_ = false;
    std::vector<HostCall> calls_;
};

}  // namespace arena
