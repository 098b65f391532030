// The host's random device: SplitMix64 from the seed and the load number.
//
// Index
//  - sequence             the engaged device's state and its next number (SplitMix64)
//  - SeededRandomDevice
//  - drawSeed, parseSeed
//
// Traps:
//  - A module reads the device from inside a plugin call on the arena's thread, but the platform's
//    hook may be called from any thread: the state is one atomic, advanced with fetch_add.
//    Reads from two threads at once get numbers in an order the seed does not decide, so the first
//    reading thread is kept and a read from another one is noted (readFromSeveralThreads).
//  - drawSeed reads std::random_device, which on Linux is the hook itself (process-wide): it must
//    be called while no SeededRandomDevice is engaged, as the commands do before they make an arena.
#include "arena/base/random_device.h"

#include <atomic>
#include <charconv>
#include <random>

#include "arena/base/text.h"
#include "arena/platform/platform.h"

namespace {

// --- sequence

std::atomic<const arena::SeededRandomDevice*> g_owner{nullptr};
std::atomic<std::uint64_t> g_state{0};
std::atomic<std::uint64_t> g_reads{0};

constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::atomic<const void*> g_firstReader{nullptr};
std::atomic<bool> g_severalReaders{false};

// A thread's own address: one per running thread, no call into the system.
const void* thisThread() {
    thread_local const char tag = 0;
    return &tag;
}

std::uint32_t next() {
    g_reads.fetch_add(1, std::memory_order_relaxed);
    const void* reader = thisThread();
    const void* first = nullptr;
    if (!g_firstReader.compare_exchange_strong(first, reader, std::memory_order_relaxed) && first != reader)
        g_severalReaders.store(true, std::memory_order_relaxed);
    const std::uint64_t state = g_state.fetch_add(kGamma, std::memory_order_relaxed) + kGamma;
    return static_cast<std::uint32_t>(mix(state) >> 32);
}

}  // namespace

namespace arena {

// --- SeededRandomDevice

SeededRandomDevice::SeededRandomDevice(std::optional<std::uint32_t> seed) : seed_(seed) {
    if (!seed_) return;
    const SeededRandomDevice* expected = nullptr;
    if (!g_owner.compare_exchange_strong(expected, this)) return;
    engaged_ = true;
    g_reads.store(0, std::memory_order_relaxed);
    g_firstReader.store(nullptr, std::memory_order_relaxed);
    g_severalReaders.store(false, std::memory_order_relaxed);
    g_state.store(mix(static_cast<std::uint64_t>(*seed_) << 32), std::memory_order_relaxed);
    platform::engageRandomDevice(&next);
}

SeededRandomDevice::~SeededRandomDevice() {
    if (!engaged_) return;
    platform::releaseRandomDevice();
    g_owner.store(nullptr, std::memory_order_release);
}

void SeededRandomDevice::startLoad() {
    if (!engaged_) return;
    // The seed in the high half, the load number in the low half: no two loads share a sequence.
    g_state.store(mix((static_cast<std::uint64_t>(*seed_) << 32) | loads_), std::memory_order_relaxed);
    ++loads_;
}

std::uint64_t SeededRandomDevice::reads() const { return engaged_ ? g_reads.load(std::memory_order_relaxed) : 0; }

bool SeededRandomDevice::readFromSeveralThreads() const {
    return engaged_ && g_severalReaders.load(std::memory_order_relaxed);
}

// --- drawSeed, parseSeed

std::uint32_t drawSeed() {
    try {
        std::random_device device;
        return static_cast<std::uint32_t>(device());
    } catch (...) {
        // No system source: the machine's clock still differs from run to run.
        const auto ns = static_cast<std::uint64_t>(platform::realSteadyNs());
        return static_cast<std::uint32_t>(mix(ns));
    }
}

std::string parseSeed(const std::string& text, std::uint32_t& seed) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || stop != end)
        return "must be a whole number from 0 to 4294967295, not \"" + visible(text) + "\"";
    seed = value;
    return {};
}

}  // namespace arena
