// Matroska's EBML: each element is its id, its size as a variable-length number, its payload.
#include "arena/scenario/matroska_frames.h"

#include <cmath>
#include <cstdint>

namespace arena {

namespace {

// A size in the fewest bytes: the length's marker bit, then the value (all ones is reserved).
std::string sizeOf(std::uint64_t v) {
    int length = 1;
    while (length < 8 && v >= (std::uint64_t{1} << (7 * length)) - 1) ++length;
    std::string out(static_cast<std::size_t>(length), '\0');
    v |= std::uint64_t{1} << (7 * length);
    for (int i = length - 1; i >= 0; --i, v >>= 8) out[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xff);
    return out;
}

std::string number(std::uint64_t v) {
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>(v & 0xff));
        v >>= 8;
    } while (v);
    return out;
}

std::string element(const std::string& id, const std::string& payload) { return id + sizeOf(payload.size()) + payload; }
std::string element(const std::string& id, std::uint64_t v) { return element(id, number(v)); }

std::string id(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

}  // namespace

std::string matroskaHead(Vector2 size, double fps) {
    const std::string ebml = element(id({0x1a, 0x45, 0xdf, 0xa3}),
                                     element(id({0x42, 0x86}), 1) + element(id({0x42, 0xf7}), 1) +
                                         element(id({0x42, 0xf2}), 4) + element(id({0x42, 0xf3}), 8) +
                                         element(id({0x42, 0x82}), std::string("matroska")) +
                                         element(id({0x42, 0x87}), 4) + element(id({0x42, 0x85}), 2));
    const std::string info = element(id({0x15, 0x49, 0xa9, 0x66}),
                                     element(id({0x2a, 0xd7, 0xb1}), 1000000) +  // times in milliseconds
                                         element(id({0x4d, 0x80}), std::string("arena")) +
                                         element(id({0x57, 0x41}), std::string("arena")));
    const std::string video = element(id({0xe0}), element(id({0xb0}), static_cast<std::uint64_t>(size.X)) +
                                                      element(id({0xba}), static_cast<std::uint64_t>(size.Y)) +
                                                      element(id({0x2e, 0xb5, 0x24}), std::string("RGBA")));
    const std::string track = element(
        id({0xae}), element(id({0xd7}), 1) + element(id({0x73, 0xc5}), 1) + element(id({0x83}), 1) +
                        element(id({0x86}), std::string("V_UNCOMPRESSED")) +
                        element(id({0x23, 0xe3, 0x83}), static_cast<std::uint64_t>(std::llround(1e9 / fps))) + video);
    // The segment's size is unknown: eight bytes of all ones after its length marker.
    const std::string segment = id({0x18, 0x53, 0x80, 0x67, 0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
    return ebml + segment + info + element(id({0x16, 0x54, 0xae, 0x6b}), track);
}

std::string matroskaFrame(long long frame, double fps, std::size_t pixelBytes) {
    const auto ms = static_cast<std::uint64_t>(std::llround(static_cast<double>(frame) * 1000.0 / fps));
    // A simple block of track 1 at the cluster's own time, a key frame; the pixels follow it.
    const std::string blockStart = id({0x81, 0x00, 0x00, 0x80});
    const std::string block = id({0xa3}) + sizeOf(blockStart.size() + pixelBytes) + blockStart;
    const std::string time = element(id({0xe7}), ms);
    return id({0x1f, 0x43, 0xb6, 0x75}) + sizeOf(time.size() + block.size() + pixelBytes) + time + block;
}

}  // namespace arena
