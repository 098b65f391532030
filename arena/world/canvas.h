// The frame's canvas: projection of world points and 2D drawing, optionally recorded.
//
// Index
//  - Projector   the camera model: rotation from the Rotator (quaternion, 65536 units per turn),
//                horizontal FOV, the canvas's aspect ratio. The plugin's view frustum assumes exactly
//                this model: the near rectangle of its frustum fills the canvas.
//  - CanvasCall  one recorded call
//  - Canvas      implements the host's CanvasApi; draws into a Dear ImGui draw list when it has one
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "arena/base/host_calls.h"
#include "arena/base/plugin_id.h"
#include "arena/world/world.h"
#include "host/host_api.h"

struct ImDrawList;
struct ImFont;

namespace arena {

class Projector {
public:
    Projector(const Camera& camera, Vector2 canvasSize);

    // Screen point of a world point, in pixels from the top left. A point behind the camera is
    // projected through its mirror image in the camera plane (|depth|); a point on the camera plane
    // or at infinity yields a non-finite result. Never undefined behaviour.
    Vector2F projectF(Vector point) const;
    // projectF clamped to +-2^30 and truncated toward zero; NaN becomes 0.
    Vector2 project(Vector point) const;
    // Distance in front of the camera along its forward axis (negative behind).
    double depth(Vector point) const;
    // Pixels per world unit at depth 1: (width / 2) / tan(fov / 2).
    double focalLength() const;
    Vector2 canvasSize() const { return size_; }

    struct Axes {
        double forward[3], right[3], up[3];
    };
    const Axes& axes() const { return axes_; }

private:
    Axes axes_;
    double location_[3];
    double focal_;
    Vector2 size_;
};

struct CanvasCall {
    enum class Kind { SetColor, SetPosition, DrawString, DrawLine, DrawLineWidth, FillTriangle };
    Kind kind;
    LinearColor color{};  // SetColor, FillTriangle; also the colour in effect for draws
    Vector2 position{};   // SetPosition; also the position in effect for DrawString
    std::string text;     // DrawString
    float xScale = 0.0f;  // DrawString
    float yScale = 0.0f;
    Vector2F start{}, end{};    // DrawLine*
    float width = 0.0f;         // DrawLineWidth
    Vector2 a{}, b{}, c{};      // FillTriangle
    PluginId by = kArenaOwner;  // the plugin whose drawable made the call
};

// Where and how the canvas draws when it has a draw list.
struct CanvasTarget {
    ImDrawList* drawList = nullptr;
    ImFont* font = nullptr;
    float baseFontSize = 16.0f;  // pixel height of text at scale 1.0
};

class Canvas final : public host::CanvasApi {
public:
    Canvas(const Projector& projector, bool record, CanvasTarget target = {});

    Vector2 size() override;
    Vector2 project(Vector location) override;
    Vector2F projectF(Vector location) override;
    void setColor(LinearColor color) override;
    void setPosition(Vector2 position) override;
    void drawString(const std::string& text, float xScale, float yScale) override;
    void drawLine(Vector2F start, Vector2F end) override;
    void drawLine(Vector2F start, Vector2F end, float width) override;
    void fillTriangle(Vector2 a, Vector2 b, Vector2 c, LinearColor color) override;

    // Every call, projections included, also goes to `log` while it is on (null: none).
    void traceInto(HostCallLog* log) { log_ = log; }

    const std::vector<CanvasCall>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    // Exchanges the recorded calls with `other`: a caller that keeps many frames' calls reuses
    // their storage instead of copying.
    void swapCalls(std::vector<CanvasCall>& other) { calls_.swap(other); }
    // Starts a drawable's turn: default colour (opaque white) and position, the given target, the
    // plugin the calls are recorded as made by. Recorded calls are kept, so one canvas can collect
    // a whole frame without reallocating.
    void begin(CanvasTarget target, PluginId by = kArenaOwner);

    // Dear ImGui reserves four vertices per byte of a string at once, and one reservation must stay
    // below its 65,536-vertex reach: a longer string is drawn up to this many bytes (at a character
    // boundary) and recorded whole.
    static constexpr std::size_t kMaxDrawnStringBytes = 16000;
    // The length of the first string drawn cut since the last call, then 0 until another is cut.
    std::size_t takeCutString() { return std::exchange(cutString_, 0); }

private:
    // A new recorded call with the colour and position in effect; null when not recording.
    CanvasCall* record(CanvasCall::Kind kind);

    const Projector& projector_;
    bool record_;
    CanvasTarget target_;
    LinearColor color_{255.0f, 255.0f, 255.0f, 255.0f};
    Vector2 position_{};
    std::vector<CanvasCall> calls_;
    HostCallLog* log_ = nullptr;
    std::size_t cutString_ = 0;
    PluginId by_ = kArenaOwner;
};

}  // namespace arena
