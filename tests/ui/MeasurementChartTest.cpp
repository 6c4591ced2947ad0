// The chart of a measurement viewer's records: opened from the viewer's
// "График", gaps at invalid records, substitute marks, the average line,
// zoom and pan thinning the series again, and the PNG picture.
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "BaseFolder.h"
#include "MessageTrap.h"
#include "ModalScript.h"
#include "common/Folders.h"
#include "measurements/MeasurementFile.h"
#include "measurements/ui/ChromHourDayViewer.h"
#include "measurements/ui/MeasurementChartWindow.h"
#include "measurements/ui/MoistureFiveMinuteViewer.h"

using namespace zmk;

namespace {

PackedDate Date(int d, int h) { return PackedDate{24, 3, uint8_t(d), uint8_t(h), 0, 0}; }

double Millis(int d, int h) { return double(QDateTime(QDate(2024, 3, d), QTime(h, 0)).toMSecsSinceEpoch()); }

// An hourly chromatograph record of 01.03.24 `hour`:00 with methane `ch4`
// (the other values follow it).
QByteArray ChromHour(int hour, float ch4, uint8_t status) {
    QByteArray r(ChromHourDayRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    Date(1, hour).ToBytes(p);
    p[6] = uint8_t(hour + 1);
    p[9] = status;
    for (int g = 0; g < 20; ++g) PutFloat(p + 10 + 4 * g, ch4 / 10.0f + float(g));
    PutFloat(p + 10 + 4 * GasCH4, ch4);
    SealRecord(p, int(r.size()));
    return r;
}

QByteArray MoistFive(int hour, float dewPoint, uint8_t status) {
    QByteArray r(MoistureFiveMinuteRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    Date(1, hour).ToBytes(p);
    p[6] = status;
    for (int i = 0; i < 4; ++i) PutFloat(p + 11 + 4 * i, dewPoint + float(i));
    SealRecord(p, int(r.size()));
    return r;
}

MeasurementFileHeader Header(ArchiveKind kind, uint32_t count) {
    HeaderTableValues values;
    values.chromatographType = ServedChromatographType;
    return BuildMeasurementFileHeader(kind, values, 5, Date(2, 9), Date(1, 0), Date(2, 0), count);
}

RecordStore Store(ArchiveKind kind, const QList<QByteArray>& records) {
    QByteArray bytes;
    for (const QByteArray& r : records) bytes += r;
    return RecordStore(kind, bytes);
}

QList<QPointF> Points(const QXYSeries* series) { return series != nullptr ? series->points() : QList<QPointF>{}; }

// The chart window the viewer's "График" opened.
MeasurementChartWindow* OpenChart(QWidget& viewer) {
    auto* button = viewer.findChild<QPushButton*>(QStringLiteral("chartButton"));
    if (button == nullptr || !button->isEnabled()) return nullptr;
    button->click();
    return viewer.findChild<MeasurementChartWindow*>();
}

struct Messages {
    QStringList lines;
    MessageTrap trap{[this](MessageKind, const MessageLook& look) {
        lines << look.Line1 << look.Line2;
        return true;
    }};
};

void ChooseFile(QFileDialog* d, const QString& path) {
    if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(path);
    else d->selectFile(path);
    static_cast<QDialog*>(d)->accept();
}

}  // namespace

class ChartTest : public QObject {
    Q_OBJECT

private:
    ::BaseFolder home_;

    // Five hours of methane: 90, 91 (a substitute value), not valid, 93, 94.
    RecordStore Hours() const {
        return Store(ArchiveKind::ChromHour, {ChromHour(10, 90, 0), ChromHour(11, 91, ChromHdSubstAbnormal),
                                              ChromHour(12, 92, ChromHdControllerOff), ChromHour(13, 93, 0),
                                              ChromHour(14, 94, 0)});
    }
    static int MethaneColumn(const MeasurementTable& table) {
        for (int c = 0; c < table.ColumnCount(); ++c)
            if (table.ParameterOfColumn(c) == GasCH4) return c;
        return -1;
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.IsValid());
        SetUpFolders();
    }

    void chartOfTheCurrentColumnWithGapMarkAndAverage() {
        ChromHourDayViewer viewer(Header(ArchiveKind::ChromHour, 5), Hours());
        viewer.show();
        const int ch4 = MethaneColumn(viewer.Table());
        QVERIFY(ch4 > 0);
        auto* grid = viewer.findChild<QTableView*>(QStringLiteral("recordView"));
        grid->setCurrentIndex(grid->model()->index(0, ch4));
        QCOMPARE(viewer.findChild<QPushButton*>(QStringLiteral("chartButton"))->text(), QStringLiteral("График"));

        MeasurementChartWindow* chart = OpenChart(viewer);
        QVERIFY(chart != nullptr);
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->ShownColumns(), QList<int>{ch4});
        QCOMPARE(chart->From(), Millis(1, 10));
        QCOMPARE(chart->To(), Millis(1, 14));

        // The invalid 12 o'clock record breaks the line in two.
        const QList<QLineSeries*> lines = chart->Lines(ch4);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(Points(lines[0]), (QList<QPointF>{{Millis(1, 10), 90}, {Millis(1, 11), 91}}));
        QCOMPARE(Points(lines[1]), (QList<QPointF>{{Millis(1, 13), 93}, {Millis(1, 14), 94}}));
        // The substitute value of 11 o'clock is marked.
        QCOMPARE(Points(chart->Marks(ch4)), (QList<QPointF>{{Millis(1, 11), 91}}));
        // The average of the valid records across the range shown.
        QCOMPARE(Points(chart->AverageLine(ch4)), (QList<QPointF>{{Millis(1, 10), 92}, {Millis(1, 14), 92}}));
        QCOMPARE(viewer.Table().AverageNumber(ch4)->value, 92.0);

        // A second column from its check box, then none of the first.
        const int other = chart->ValueColumns().constFirst();
        QVERIFY(other != ch4);
        const qsizetype seriesBefore = chart->Chart()->series().size();
        chart->SetColumnShown(other, true);
        QCOMPARE(chart->ShownColumns(), (QList<int>{other, ch4}));
        QCOMPARE(chart->Lines(other).size(), 2);
        QVERIFY(chart->Chart()->series().size() > seriesBefore);
        chart->SetColumnShown(ch4, false);
        QCOMPARE(chart->ShownColumns(), QList<int>{other});
        QVERIFY(chart->Lines(ch4).isEmpty());
        QVERIFY(chart->AverageLine(ch4) == nullptr);
        for (QAbstractSeries* s : chart->Chart()->series()) QVERIFY(!s->name().startsWith(QStringLiteral("CH4")));
    }

    void zoomAndPanThinTheSeriesAgain() {
        ChromHourDayViewer viewer(Header(ArchiveKind::ChromHour, 5), Hours());
        const int ch4 = MethaneColumn(viewer.Table());
        MeasurementChartWindow chart(viewer.Table(), {ch4});
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));

        // From 13 o'clock on: the invalid record is the nearest one on the
        // left, so the line starts at 13 o'clock.
        chart.ShowRange(Millis(1, 13), Millis(1, 14));
        QCOMPARE(chart.Lines(ch4).size(), 1);
        QCOMPARE(Points(chart.Lines(ch4)[0]), (QList<QPointF>{{Millis(1, 13), 93}, {Millis(1, 14), 94}}));
        QVERIFY(Points(chart.Marks(ch4)).isEmpty());
        QCOMPARE(Points(chart.AverageLine(ch4)).constFirst().x(), Millis(1, 13));

        // Zooming the chart itself re-thins to the new range.
        chart.ShowAll();
        chart.Chart()->zoomIn();
        QVERIFY(chart.From() > Millis(1, 10));
        QVERIFY(chart.To() < Millis(1, 14));
        QCOMPARE(Points(chart.AverageLine(ch4)).constFirst().x(), chart.From());

        // The arrow keys pan, Home shows everything again.
        const double from = chart.From();
        QTest::keyClick(chart.View(), Qt::Key_Right);
        QVERIFY(chart.From() > from);
        // Dragging with the middle button pans: the chart follows the mouse.
        const double panned = chart.From();
        QWidget* viewport = chart.View()->viewport();
        const QPoint centre = viewport->rect().center();
        QTest::mousePress(viewport, Qt::MiddleButton, {}, centre);
        QTest::mouseMove(viewport, centre - QPoint(100, 0));
        QTest::mouseRelease(viewport, Qt::MiddleButton, {}, centre - QPoint(100, 0));
        QVERIFY(chart.From() > panned);
        QTest::keyClick(chart.View(), Qt::Key_Home);
        QCOMPARE(chart.From(), Millis(1, 10));
        QCOMPARE(chart.To(), Millis(1, 14));
        QCOMPARE(chart.Lines(ch4).size(), 2);
    }

    void moistureChartLeavesGapsAtControllerOff() {
        // No records: nothing to chart.
        MoistureFiveMinuteViewer empty(Header(ArchiveKind::MoistureFiveMinute, 0),
                                       RecordStore(ArchiveKind::MoistureFiveMinute));
        QVERIFY(!empty.findChild<QPushButton*>(QStringLiteral("chartButton"))->isEnabled());

        // A record whose date cannot be read (and whose checksum fails)
        // breaks the line where it stands in the file.
        QByteArray undated = MoistFive(4, -15, 0);
        undated[1] = char(0x7F);  // month 127
        MoistureFiveMinuteViewer viewer(
            Header(ArchiveKind::MoistureFiveMinute, 7),
            Store(ArchiveKind::MoistureFiveMinute,
                  {MoistFive(1, -10, 0), MoistFive(2, -12, MoistControllerOff), MoistFive(3, -14, 0),
                   MoistFive(4, -16, MoistNoLink), MoistFive(5, -18, 0), undated, MoistFive(6, -20, 0)}));
        viewer.show();
        // The current cell is the date: the first value column is charted.
        MeasurementChartWindow* chart = OpenChart(viewer);
        QVERIFY(chart != nullptr);
        const int first = viewer.Table().FirstValueColumn();
        QCOMPARE(chart->ShownColumns(), QList<int>{first});
        QCOMPARE(chart->ValueColumns().size(), MoistureRecordValues);
        const QList<QLineSeries*> lines = chart->Lines(first);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(Points(lines[0]), QList<QPointF>{QPointF(Millis(1, 1), -10)});
        QCOMPARE(Points(lines[1]), QList<QPointF>{QPointF(Millis(1, 3), -14)});
        QCOMPARE(Points(lines[2]), QList<QPointF>{QPointF(Millis(1, 5), -18)});
        QCOMPARE(Points(lines[3]), QList<QPointF>{QPointF(Millis(1, 6), -20)});
        QCOMPARE(Points(chart->AverageLine(first)).constFirst().y(), -15.5);
        QVERIFY(chart->Marks(first) == nullptr);
    }

    void savingThePicture() {
        ChromHourDayViewer viewer(Header(ArchiveKind::ChromHour, 5), Hours());
        MeasurementChartWindow chart(viewer.Table(), {MethaneColumn(viewer.Table())});
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QTemporaryDir dir;
        const QString bare = dir.filePath(QStringLiteral("chart"));
        const QString path = bare + QStringLiteral(".png");
        Messages messages;
        {
            ModalScript script;
            script.Then<QFileDialog>([&](QFileDialog* d) { ChooseFile(d, bare); });
            script.Start();
            chart.findChild<QPushButton*>(QStringLiteral("pictureButton"))->click();
            QVERIFY(script.Finished());
        }
        QCOMPARE(chart.findChild<QPushButton*>(QStringLiteral("pictureButton"))->text(), QStringLiteral("Сохранить PNG"));
        QCOMPARE(messages.lines.value(0), QStringLiteral("Данные сохранены в файле chart.png."));
        QImage picture(path);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), chart.View()->size() * chart.View()->devicePixelRatio());
        // Not a blank picture: the lines and the axes are in it.
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
        QVERIFY(colours.size() > 3);

        // A folder that is not there: a message, and no file.
        QString error;
        const QString nowhere = dir.filePath(QStringLiteral("missing/chart.png"));
        QVERIFY(!chart.SavePicture(nowhere, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(nowhere));
    }
};

QTEST_MAIN(ChartTest)
#include "MeasurementChartTest.moc"
