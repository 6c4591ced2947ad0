#include "measurements/ChartDecimation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zmk {

namespace {

bool Usable(const ChartSample& s) { return s.valid && std::isfinite(s.y) && std::isfinite(s.x); }

// The samples from the last one before `from` to the first one after `to`.
std::span<const ChartSample> Window(std::span<const ChartSample> samples, double from, double to) {
    auto lo = std::lower_bound(samples.begin(), samples.end(), from,
                               [](const ChartSample& s, double x) { return s.x < x; });
    auto hi = std::upper_bound(samples.begin(), samples.end(), to,
                               [](double x, const ChartSample& s) { return x < s.x; });
    if (lo != samples.begin()) --lo;
    if (hi != samples.end()) ++hi;
    if (hi < lo) return {};
    return {lo, hi};
}

// The points of one column of a run, gathered as they come.
struct Bucket {
    int column = 0;
    size_t first = 0, low = 0, high = 0, last = 0;
    bool open = false;

    void Start(int c, size_t i) {
        column = c;
        first = low = high = last = i;
        open = true;
    }
    void Add(std::span<const ChartSample> s, size_t i) {
        if (s[i].y < s[low].y) low = i;
        if (s[i].y > s[high].y) high = i;
        last = i;
    }
    void Flush(std::span<const ChartSample> s, ChartRun& run) {
        if (!open) return;
        std::array<size_t, 4> order{first, low, high, last};
        std::sort(order.begin(), order.end());
        const auto end = std::unique(order.begin(), order.end());
        for (auto it = order.begin(); it != end; ++it) run.push_back({s[*it].x, s[*it].y});
        open = false;
    }
};

}  // namespace

int ChartColumn(double x, double from, double to, int width) {
    if (x < from) return -1;
    if (x > to) return width;
    if (!(to > from)) return 0;
    const double c = std::floor((x - from) / (to - from) * double(width));
    return int(std::clamp(c, 0.0, double(width - 1)));
}

std::vector<ChartRun> DecimateSeries(std::span<const ChartSample> samples, double from, double to, int width) {
    std::vector<ChartRun> runs;
    if (width < 1 || samples.empty()) return runs;
    const std::span<const ChartSample> s = Window(samples, from, to);

    ChartRun run;
    Bucket bucket;
    bool gap = false;  // an invalid sample since the last valid one
    for (size_t i = 0; i < s.size(); ++i) {
        if (!Usable(s[i])) {
            gap = true;
            continue;
        }
        const int column = ChartColumn(s[i].x, from, to, width);
        if (bucket.open && column == bucket.column) {
            bucket.Add(s, i);
        } else {
            bucket.Flush(s, run);
            if (gap && !run.empty()) {
                runs.push_back(std::move(run));
                run.clear();
            }
            bucket.Start(column, i);
        }
        gap = false;
    }
    bucket.Flush(s, run);
    if (!run.empty()) runs.push_back(std::move(run));
    return runs;
}

std::vector<ChartPoint> ThinMarks(std::span<const ChartPoint> points, double from, double to, int width) {
    std::vector<ChartPoint> kept;
    if (width < 1) return kept;
    int previous = -1;
    for (const ChartPoint& p : points) {
        const int column = ChartColumn(p.x, from, to, width);
        if (column < 0 || column >= width || !std::isfinite(p.y)) continue;
        if (!kept.empty() && column == previous) continue;
        kept.push_back(p);
        previous = column;
    }
    return kept;
}

bool MeanOfValid(std::span<const ChartSample> samples, double* mean) {
    double sum = 0;
    long long count = 0;
    for (const ChartSample& s : samples) {
        if (!Usable(s)) continue;
        sum += s.y;
        ++count;
    }
    if (count == 0) return false;
    if (mean != nullptr) *mean = sum / double(count);
    return true;
}

}  // namespace zmk
