#include "measurements/ui/MeasurementChartWindow.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "common/CheckedFile.h"
#include "common/FileMessage.h"
#include "common/PackedDate.h"
#include "common/ui/MessageDialog.h"
#include "measurements/MeasurementFile.h"

namespace zmk {

namespace {

constexpr int ButtonHeight = 28;
constexpr int ScrollStep = 40;       // pixels an arrow key pans
constexpr qreal WheelZoom = 1.25;
constexpr int DefaultPlotWidth = 1200;  // until the chart is laid out
constexpr double ValueMargin = 0.05;    // of the value range, above and below

const QColor CurveColors[] = {
    QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
    QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf),
};

PackedDate Today() {
    const QDate today = QDate::currentDate();
    return PackedDate{uint8_t(std::clamp(today.year() - 2000, 0, 99)), uint8_t(today.month()), uint8_t(today.day()),
                      0, 0, 0};
}

// The chart's own view: zoom and pan by mouse and keys besides the
// rubber band of QChartView.
class ZoomingChartView : public QChartView {
public:
    ZoomingChartView(QChart* chart, std::function<void()> showAll, QWidget* parent)
        : QChartView(chart, parent), showAll_(std::move(showAll)) {
        setRubberBand(QChartView::RectangleRubberBand);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Left: chart()->scroll(-ScrollStep, 0); break;
        case Qt::Key_Right: chart()->scroll(ScrollStep, 0); break;
        case Qt::Key_Up: chart()->scroll(0, ScrollStep); break;
        case Qt::Key_Down: chart()->scroll(0, -ScrollStep); break;
        case Qt::Key_Plus:
        case Qt::Key_Equal: chart()->zoomIn(); break;
        case Qt::Key_Minus: chart()->zoomOut(); break;
        case Qt::Key_Home: showAll_(); break;
        default: QChartView::keyPressEvent(event); return;
        }
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override {
        const bool pan = event->button() == Qt::MiddleButton ||
                         (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
        if (pan) {
            panning_ = true;
            last_ = event->position();
            event->accept();
            return;
        }
        QChartView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (panning_) {
            const QPointF delta = event->position() - last_;
            last_ = event->position();
            chart()->scroll(-delta.x(), delta.y());
            event->accept();
            return;
        }
        QChartView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (panning_) {
            panning_ = false;
            event->accept();
            return;
        }
        QChartView::mouseReleaseEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        const int steps = event->angleDelta().y();
        if (steps == 0) return QChartView::wheelEvent(event);
        chart()->zoom(steps > 0 ? WheelZoom : 1.0 / WheelZoom);
        event->accept();
    }

private:
    std::function<void()> showAll_;
    bool panning_ = false;
    QPointF last_;
};

}  // namespace

// One charted column: its samples in time order and its series.
struct MeasurementChartWindow::Curve {
    int column = 0;
    QString name;
    QColor color;
    std::vector<ChartSample> samples;
    std::vector<ChartPoint> substitutes;
    bool hasMean = false;
    double mean = 0;
    double low = 0, high = 0;  // of the valid values
    std::vector<QLineSeries*> lines;
    QScatterSeries* marks = nullptr;
    QLineSeries* average = nullptr;
};

MeasurementChartWindow::MeasurementChartWindow(const MeasurementTable& table, const QList<int>& columns,
                                               QWidget* parent)
    : QDialog(parent), table_(table) {
    setObjectName(QStringLiteral("measurementChart"));
    setWindowTitle(table_.Caption());
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    for (int c = table_.FirstValueColumn(); c < table_.ColumnCount(); ++c) {
        if (table_.Chromatograph()) {
            const int parameter = table_.ParameterOfColumn(c);
            if (parameter < 0 || (parameter == GasC6Plus && !table_.HexaneShown())) continue;
        }
        valueColumns_.append(c);
    }
    BuildTimes();

    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(table_.Daily() ? QStringLiteral("dd.MM.yy") : QStringLiteral("dd.MM.yy hh:mm"));
    timeAxis_->setTickCount(7);
    valueAxis_ = new QValueAxis;
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto* middle = new QHBoxLayout;
    columnList_ = new QListWidget(this);
    columnList_->setObjectName(QStringLiteral("columnList"));
    const QList<int> wanted = [&] {
        QList<int> shown;
        for (int c : columns)
            if (valueColumns_.contains(c) && !shown.contains(c)) shown.append(c);
        if (shown.isEmpty() && !valueColumns_.isEmpty()) shown.append(valueColumns_.constFirst());
        return shown;
    }();
    for (int c : valueColumns_) {
        auto* item = new QListWidgetItem(table_.ColumnTitle(c).join(u' ').simplified(), columnList_);
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(wanted.contains(c) ? Qt::Checked : Qt::Unchecked);
    }
    columnList_->setMaximumWidth(std::max(120, columnList_->sizeHintForColumn(0) + 40));
    middle->addWidget(columnList_);
    view_ = new ZoomingChartView(chart_, [this] { ShowAll(); }, this);
    view_->setObjectName(QStringLiteral("chartView"));
    view_->setRenderHint(QPainter::Antialiasing, false);
    middle->addWidget(view_, 1);
    column->addLayout(middle, 1);

    auto* row = new QHBoxLayout;
    pictureButton_ = new QPushButton(QStringLiteral("Сохранить PNG"), this);
    pictureButton_->setObjectName(QStringLiteral("pictureButton"));
    exitButton_ = new QPushButton(QStringLiteral("Выход"), this);
    exitButton_->setObjectName(QStringLiteral("exitButton"));
    for (QPushButton* b : {pictureButton_, exitButton_}) {
        b->setMinimumHeight(ButtonHeight);
        b->setAutoDefault(false);
    }
    row->addWidget(pictureButton_);
    row->addStretch();
    row->addWidget(exitButton_);
    column->addLayout(row);
    connect(pictureButton_, &QPushButton::clicked, this, &MeasurementChartWindow::savePicture);
    connect(exitButton_, &QPushButton::clicked, this, &QDialog::accept);

    for (int c : wanted) AddCurve(c);
    connect(columnList_, &QListWidget::itemChanged, this, &MeasurementChartWindow::columnChanged);
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, &MeasurementChartWindow::axisRangeChanged);
    connect(chart_, &QChart::plotAreaChanged, this, [this] {
        if (PlotWidth() != drawnWidth_) Redraw();
    });
    resize(1000, 600);
    ShowAll();
    view_->setFocus();
}

MeasurementChartWindow::~MeasurementChartWindow() {
    // The chart goes with its view; nothing may redraw meanwhile.
    redrawing_ = true;
    disconnect(timeAxis_, nullptr, this, nullptr);
    disconnect(chart_, nullptr, this, nullptr);
}

void MeasurementChartWindow::BuildTimes() {
    // Local midnight of each day once: a year of records has 365 days.
    PackedDate lastDay{};
    double midnight = 0;
    bool known = false;
    struct Timed {
        double time;
        qsizetype record;
        bool dated;
    };
    std::vector<Timed> timed;
    timed.reserve(size_t(table_.RecordCount()));
    for (qsizetype i = 0; i < table_.RecordCount(); ++i) {
        const PackedDate d = table_.Records().At(i).Date();
        bool dated = IsValidPackedDate(d);
        if (dated && (!known || d.Year != lastDay.Year || d.Month != lastDay.Month || d.Day != lastDay.Day)) {
            const QDate date(2000 + d.Year, d.Month, d.Day);
            dated = date.isValid();  // not 31.04 and the like
            if (dated) {
                midnight = double(date.startOfDay().toMSecsSinceEpoch());
                lastDay = d;
                known = true;
            }
        }
        if (dated) timed.push_back({midnight + 1000.0 * (d.Hour * 3600 + d.Minute * 60 + d.Second), i, true});
        // A record without a date (a damaged one) has no place of its own:
        // it breaks the line right after the record before it.
        else if (!timed.empty()) timed.push_back({timed.back().time, i, false});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.time < b.time; });
    times_.reserve(timed.size());
    order_.reserve(timed.size());
    dated_.reserve(timed.size());
    for (const Timed& t : timed) {
        times_.push_back(t.time);
        order_.push_back(t.record);
        dated_.push_back(t.dated);
    }
}

MeasurementChartWindow::Curve* MeasurementChartWindow::FindCurve(int column) const {
    for (const auto& c : curves_)
        if (c->column == column) return c.get();
    return nullptr;
}

MeasurementChartWindow::Curve& MeasurementChartWindow::AddCurve(int column) {
    if (Curve* existing = FindCurve(column)) return *existing;
    auto curve = std::make_unique<Curve>();
    curve->column = column;
    curve->name = table_.ColumnTitle(column).join(u' ').simplified();
    curve->color = CurveColors[size_t(valueColumns_.indexOf(column)) % std::size(CurveColors)];
    curve->samples.reserve(order_.size());
    bool any = false;
    for (size_t k = 0; k < order_.size(); ++k) {
        const std::optional<CellNumber> n = dated_[k] ? table_.RecordNumber(order_[k], column) : std::nullopt;
        const bool valid = n.has_value() && std::isfinite(n->value);
        const double y = valid ? n->value : 0.0;
        curve->samples.push_back({times_[k], y, valid});
        if (!valid) continue;
        if (n->substitute) curve->substitutes.push_back({times_[k], y});
        curve->low = any ? std::min(curve->low, y) : y;
        curve->high = any ? std::max(curve->high, y) : y;
        any = true;
    }
    curve->hasMean = MeanOfValid(curve->samples, &curve->mean);

    auto attach = [&](QAbstractSeries* series) {
        chart_->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(valueAxis_);
    };
    // The first piece of the line comes first in the legend; Redraw adds
    // the others as the gaps in the range shown ask for them.
    curve->lines.push_back(NewLine(*curve));
    if (!curve->substitutes.empty()) {
        curve->marks = new QScatterSeries;
        curve->marks->setName(QStringLiteral("%1: замещающие значения").arg(curve->name));
        curve->marks->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        curve->marks->setMarkerSize(7);
        curve->marks->setColor(curve->color);
        curve->marks->setBorderColor(curve->color.darker());
        attach(curve->marks);
    }
    if (curve->hasMean) {
        curve->average = new QLineSeries;
        curve->average->setName(QStringLiteral("%1: среднее").arg(curve->name));
        QPen pen(curve->color, 1, Qt::DashLine);
        curve->average->setPen(pen);
        attach(curve->average);
    }
    curves_.push_back(std::move(curve));
    return *curves_.back();
}

QLineSeries* MeasurementChartWindow::NewLine(const Curve& curve) {
    auto* line = new QLineSeries;
    line->setName(curve.name);
    line->setPen(QPen(curve.color, 1.5));
    chart_->addSeries(line);
    line->attachAxis(timeAxis_);
    line->attachAxis(valueAxis_);
    return line;
}

void MeasurementChartWindow::RemoveCurve(int column) {
    auto it = std::find_if(curves_.begin(), curves_.end(), [&](const auto& c) { return c->column == column; });
    if (it == curves_.end()) return;
    Curve& curve = **it;
    std::vector<QAbstractSeries*> series(curve.lines.begin(), curve.lines.end());
    if (curve.marks != nullptr) series.push_back(curve.marks);
    if (curve.average != nullptr) series.push_back(curve.average);
    for (QAbstractSeries* s : series) {
        chart_->removeSeries(s);
        delete s;
    }
    curves_.erase(it);
}

QList<int> MeasurementChartWindow::ShownColumns() const {
    QList<int> shown;
    for (int c : valueColumns_)
        if (FindCurve(c) != nullptr) shown.append(c);
    return shown;
}

void MeasurementChartWindow::SetColumnShown(int column, bool shown) {
    for (int i = 0; i < columnList_->count(); ++i) {
        QListWidgetItem* item = columnList_->item(i);
        if (item->data(Qt::UserRole).toInt() == column) item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
}

void MeasurementChartWindow::columnChanged(QListWidgetItem* item) {
    const int column = item->data(Qt::UserRole).toInt();
    if (item->checkState() == Qt::Checked) AddCurve(column);
    else RemoveCurve(column);
    FitValueAxis();
    Redraw();
}

QList<QLineSeries*> MeasurementChartWindow::Lines(int column) const {
    QList<QLineSeries*> lines;
    if (const Curve* curve = FindCurve(column))
        for (QLineSeries* line : curve->lines)
            if (line->count() > 0) lines.append(line);
    return lines;
}

QScatterSeries* MeasurementChartWindow::Marks(int column) const {
    const Curve* curve = FindCurve(column);
    return curve != nullptr ? curve->marks : nullptr;
}

QLineSeries* MeasurementChartWindow::AverageLine(int column) const {
    const Curve* curve = FindCurve(column);
    return curve != nullptr ? curve->average : nullptr;
}

int MeasurementChartWindow::PlotWidth() const {
    const int width = int(chart_->plotArea().width());
    return width > 1 ? width : DefaultPlotWidth;
}

void MeasurementChartWindow::SetAxes(double from, double to) {
    if (!(to > from)) {
        // One moment (or none): an hour on each side of it.
        from -= 3600000.0;
        to += 3600000.0;
    }
    from_ = from;
    to_ = to;
    const bool was = redrawing_;
    redrawing_ = true;
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(from)), QDateTime::fromMSecsSinceEpoch(qint64(to)));
    redrawing_ = was;
}

void MeasurementChartWindow::ShowRange(double from, double to) {
    SetAxes(from, to);
    Redraw();
}

void MeasurementChartWindow::ShowAll() {
    if (times_.empty()) SetAxes(double(QDateTime::currentMSecsSinceEpoch()), double(QDateTime::currentMSecsSinceEpoch()));
    else SetAxes(times_.front(), times_.back());
    FitValueAxis();
    Redraw();
}

void MeasurementChartWindow::FitValueAxis() {
    bool any = false;
    double low = 0, high = 1;
    for (const auto& c : curves_) {
        if (!c->hasMean) continue;
        low = any ? std::min(low, c->low) : c->low;
        high = any ? std::max(high, c->high) : c->high;
        any = true;
    }
    double margin = (high - low) * ValueMargin;
    if (!(margin > 0)) margin = std::max(1.0, std::abs(high) * ValueMargin);
    const bool was = redrawing_;
    redrawing_ = true;
    valueAxis_->setRange(low - margin, high + margin);
    valueAxis_->applyNiceNumbers();
    redrawing_ = was;
}

void MeasurementChartWindow::axisRangeChanged() {
    if (redrawing_) return;
    from_ = double(timeAxis_->min().toMSecsSinceEpoch());
    to_ = double(timeAxis_->max().toMSecsSinceEpoch());
    Redraw();
}

void MeasurementChartWindow::Redraw() {
    if (redrawing_) return;
    redrawing_ = true;
    const int width = PlotWidth();
    drawnWidth_ = width;
    const QDateTime shownFrom = timeAxis_->min(), shownTo = timeAxis_->max();
    const double valueLow = valueAxis_->min(), valueHigh = valueAxis_->max();
    for (const auto& c : curves_) {
        Curve& curve = *c;
        const std::vector<ChartRun> runs = DecimateSeries(curve.samples, from_, to_, width);
        while (curve.lines.size() < runs.size()) {
            QLineSeries* line = NewLine(curve);
            // One legend entry per column, whatever the number of pieces.
            for (QLegendMarker* marker : chart_->legend()->markers(line)) marker->setVisible(false);
            curve.lines.push_back(line);
        }
        for (size_t i = 0; i < curve.lines.size(); ++i) {
            QList<QPointF> points;
            if (i < runs.size()) {
                points.reserve(qsizetype(runs[i].size()));
                for (const ChartPoint& p : runs[i]) points.append(QPointF(p.x, p.y));
            }
            curve.lines[i]->replace(points);
        }
        if (curve.marks != nullptr) {
            QList<QPointF> points;
            for (const ChartPoint& p : ThinMarks(curve.substitutes, from_, to_, width))
                points.append(QPointF(p.x, p.y));
            curve.marks->replace(points);
        }
        if (curve.average != nullptr)
            curve.average->replace(QList<QPointF>{QPointF(from_, curve.mean), QPointF(to_, curve.mean)});
    }
    // New series must not move the axes.
    if (timeAxis_->min() != shownFrom || timeAxis_->max() != shownTo) timeAxis_->setRange(shownFrom, shownTo);
    if (valueAxis_->min() != valueLow || valueAxis_->max() != valueHigh) valueAxis_->setRange(valueLow, valueHigh);
    redrawing_ = false;
}

bool MeasurementChartWindow::SavePicture(const QString& path, QString* error) {
    const QImage picture = view_->grab().toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG")) {
        if (error != nullptr) *error = OpenErrorText();
        return false;
    }
    return WriteFileChecked(path, bytes, error);
}

void MeasurementChartWindow::savePicture() {
    const ArchiveKind kind = table_.Kind();
    const QFileInfo proposed(DefaultMeasurementFileName(WorkFolderPath(KindInfo(kind).folder),
                                                        table_.Header().address, Today(), kind));
    auto dialog = std::make_unique<QFileDialog>(this, QStringLiteral("Введите имя файла для сохранения данных"),
                                                proposed.path(), QStringLiteral("*.png (*.png)"));
    dialog->setObjectName(QStringLiteral("saveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(proposed.completeBaseName() + QStringLiteral(".png"));
    for (;;) {
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
        QString path = dialog->selectedFiles().constFirst();
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
        if (QFileInfo::exists(path) &&
            !Ask(MessageKind::Question, QStringLiteral("Файл %1 уже есть.").arg(QFileInfo(path).fileName()),
                 QStringLiteral("Вы хотите заменить существующий файл?")))
            continue;
        dialog.reset();
        QString error;
        if (!SavePicture(path, &error)) {
            ShowMessage(MessageKind::Error, OpenErrorText(), error);
            return;
        }
        const FileMessage saved = SavedMessage(path);
        ShowMessage(saved.kind, saved.first, saved.second);
        return;
    }
}

}  // namespace zmk
