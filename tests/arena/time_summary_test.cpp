// Frame times in bounded memory against the plain computation: every time kept and sorted.
//
// Index
//  - the plain computation   nearest-rank percentiles of all the times
//  - TimeSummaryTest         a table of series (lengths, spreads) -> count, least, greatest exactly;
//                            percentiles exact up to kExactFrames, within 1 % past them
//  - TimeSummaryEdges        no frames, NaN and negative times, times beyond the bins
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "arena/session/time_summary.h"

namespace {

using arena::TimeSummary;

// --- the plain computation ------------------------------------------------------------------------

double nearestRank(std::vector<double> times, double p) {
    // Sorts its own copy, so the caller's series keeps its order. NaN must be replaced beforehand:
    // it breaks the ordering std::sort needs.
    std::sort(times.begin(), times.end());
    // Ranks count from 1: of two times, p = 0.25 gives ceil(0.5) = 1 and p = 0.9 gives ceil(1.8) =
    // 2. The clamp lifts p = 0 from rank 0 to the least time. There must be at least one time, or
    // the clamp's bounds cross.
    const std::size_t rank = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(p * times.size())), 1,
                                                     times.size());
    return times[rank - 1];
}

// --- TimeSummaryTest ----------------------------------------------------------------------------

struct Series {
    const char* name;
    std::size_t frames;
    enum Spread { Steady, Uniform, LogNormal, Stalls } spread;
};

// GoogleTest finds this by argument-dependent lookup and names the series in failure messages.
void PrintTo(const Series& s, std::ostream* os) { *os << s.name; }

std::vector<double> timesOf(const Series& s) {
    // The seed depends only on length and spread, so a failing series comes back on the next run.
    // Lengths one apart get separate draws, not one a prefix of the other.
    std::mt19937_64 random(s.frames * 31 + s.spread);
    std::uniform_real_distribution<double> uniform(0.001, 0.040);
    // The parameters describe the logarithm, so the median is 4 ms.
    std::lognormal_distribution<double> logNormal(std::log(0.004), 0.8);
    std::vector<double> times;
    for (std::size_t i = 0; i < s.frames; ++i) {
        switch (s.spread) {
            case Series::Steady: times.push_back(1.0 / 60.0); break;
            case Series::Uniform: times.push_back(uniform(random)); break;
            case Series::LogNormal: times.push_back(logNormal(random)); break;
            // Mostly half a millisecond, now and then a stall of seconds.
            case Series::Stalls:
                // Over 300,000 frames this makes 301 stalls, just over 0.1 %. The other 299,699
                // times stay under a millisecond, so p = 0.99 reads a short time while p = 0.999,
                // at rank 299,700, already lands on a stall of 2.5 s.
                times.push_back(i % 997 == 5 ? 2.5 + uniform(random) : 0.0005 + uniform(random) / 100);
                break;
        }
    }
    return times;
}

const Series kSeries[] = {
    {"OneFrame", 1, Series::Uniform},
    {"TwoFrames", 2, Series::Uniform},
    {"SteadyShort", 100, Series::Steady},
    {"UniformShort", 1000, Series::Uniform},
    {"ExactlyTheKeptFrames", TimeSummary::kExactFrames, Series::LogNormal},
    {"OneFramePastTheKept", TimeSummary::kExactFrames + 1, Series::LogNormal},
    {"UniformLong", 200'000, Series::Uniform},
    {"LogNormalLong", 200'000, Series::LogNormal},
    {"StallsLong", 300'000, Series::Stalls},
    {"SteadyLong", 100'000, Series::Steady},
};

class TimeSummaryTest : public testing::TestWithParam<Series> {};

TEST_P(TimeSummaryTest, MatchesThePlainComputation) {
    const std::vector<double> times = timesOf(GetParam());
    TimeSummary summary;
    for (double t : times) summary.add(t);
    EXPECT_EQ(summary.count(), times.size());
    EXPECT_EQ(summary.least(), *std::min_element(times.begin(), times.end()));
    EXPECT_EQ(summary.greatest(), *std::max_element(times.begin(), times.end()));
    // Taken from the constant, so the expectation follows when the limit changes; a series of
    // exactly that length must still match to the bit.
    const bool exact = times.size() <= TimeSummary::kExactFrames;
    for (double p : {0.0, 0.01, 0.25, 0.5, 0.9, 0.99, 0.999, 1.0}) {
        SCOPED_TRACE(p);
        const double plain = nearestRank(times, p);
        if (exact) EXPECT_EQ(summary.percentile(p), plain);
        else EXPECT_NEAR(summary.percentile(p), plain, plain * 0.01);
    }
}

// GoogleTest builds test names from these, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Series, TimeSummaryTest, testing::ValuesIn(kSeries),
                         [](const testing::TestParamInfo<Series>& info) { return std::string(info.param.name); });

// --- TimeSummaryEdges ---------------------------------------------------------------------------

TEST(TimeSummaryEdges, NoFramesGiveZeros) {
    const TimeSummary summary;
    EXPECT_EQ(summary.count(), 0u);
    EXPECT_EQ(summary.least(), 0.0);
    EXPECT_EQ(summary.greatest(), 0.0);
    EXPECT_EQ(summary.percentile(0.5), 0.0);
}

TEST(TimeSummaryEdges, NanAndNegativeTimesCountAsZeroAndTimesPastTheBinsStayInRange) {
    // Five odd times alone are checked exactly; the second round adds enough ordinary frames to go
    // past the exact limit.
    for (std::size_t extra : {std::size_t{0}, TimeSummary::kExactFrames}) {
        SCOPED_TRACE(extra);
        TimeSummary summary;
        std::vector<double> plain;
        for (std::size_t i = 0; i < extra; ++i) {
            summary.add(0.01);
            plain.push_back(0.01);
        }
        for (double t :
             {std::numeric_limits<double>::quiet_NaN(), -1.0, 1e-9, 5e4, std::numeric_limits<double>::infinity()}) {
            summary.add(t);
            // NaN needs its own test because NaN < 0.0 is false.
            plain.push_back(std::isnan(t) || t < 0.0 ? 0.0 : t);
        }
        EXPECT_EQ(summary.count(), plain.size());
        EXPECT_EQ(summary.least(), 0.0);
        EXPECT_EQ(summary.greatest(), std::numeric_limits<double>::infinity());
        for (double p : {0.0, 0.5, 0.9999, 1.0}) {
            const double got = summary.percentile(p), want = nearestRank(plain, p);
            // Infinity cannot go through the tolerance check, as infinity minus infinity is NaN;
            // for zero the relative tolerance would itself be zero.
            if (extra == 0 || std::isinf(want) || want == 0.0) EXPECT_EQ(got, want) << p;
            else EXPECT_NEAR(got, want, want * 0.01) << p;
        }
    }
}

}  // namespace
