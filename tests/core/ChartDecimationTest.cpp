// Thinning measured series for the charts: against a brute-force reference
// on random series, and the edge cases by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "measurements/ChartDecimation.h"

using namespace zmk;

namespace {

// The rule written out the slow way: every column of every run scans all
// the samples.
std::vector<ChartRun> Reference(const std::vector<ChartSample>& samples, double from, double to, int width) {
    std::vector<ChartRun> runs;
    if (width < 1) return runs;
    const int n = int(samples.size());
    // Inside the range, and the nearest sample on each side.
    std::vector<int> taken;
    int before = -1, after = -1;
    for (int i = 0; i < n; ++i) {
        if (samples[size_t(i)].x < from) before = i;
        else if (samples[size_t(i)].x > to) {
            if (after < 0) after = i;
        } else taken.push_back(i);
    }
    if (before >= 0) taken.insert(taken.begin(), before);
    if (after >= 0) taken.push_back(after);

    auto column = [&](int i) { return ChartColumn(samples[size_t(i)].x, from, to, width); };
    // Runs of valid samples, split where a gap crosses a column boundary.
    std::vector<std::vector<int>> members;
    bool gap = false;
    int lastColumn = 0;
    for (int i : taken) {
        const ChartSample& s = samples[size_t(i)];
        if (!s.valid || !std::isfinite(s.y)) {
            gap = true;
            continue;
        }
        if (members.empty() || (gap && column(i) != lastColumn)) members.emplace_back();
        members.back().push_back(i);
        lastColumn = column(i);
        gap = false;
    }
    for (const std::vector<int>& m : members) {
        ChartRun run;
        for (int c = -1; c <= width; ++c) {
            std::vector<int> in;
            for (int i : m)
                if (column(i) == c) in.push_back(i);
            if (in.empty()) continue;
            int low = in.front(), high = in.front();
            for (int i : in) {
                if (samples[size_t(i)].y < samples[size_t(low)].y) low = i;
                if (samples[size_t(i)].y > samples[size_t(high)].y) high = i;
            }
            std::vector<int> keep{in.front(), low, high, in.back()};
            std::sort(keep.begin(), keep.end());
            keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
            for (int i : keep) run.push_back({samples[size_t(i)].x, samples[size_t(i)].y});
        }
        runs.push_back(run);
    }
    return runs;
}

std::vector<ChartSample> Series(std::initializer_list<double> ys) {
    std::vector<ChartSample> s;
    double x = 0;
    for (double y : ys) s.push_back({x++, y, !std::isnan(y)});
    return s;
}

constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(ChartDecimation, MatchesTheBruteForceRuleOnRandomSeries) {
    std::mt19937 random(20240301);
    for (int round = 0; round < 400; ++round) {
        const int n = int(random() % 300);
        std::vector<ChartSample> samples;
        double x = double(random() % 50);
        const int invalidEvery = 2 + int(random() % 30);
        for (int i = 0; i < n; ++i) {
            x += double(random() % 4);  // equal times happen too
            const bool valid = random() % invalidEvery != 0;
            samples.push_back({x, double(int(random() % 200)) / 10.0 - 5.0, valid});
        }
        if (n > 3 && round % 7 == 0) samples[size_t(n / 2)].y = Gap;  // a value that is not a number
        const int width = 1 + int(random() % 40);
        double from = double(random() % 200), to = from + double(random() % 600);
        if (round % 5 == 0) from = to;  // an empty range
        SCOPED_TRACE(testing::Message() << "round " << round << " n " << n << " width " << width);
        const std::vector<ChartRun> got = DecimateSeries(samples, from, to, width);
        ASSERT_EQ(got, Reference(samples, from, to, width));
        for (const ChartRun& run : got) {
            EXPECT_FALSE(run.empty());
            EXPECT_LE(run.size(), size_t(4 * (width + 2)));
            EXPECT_TRUE(std::is_sorted(run.begin(), run.end(),
                                       [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; }));
        }
    }
}

TEST(ChartDecimation, EdgeCases) {
    struct Case {
        const char* name;
        std::vector<ChartSample> samples;
        double from, to;
        int width;
        std::vector<ChartRun> expected;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0, 10, 100, {}},
        {"one point", Series({3}), 0, 10, 100, {{{0, 3}}}},
        {"one point, empty range", Series({3}), 0, 0, 100, {{{0, 3}}}},
        {"no width", Series({1, 2}), 0, 1, 0, {}},
        {"all invalid", Series({Gap, Gap, Gap}), 0, 2, 100, {}},
        {"gap in the middle", Series({1, 2, Gap, 4, 5}), 0, 4, 100, {{{0, 1}, {1, 2}}, {{3, 4}, {4, 5}}}},
        {"gap at both ends", Series({Gap, 2, 3, Gap}), 0, 3, 100, {{{1, 2}, {2, 3}}}},
        {"a lone point between gaps", Series({1, Gap, 3, Gap, 5}), 0, 4, 100, {{{0, 1}}, {{2, 3}}, {{4, 5}}}},
        // Five points in one column: first, lowest, highest, last.
        {"one column", Series({2, 9, 1, 5, 3}), 0, 4, 1, {{{0, 2}, {1, 9}, {2, 1}, {4, 3}}}},
        // A gap inside one column cannot be seen: the run goes on.
        {"gap narrower than a column", Series({1, Gap, 3, 4, 5, 6}), 0, 5, 2, {{{0, 1}, {2, 3}, {3, 4}, {5, 6}}}},
        // Zoomed in: the nearest point outside on each side is kept.
        {"neighbours outside the range", Series({1, 2, 3, 4, 5, 6}), 2, 3, 10, {{{1, 2}, {2, 3}, {3, 4}, {4, 5}}}},
        {"invalid neighbour", Series({1, Gap, 3, 4}), 2, 3, 10, {{{2, 3}, {3, 4}}}},
        // A range between two points: the line crosses it.
        {"range between points", {{0, 1, true}, {10, 2, true}}, 4, 6, 10, {{{0, 1}, {10, 2}}}},
        {"range between points across a gap", {{0, 1, true}, {5, 0, false}, {10, 2, true}}, 4, 6, 10,
         {{{0, 1}}, {{10, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecimateSeries(c.samples, c.from, c.to, c.width), c.expected);
    }
}

TEST(ChartDecimation, AYearOfPointsBecomesAFewPerColumn) {
    std::vector<ChartSample> samples;
    for (int i = 0; i < 105120; ++i) samples.push_back({i * 300000.0, std::sin(i / 50.0), i % 97 != 0});
    const std::vector<ChartRun> runs = DecimateSeries(samples, samples.front().x, samples.back().x, 1200);
    size_t points = 0;
    for (const ChartRun& run : runs) points += run.size();
    // A column where a run ends and the next begins has points of both.
    EXPECT_LE(points, 4 * (1200 + runs.size()));
    EXPECT_GE(points, size_t(2 * 1200));  // every column has its lowest and highest point
    // Gaps of one record every 97 at about 88 records a column: some cross
    // a column boundary, most do not.
    EXPECT_GT(runs.size(), size_t(1));
    EXPECT_LT(runs.size(), size_t(1083));
}

TEST(ChartDecimation, PixelColumns) {
    EXPECT_EQ(ChartColumn(-0.5, 0, 10, 5), -1);
    EXPECT_EQ(ChartColumn(0, 0, 10, 5), 0);
    EXPECT_EQ(ChartColumn(1.99, 0, 10, 5), 0);
    EXPECT_EQ(ChartColumn(2, 0, 10, 5), 1);
    EXPECT_EQ(ChartColumn(10, 0, 10, 5), 4);  // the right edge belongs to the last column
    EXPECT_EQ(ChartColumn(10.5, 0, 10, 5), 5);
    EXPECT_EQ(ChartColumn(3, 3, 3, 5), 0);
}

TEST(ChartDecimation, MarksAndMean) {
    const std::vector<ChartPoint> marks = {{0, 1}, {0.5, 2}, {1, 3}, {5, 4}, {11, 5}};
    EXPECT_EQ(ThinMarks(marks, 0, 10, 10), (std::vector<ChartPoint>{{0, 1}, {1, 3}, {5, 4}}));
    EXPECT_EQ(ThinMarks(marks, 0, 10, 0), std::vector<ChartPoint>{});

    double mean = -1;
    EXPECT_TRUE(MeanOfValid(Series({1, Gap, 2, 6}), &mean));
    EXPECT_DOUBLE_EQ(mean, 3.0);
    std::vector<ChartSample> notANumber = Series({4});
    notANumber.push_back({1, Gap, true});
    EXPECT_TRUE(MeanOfValid(notANumber, &mean));
    EXPECT_DOUBLE_EQ(mean, 4.0);
    EXPECT_FALSE(MeanOfValid(Series({Gap, Gap}), &mean));
    EXPECT_FALSE(MeanOfValid({}, &mean));
}
