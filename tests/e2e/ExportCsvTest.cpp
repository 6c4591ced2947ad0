// "zmkctl export-csv": saved measurement and event files as CSV, read back
// cell by cell.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include "QtPrinters.h"
#include "SimProcess.h"
#include "events/EventFile.h"
#include "measurements/MeasurementFile.h"
#include "measurements/MeasurementTable.h"

using namespace zmk;

namespace {

struct CtlRun {
    int code = -1;
    QString out;
    QString err;
};

CtlRun Zmkctl(const QStringList& args) {
    QProcess ctl;
    ctl.start(CtlPath(), args);
    CtlRun run;
    if (!ctl.waitForFinished(60000)) return run;
    run.code = ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1;
    run.out = QString::fromUtf8(ctl.readAllStandardOutput());
    run.err = QString::fromUtf8(ctl.readAllStandardError());
    return run;
}

// The rows of a CSV text: fields separated by commas, quoted ones with ""
// for a quote, lines ending in \n.
QList<QStringList> ParseCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

QString ReadText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool SameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::optional<float> ReadFloat(const QString& cell) {
    const QByteArray text = cell.toLatin1();
    float value = 0;
    const auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (ec != std::errc() || end != text.constData() + text.size()) return std::nullopt;
    return value;
}

PackedDate Date(int y, int mo, int d, int h, int mi) {
    return PackedDate{uint8_t(y), uint8_t(mo), uint8_t(d), uint8_t(h), uint8_t(mi), 0};
}

// 5-minute chromatograph records of 01.03.24 from 00:05 with values of any
// bits (NaN and infinities included); every 9th with auto calibration,
// every 11th with no link, every 13th with its checksum broken.
RecordStore FiveMinuteRecords(int count) {
    std::mt19937 random(7);
    RecordStore store(ArchiveKind::ChromFiveMinute);
    PackedDate date = Date(24, 3, 1, 0, 5);
    for (int i = 0; i < count; ++i) {
        uint8_t r[ChromFiveMinuteRecordSize] = {};
        date.ToBytes(r);
        StepFiveMinutes(date);
        r[6] = i % 9 == 8 ? 0x80 : (i % 11 == 10 ? 0x20 : (i % 5 == 4 ? 0x10 : 0x00));
        for (int p = 0; p < 20; ++p) {
            const uint32_t bits = random();
            std::memcpy(r + 11 + 4 * p, &bits, 4);
        }
        PutFloat(r + 11 + 4 * GasCH4, 85.0f + float(random() % 1000) / 97.0f);
        SealRecord(r, ChromFiveMinuteRecordSize);
        if (i % 13 == 12) r[ChromFiveMinuteRecordSize - 1] ^= 0xFF;
        store.Append(r);
    }
    return store;
}

MeasurementFileHeader FiveMinuteHeader(int count) {
    HeaderTableValues values;
    values.chromatographType = ServedChromatographType;
    return BuildMeasurementFileHeader(ArchiveKind::ChromFiveMinute, values, 12, Date(24, 4, 1, 9, 30),
                                      Date(24, 3, 1, 0, 5), Date(24, 3, 2, 23, 55), uint32_t(count));
}

class ExportCsv : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QTemporaryDir dir_;
};

}  // namespace

// Every value of the file equals its cell; records that hold no values keep
// their row with empty value cells.
TEST_F(ExportCsv, EveryValueOfTheFileEqualsItsCell) {
    constexpr int Count = 600;
    const RecordStore records = FiveMinuteRecords(Count);
    const QString input = Path(QStringLiteral("zmk_10-012-240401.mch"));
    ASSERT_TRUE(WriteMeasurementFile(input, FiveMinuteHeader(Count), records));
    const QString output = Path(QStringLiteral("out.csv"));

    const CtlRun run = Zmkctl({QStringLiteral("export-csv"), input, QStringLiteral("-o"), output});
    EXPECT_EQ(run.code, 3) << run.err.toStdString();  // some records are damaged
    EXPECT_EQ(run.out, QStringLiteral("%1 records written to %2\n").arg(Count).arg(output));
    EXPECT_EQ(run.err, QStringLiteral("%1: %2 of %3 records failed their checksum\n").arg(input).arg(Count / 13).arg(Count));

    const QList<QStringList> rows = ParseCsv(ReadText(output));
    ASSERT_EQ(rows.size(), Count + 1);
    const QStringList& header = rows[0];
    ASSERT_EQ(header.size(), 3 + ChromValueColumns);
    EXPECT_EQ(header[0], QStringLiteral("time"));
    EXPECT_EQ(header[1], QStringLiteral("status"));
    const MeasurementTable table(FiveMinuteHeader(Count), records, ValueDecimals{});
    int checked = 0;
    for (int i = 0; i < Count; ++i) {
        const QStringList& row = rows[i + 1];
        ASSERT_EQ(row.size(), header.size()) << "record " << i;
        const RecordView view = records.At(i);
        const bool damaged = i % 13 == 12;
        const bool holdsValues = !damaged && i % 9 != 8 && i % 11 != 10;
        EXPECT_EQ(row[1], damaged ? QStringLiteral("damaged")
                                  : (i % 9 == 8 ? QStringLiteral("calibration")
                                                : (i % 11 == 10 ? QStringLiteral("invalid") : QStringLiteral("ok"))))
            << "record " << i;
        if (!damaged) {
            const PackedDate d = view.Date();
            EXPECT_EQ(row[0], QString::asprintf("20%02d-%02d-%02dT%02d:%02d:00", d.Year, d.Month, d.Day, d.Hour,
                                                d.Minute));
        }
        for (int c = 0; c < ChromValueColumns; ++c) {
            const float value = view.Value(ChromColumnOrder[size_t(c)]);
            const QString& cell = row[3 + c];
            if (!holdsValues || !std::isfinite(value)) {
                EXPECT_EQ(cell, QString()) << "record " << i << " column " << c;
                continue;
            }
            const std::optional<float> read = ReadFloat(cell);
            ASSERT_TRUE(read) << cell.toStdString();
            EXPECT_TRUE(SameFloat(*read, value)) << "record " << i << " column " << c << ": " << cell.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, Count * 10);  // the finite values of the valid records were all there
}

// Event files: the show-events columns after an ISO time and a status, the
// texts without their alignment blanks, quoted where they hold a comma.
TEST_F(ExportCsv, EventFileRowsKeepTheirTexts) {
    std::vector<DiagnosticRow> rows(3);
    rows[0] = {QStringLiteral("  05.03.24"), QStringLiteral("  13:45:10"), QStringLiteral("Превышение уставки"),
               QStringLiteral("CH4, метан"), QStringLiteral("  98.5"), QStringLiteral("  98.0"),
               QStringLiteral("%")};
    rows[1] = {QStringLiteral("   ***"), {}, {}, {}, {}, {}, {}};
    rows[2] = {QStringLiteral("  31.12.99"), QStringLiteral("  23:59:59"), QStringLiteral("Включение"), {}, {}, {},
               {}};
    HeaderTableValues values;
    values.chromatographType = ServedChromatographType;
    const EventFileHeader header = BuildEventFileHeader(EventKind::Diagnostics, values, 1, Date(24, 3, 5, 14, 0),
                                                        Date(24, 3, 5, 0, 0), Date(24, 3, 5, 23, 59), 3);
    const QString input = Path(QStringLiteral("zmk_10-001-240305.ala"));
    ASSERT_TRUE(WriteEventFile(input, header, rows));
    const QString output = Path(QStringLiteral("events.csv"));

    const CtlRun run = Zmkctl({QStringLiteral("export-csv"), input, QStringLiteral("-o"), output});
    EXPECT_EQ(run.code, 3) << run.err.toStdString();
    const QString text = ReadText(output);
    EXPECT_EQ(text, QStringLiteral("time,status,Событие,Объект / Причина,Текущее значение парам.,Знач. уставки,"
                                   "Единица измер.\n"
                                   "2024-03-05T13:45:10,ok,Превышение уставки,\"CH4, метан\",98.5,98.0,%\n"
                                   ",damaged,,,,,\n"
                                   "2099-12-31T23:59:59,ok,Включение,,,,\n"));
}

// Wrong arguments and unreadable files: the exit code, the message, and an
// existing output file left as it was.
TEST_F(ExportCsv, FailuresLeaveTheOutputAlone) {
    const QString output = Path(QStringLiteral("kept.csv"));
    {
        QFile f(output);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents\n");
    }
    const QString garbage = Path(QStringLiteral("garbage.hch"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
    }
    const QString cut = Path(QStringLiteral("cut.mch"));
    {
        const MeasurementFileHeader header = FiveMinuteHeader(3);
        const auto bytes = header.Encode();
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), 20);  // shorter than a header
    }
    struct Case {
        QStringList args;
        int code;
        QString message;
    };
    const Case cases[] = {
        {{QStringLiteral("export-csv"), garbage}, 2, QStringLiteral("export-csv FILE -o OUT.csv")},
        {{QStringLiteral("export-csv"), QStringLiteral("-o"), output}, 2, QStringLiteral("export-csv FILE -o OUT.csv")},
        {{QStringLiteral("export-csv"), garbage, garbage, QStringLiteral("-o"), output}, 2,
         QStringLiteral("export-csv FILE -o OUT.csv")},
        {{QStringLiteral("export-csv"), Path(QStringLiteral("missing.mch")), QStringLiteral("-o"), output}, 1,
         QStringLiteral("Ошибка открытия файла")},
        {{QStringLiteral("export-csv"), garbage, QStringLiteral("-o"), output}, 1,
         QStringLiteral("не является файлом, содержащим")},
        {{QStringLiteral("export-csv"), cut, QStringLiteral("-o"), output}, 1,
         QStringLiteral("не является файлом, содержащим")},
    };
    for (const Case& c : cases) {
        const CtlRun run = Zmkctl(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(ReadText(output), QStringLiteral("old contents\n"));
    }

    // an output folder that does not exist: the reason, exit 1
    const RecordStore records = FiveMinuteRecords(2);
    const QString input = Path(QStringLiteral("two.mch"));
    ASSERT_TRUE(WriteMeasurementFile(input, FiveMinuteHeader(2), records));
    const CtlRun run = Zmkctl({QStringLiteral("export-csv"), input, QStringLiteral("-o"),
                               Path(QStringLiteral("no/such/folder/out.csv"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot write"))) << run.err.toStdString();
}
