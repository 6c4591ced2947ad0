// Charting a year of 5-minute chromatograph records (105,120), offscreen:
//   thinning one column to 1200 pixel columns;
//   the chart window of one column (methane) built, laid out about 1200
//   pixels wide and painted, target < 1 s;
//   zooming to one week and back (thinned again each time).
// Usage: chart_bench [RECORDS (105120)]
#include <QApplication>
#include <QChart>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineSeries>
#include <cstdio>

#include "YearOfRecords.h"
#include "measurements/ChartDecimation.h"
#include "measurements/MeasurementTable.h"
#include "measurements/ui/MeasurementChartWindow.h"

using namespace zmk;

namespace {

constexpr int YearOfFiveMinuteRecords = 105120;
constexpr int PlotWidth = 1200;
constexpr double TargetSeconds = 1.0;

double Seconds(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : YearOfFiveMinuteRecords;

    HeaderTableValues values;
    values.chromatographType = ServedChromatographType;
    const MeasurementFileHeader header =
        BuildMeasurementFileHeader(ArchiveKind::ChromFiveMinute, values, 1, PackedDate{25, 1, 1, 0, 0, 0},
                                   PackedDate{24, 1, 1, 0, 0, 0}, PackedDate{24, 12, 31, 23, 55, 0}, uint32_t(count));
    const MeasurementTable table(header, YearOfRecords(count), ValueDecimals{});
    int methane = -1;
    for (int c = 0; c < table.ColumnCount(); ++c)
        if (table.ParameterOfColumn(c) == GasCH4) methane = c;

    // The thinning alone, on samples made once.
    std::vector<ChartSample> samples;
    samples.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::optional<CellNumber> n = table.RecordNumber(i, methane);
        samples.push_back({i * 300000.0, n ? n->value : 0.0, n.has_value()});
    }
    QElapsedTimer clock;
    constexpr int Rounds = 20;
    size_t points = 0, runs = 0;
    clock.start();
    for (int r = 0; r < Rounds; ++r) {
        const std::vector<ChartRun> thinned = DecimateSeries(samples, samples.front().x, samples.back().x, PlotWidth);
        runs = thinned.size();
        points = 0;
        for (const ChartRun& run : thinned) points += run.size();
    }
    const double thinSeconds = Seconds(clock) / Rounds;

    // The window: records to samples, thinning, series, layout and paint.
    clock.restart();
    MeasurementChartWindow window(table, {methane});
    window.resize(PlotWidth + 330, 700);
    window.show();
    QApplication::processEvents();
    window.repaint();
    QApplication::processEvents();
    const double windowSeconds = Seconds(clock);
    const int plotWidth = int(window.Chart()->plotArea().width());
    size_t shown = 0;
    for (QLineSeries* line : window.Lines(methane)) shown += size_t(line->count());
    const qsizetype lines = window.Lines(methane).size();

    // Zoom to a week and back, painted each time.
    clock.restart();
    window.ShowRange(window.From(), window.From() + 7 * 86400000.0);
    window.repaint();
    const qsizetype weekLines = window.Lines(methane).size();
    window.ShowAll();
    window.repaint();
    const double zoomSeconds = Seconds(clock) / 2;

    std::printf("records                          %d\n", count);
    std::printf("thinning to %d columns          %.2f ms  (%zu points in %zu runs)\n", PlotWidth, thinSeconds * 1e3,
                points, runs);
    std::printf("chart window built and painted   %.3f s   (plot %d px wide, %zu points in %lld lines; target < %.1f s)  %s  ratio %.2f\n",
                windowSeconds, plotWidth, shown, (long long)lines, TargetSeconds,
                windowSeconds < TargetSeconds ? "ok" : "MISSED", windowSeconds / TargetSeconds);
    std::printf("zoom (a week, %lld lines) and back   %.3f s each\n", (long long)weekLines, zoomSeconds);
    return 0;
}
