#pragma once

#include <QDialog>
#include <QList>
#include <memory>
#include <vector>

#include "measurements/ChartDecimation.h"
#include "measurements/MeasurementTable.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScatterSeries;
class QValueAxis;

namespace zmk {

// The chart of a measurement viewer's records: the chosen value columns
// against time. Invalid records leave gaps in the lines, substitute values
// are marked with squares, and each column has its average over the valid
// records as a dashed line. The series are thinned to the pixel columns
// shown (ChartDecimation) and thinned again whenever the time range changes,
// so a year of 5-minute records charts as fast as a day.
//
// Zoom: drag a rectangle with the left button, the wheel, "+" and "-";
// a right click zooms out. Pan: drag with the middle button (or with Ctrl
// and the left button) and the arrow keys. Home shows everything again.
//
// Widgets by object name: "chartView", "columnList" (a check box per value
// column), "pictureButton" ("Сохранить PNG") and "exitButton" ("Выход").
class MeasurementChartWindow : public QDialog {
    Q_OBJECT

public:
    // `columns`: the grid columns shown first; those that hold no values are
    // left out, and with none left the first value column is shown.
    MeasurementChartWindow(const MeasurementTable& table, const QList<int>& columns, QWidget* parent = nullptr);
    ~MeasurementChartWindow() override;

    // The grid columns that can be charted, and those shown, in grid order.
    const QList<int>& ValueColumns() const { return valueColumns_; }
    QList<int> ShownColumns() const;
    void SetColumnShown(int column, bool shown);

    QChart* Chart() const { return chart_; }
    QChartView* View() const { return view_; }
    // The lines of a shown column that hold points (one per unbroken run in
    // the range shown), its substitute-value marks (null when it has none)
    // and its average line (null without valid records).
    QList<QLineSeries*> Lines(int column) const;
    QScatterSeries* Marks(int column) const;
    QLineSeries* AverageLine(int column) const;

    // The time range shown, in milliseconds since the epoch.
    double From() const { return from_; }
    double To() const { return to_; }
    void ShowRange(double from, double to);
    // All the records and values of the shown columns.
    void ShowAll();

    // Writes the chart as a PNG picture through a checked file; false with
    // the system's reason in *error.
    bool SavePicture(const QString& path, QString* error = nullptr);

private slots:
    // "Сохранить PNG".
    void savePicture();
    void columnChanged(QListWidgetItem* item);
    void axisRangeChanged();

private:
    struct Curve;

    void BuildTimes();
    Curve* FindCurve(int column) const;
    Curve& AddCurve(int column);
    void RemoveCurve(int column);
    // A line piece of the curve's colour on the chart's axes.
    QLineSeries* NewLine(const Curve& curve);
    // Thins every shown column to the range and the plot's width.
    void Redraw();
    void FitValueAxis();
    void SetAxes(double from, double to);
    int PlotWidth() const;

    MeasurementTable table_;
    QList<int> valueColumns_;
    // Record times (milliseconds) in time order, with the record of each
    // and whether its date was usable; a record without one stands as a gap
    // after the record before it.
    std::vector<double> times_;
    std::vector<qsizetype> order_;
    std::vector<bool> dated_;
    std::vector<std::unique_ptr<Curve>> curves_;

    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    QListWidget* columnList_ = nullptr;
    QPushButton* pictureButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    double from_ = 0;
    double to_ = 0;
    int drawnWidth_ = 0;
    bool redrawing_ = false;
};

}  // namespace zmk
