// A digest of what the plugins drew: one 64-bit number for a run of frames' canvas calls, so that
// two plays of one session can be compared frame for frame without keeping the calls.
//
// Every field of every call goes in (kind, colour, position, text, scales, line ends, width,
// triangle corners), floats by their bits: the same digest means the same calls to the bit, up to
// the odds of a 64-bit collision. The calls' order counts.
#pragma once

#include <cstdint>
#include <vector>

namespace arena {

struct CanvasCall;

inline constexpr std::uint64_t kEmptyDigest = 0xcbf29ce484222325ull;  // FNV-1a's offset basis

// `digest` with one frame's calls folded in, and the frame's end marked (two frames of one call
// each differ from one frame of both).
std::uint64_t foldFrame(std::uint64_t digest, const std::vector<CanvasCall>& calls);

}  // namespace arena
