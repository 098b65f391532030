// Raw RGBA pictures in a Matroska stream, each with its time: what the video recorder hands
// ffmpeg, so that a picture that stands for several video frames crosses the pipe once and ffmpeg's
// fps filter repeats it (after its colour conversion, so that is done once too).
//
// Index
//  - matroskaHead    the stream's start: one video track of uncompressed RGBA of a size
//  - matroskaFrame   the bytes before a picture's pixels: a cluster of one block at a video frame
//
// The segment and its clusters have known sizes except the segment, which is "unknown" (the stream
// is written as it goes). Times are in milliseconds (Matroska's default scale): video frame k is
// at round(k * 1000 / fps) ms, which the fps filter rounds back to k for any rate up to 1000.
#pragma once

#include <cstddef>
#include <string>

#include "host/types.h"

namespace arena {

std::string matroskaHead(Vector2 size, double fps);
std::string matroskaFrame(long long frame, double fps, std::size_t pixelBytes);

}  // namespace arena
