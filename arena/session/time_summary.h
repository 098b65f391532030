// Wall times of many frames in bounded memory: count, least and greatest exactly, percentiles
// exact for the first frames and within 1 % after.
//
// Index
//  - TimeSummary   add a time; count, least, greatest, nearest-rank percentile
//
// A session may run for days at thousands of frames a second, so the times are not all kept: the
// first kExactFrames are, and every time also goes into a histogram of bins 1 % wide on a log scale
// (1 us to 10,000 s; shorter times share the lowest bin, longer the highest). Up to kExactFrames
// frames a percentile is the frame's own time; past them it is the middle of the bin that frame lies
// in, held between the least and greatest times, so within 1 % of it (0.5 % but for rounding at a
// bin's edge; below 1 us, within 1 us). The memory is fixed: about 50 KB per summary, whatever the length of the session.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace arena {

class TimeSummary {
public:
    static constexpr std::size_t kExactFrames = 4096;

    TimeSummary();

    // A frame's time in seconds. NaN is counted as 0; a negative time (a clock stepped back) as 0 too.
    void add(double seconds);

    std::size_t count() const { return count_; }
    double least() const { return count_ ? least_ : 0.0; }
    double greatest() const { return count_ ? greatest_ : 0.0; }
    // The nearest-rank percentile: the time of the frame ranked ceil(p * count) in ascending order
    // (at least the first); 0 when there are no frames. p = 0.5 is the median (the lower of the two
    // middle frames when their number is even).
    double percentile(double p) const;

private:
    static constexpr std::size_t kBins = 2316;  // 1 + ln(1e10) / ln(1.01), rounded up
    static std::size_t binOf(double seconds);
    static double middleOf(std::size_t bin);

    std::size_t count_ = 0;
    double least_ = 0.0, greatest_ = 0.0;
    std::vector<double> exact_;  // the first kExactFrames times, in arrival order
    std::vector<std::uint64_t> bins_;
};

}  // namespace arena
