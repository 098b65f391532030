// FNV-1a over the bytes of each field, in a fixed order.
#include "arena/session/drawing_digest.h"

#include <cstring>
#include <string>

#include "arena/world/canvas.h"

namespace arena {

namespace {

// Folds canvas calls into a running 64-bit state, byte by byte. The caller hands in the previous
// digest and gets the next one back, so frames chain with nothing kept here. Field order and the
// widening of integers to 64 bits shape the result: changing either changes the digests.
struct Fnv {
    std::uint64_t h;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    void f(float v) {
        std::uint32_t bits;
        // Copying the bits makes 0.0 and -0.0 count as different.
        std::memcpy(&bits, &v, sizeof bits);
        bytes(&bits, sizeof bits);
    }
    void i(std::int64_t v) { bytes(&v, sizeof v); }
};

}  // namespace

std::uint64_t foldFrame(std::uint64_t digest, const std::vector<CanvasCall>& calls) {
    Fnv fnv{digest};
    for (const CanvasCall& c : calls) {
        fnv.i(static_cast<int>(c.kind));
        fnv.f(c.color.R), fnv.f(c.color.G), fnv.f(c.color.B), fnv.f(c.color.A);
        fnv.i(c.position.X), fnv.i(c.position.Y);
        // The length goes first, so a text's end cannot blur into the fields after it.
        fnv.i(static_cast<std::int64_t>(c.text.size()));
        fnv.bytes(c.text.data(), c.text.size());
        fnv.f(c.xScale), fnv.f(c.yScale);
        fnv.f(c.start.X), fnv.f(c.start.Y), fnv.f(c.end.X), fnv.f(c.end.Y), fnv.f(c.width);
        fnv.i(c.a.X), fnv.i(c.a.Y), fnv.i(c.b.X), fnv.i(c.b.Y), fnv.i(c.c.X), fnv.i(c.c.Y);
    }
    fnv.i(-1);  // the frame's end
    return fnv.h;
}

}  // namespace arena
