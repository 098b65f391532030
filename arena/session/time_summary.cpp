// Frame times in bounded memory.
//
// Index
//  - bins          which bin a time falls in, and the time a bin stands for
//  - TimeSummary   add, percentile
#include "arena/session/time_summary.h"

#include <algorithm>
#include <cmath>

namespace arena {

namespace {

constexpr double kLowest = 1e-6;  // seconds: the upper edge of bin 0
constexpr double kRatio = 1.01;   // each bin's upper edge over its lower one

}  // namespace

// --- bins ---------------------------------------------------------------------------------------

// Bin 0 holds times below kLowest; bin i >= 1 holds [kLowest * kRatio^(i-1), kLowest * kRatio^i).
std::size_t TimeSummary::binOf(double seconds) {
    if (!(seconds >= kLowest)) return 0;
    const double steps = std::log(seconds / kLowest) / std::log(kRatio);
    if (!(steps < static_cast<double>(kBins - 2))) return kBins - 1;  // also infinity
    return 1 + static_cast<std::size_t>(steps);
}

// The geometric middle of the bin.
double TimeSummary::middleOf(std::size_t bin) {
    if (bin == 0) return kLowest * 0.5;
    return kLowest * std::pow(kRatio, static_cast<double>(bin) - 0.5);
}

// --- TimeSummary --------------------------------------------------------------------------------

TimeSummary::TimeSummary() : bins_(kBins, 0) { exact_.reserve(kExactFrames); }

void TimeSummary::add(double seconds) {
    if (!(seconds > 0.0)) seconds = 0.0;
    if (count_ == 0) least_ = greatest_ = seconds;
    least_ = std::min(least_, seconds);
    greatest_ = std::max(greatest_, seconds);
    ++count_;
    if (exact_.size() < kExactFrames) exact_.push_back(seconds);
    ++bins_[binOf(seconds)];
}

double TimeSummary::percentile(double p) const {
    if (count_ == 0) return 0.0;
    const double wanted = std::ceil(p * static_cast<double>(count_));
    const std::size_t rank = wanted < 1.0 ? 1 : std::min(count_, static_cast<std::size_t>(wanted));
    if (rank == 1) return least_;
    if (rank == count_) return greatest_;
    if (count_ <= kExactFrames) {
        std::vector<double> sorted = exact_;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank - 1), sorted.end());
        return sorted[rank - 1];
    }
    std::uint64_t seen = 0;
    for (std::size_t bin = 0; bin < kBins; ++bin) {
        seen += bins_[bin];
        if (seen >= rank) return std::clamp(middleOf(bin), least_, greatest_);
    }
    return greatest_;
}

}  // namespace arena
