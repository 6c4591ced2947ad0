#pragma once

// Thinning a measured series down to what a chart of a given width can
// show. A year of 5-minute records is about a hundred points per pixel
// column: the chart gets, for each column, the column's first, lowest,
// highest and last point in their time order, which draws the same line as
// every point would. Invalid records break the line: the result is a list
// of runs, each to be drawn as a line of its own.

#include <span>
#include <vector>

namespace zmk {

struct ChartSample {
    double x = 0;        // time (milliseconds), ascending through a series
    double y = 0;
    bool valid = false;  // false, or a y that is not a number: a gap
};

struct ChartPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

using ChartRun = std::vector<ChartPoint>;

// The pixel column of x when [from, to] spans `width` columns: -1 left of
// the range, `width` right of it; an empty range (to <= from) is column 0.
int ChartColumn(double x, double from, double to, int width);

// The runs of `samples` (sorted by x) to draw over [from, to] in `width`
// pixel columns. Only the samples inside the range count, and the nearest
// one on each side of it so that the line runs to the edges. Within a run
// each column keeps at most four points (first, lowest, highest, last, in
// time order). Invalid samples end a run wherever the valid samples on
// their two sides fall in different columns; a gap narrower than a column
// cannot be seen and does not split the run (a year of records with a few
// hundred short gaps stays a few lines). Nothing for width < 1.
std::vector<ChartRun> DecimateSeries(std::span<const ChartSample> samples, double from, double to, int width);

// At most one of `points` (sorted by x) per pixel column of [from, to]: the
// first; none outside the range.
std::vector<ChartPoint> ThinMarks(std::span<const ChartPoint> points, double from, double to, int width);

// Mean of the valid samples' y; false when there is none.
bool MeanOfValid(std::span<const ChartSample> samples, double* mean);

}  // namespace zmk
