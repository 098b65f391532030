// The host's random device: what std::random_device says in the loaded modules, from a seed.
//
// While a SeededRandomDevice is engaged, every read of std::random_device in a module the arena
// has prepared (see platform.h) returns the next number of a sequence that the seed decides, so
// that the plugin's random targets are the same on every run with that seed. Each module load
// starts a sequence of its own, decided by the seed and how many loads came before it: a reload
// gives the same numbers on every run too. Only one SeededRandomDevice may be engaged at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace arena {

class SeededRandomDevice {
public:
    explicit SeededRandomDevice(std::optional<std::uint32_t> seed);  // no seed: the system's device
    ~SeededRandomDevice();
    SeededRandomDevice(const SeededRandomDevice&) = delete;
    SeededRandomDevice& operator=(const SeededRandomDevice&) = delete;

    std::optional<std::uint32_t> seed() const { return seed_; }
    bool engaged() const { return engaged_; }  // false without a seed, or when another was engaged first

    // A module is being loaded: its reads start the sequence of load number `loads` (0, 1, ...).
    void startLoad();
    std::uint64_t reads() const;  // numbers handed out since construction
    // Whether more than one thread has read the device since construction: then which thread got
    // which number depends on timing, and the same seed may give a module other numbers.
    bool readFromSeveralThreads() const;

private:
    std::optional<std::uint32_t> seed_;
    std::uint32_t loads_ = 0;
    bool engaged_ = false;
};

// A seed from the system's random source, for a run that was not given one.
std::uint32_t drawSeed();

// Reads a seed as the command line and scripts write it: a whole number from 0 to 4294967295.
// Empty when `text` is one; else why not.
std::string parseSeed(const std::string& text, std::uint32_t& seed);

}  // namespace arena
