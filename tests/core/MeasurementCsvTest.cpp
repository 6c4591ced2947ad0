// Measurement records as CSV: the header of each kind, the status words in
// place of the viewer's marks, empty values of records that hold none, ISO
// times and numbers that read back as the very float stored.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "QtPrinters.h"
#include "RecordBytes.h"
#include "measurements/MeasurementCsv.h"

using namespace zmk;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

using test::Date;
using test::Moist5;
using test::MoistHD;

// Chromatograph records with the status word and the end minute left zero.
QByteArray Chrom5(const PackedDate& date, uint8_t status, const std::array<float, 20>& values) {
    return test::Chrom5(date, status, 0, values);
}
QByteArray ChromHD(const PackedDate& date, uint8_t endHour, uint8_t status, const std::array<float, 20>& values) {
    return test::ChromHD(date, endHour, 0, status, values);
}

std::array<float, 20> Gas(float base) {
    std::array<float, 20> v{};
    for (int i = 0; i < 20; ++i) v[size_t(i)] = base + 0.1f * float(i);
    v[GasCH4] = 90.0f + base;
    return v;
}

QByteArray Damaged(QByteArray record) {
    record[record.size() - 1] = char(record[record.size() - 1] ^ 0x5A);
    return record;
}

MeasurementTable Table(ArchiveKind kind, const QList<QByteArray>& records, bool hexane = true) {
    HeaderTableValues values;
    values.chromatographType = ServedChromatographType;
    values.chromatographOptions = hexane ? 0 : 1;
    QByteArray bytes;
    for (const QByteArray& r : records) bytes += r;
    const MeasurementFileHeader header = BuildMeasurementFileHeader(
        kind, values, 7, Date(24, 5, 6, 7, 8, 9), Date(24, 3, 1, 0, 0), Date(24, 3, 2, 23, 0),
        uint32_t(records.size()));
    return MeasurementTable(header, RecordStore(kind, bytes), ValueDecimals{});
}

float ReadFloat(const QString& cell) {
    const QByteArray text = cell.toLatin1();
    float value = NaN;
    const auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (ec != std::errc() || end != text.constData() + text.size()) return NaN;
    return value;
}

bool SameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(MeasurementCsv, HeaderOfEachKind) {
    const QString chromValues =
        QStringLiteral("C6+47 (%),C3H8 (%),i-C4H10 (%),n-C4H10 (%),neoC5H12 (%),i-C5H12 (%),n-C5H12 (%),N2 (%),"
                       "CH4 (%),CO2 (%),C2H6 (%),C6+ (%),O2 (%),De (кг/м3),Wobbe (МДж/м3),Hs (МДж/м3),"
                       "Hi (МДж/м3),T (°С)");
    const QString moistureValues =
        QStringLiteral("Т т.росы WDP при Рраб. (°С),Т т.росы HDP при Рраб. (°С),Р изб. WDP (bar),"
                       "Прив. Т т.росы по воде к Р абс. (°С)");
    struct Case {
        ArchiveKind kind;
        QString header;
    };
    const Case cases[] = {
        {ArchiveKind::ChromFiveMinute, QStringLiteral("time,status,flags,") + chromValues},
        {ArchiveKind::ChromHour, QStringLiteral("start,end,status,flags,") + chromValues},
        {ArchiveKind::ChromDay, QStringLiteral("start,end,status,flags,") + chromValues},
        {ArchiveKind::MoistureFiveMinute, QStringLiteral("time,status,flags,meter_status,") + moistureValues},
        {ArchiveKind::MoistureHour, QStringLiteral("start,end,status,flags,") + moistureValues},
        {ArchiveKind::MoistureDay, QStringLiteral("start,end,status,flags,") + moistureValues},
    };
    for (const Case& c : cases) {
        const MeasurementTable table = Table(c.kind, {});
        EXPECT_EQ(CsvLine(MeasurementCsvHeader(table)), c.header) << int(c.kind);
        EXPECT_EQ(MeasurementCsv(table), (c.header + u'\n').toUtf8()) << int(c.kind);
    }
}

// Times, status words and which records keep their values, kind by kind:
// the cells before the values, and whether the values are there.
TEST(MeasurementCsv, StatusWordsReplaceTheViewerMarks) {
    struct Case {
        const char* name;
        ArchiveKind kind;
        QByteArray record;
        bool hexane;
        QStringList leading;  // the cells before the values
        bool values;          // the values are written
    };
    const auto g = Gas(1.0f);
    const Case cases[] = {
        {"5-minute ok", ArchiveKind::ChromFiveMinute, Chrom5(Date(24, 3, 1, 13, 5, 7), 0x00, g), true,
         {"2024-03-01T13:05:07", "ok", "0x00"}, true},
        {"5-minute out of limits is still valid", ArchiveKind::ChromFiveMinute,
         Chrom5(Date(24, 3, 1, 13, 5), 0x10, g), true, {"2024-03-01T13:05:00", "ok", "0x10"}, true},
        {"5-minute auto calibration", ArchiveKind::ChromFiveMinute, Chrom5(Date(24, 3, 1, 13, 10), 0x80, g), true,
         {"2024-03-01T13:10:00", "calibration", "0x80"}, false},
        {"5-minute no link", ArchiveKind::ChromFiveMinute, Chrom5(Date(24, 3, 1, 13, 15), 0x20, g), true,
         {"2024-03-01T13:15:00", "invalid", "0x20"}, false},
        {"5-minute no methane", ArchiveKind::ChromFiveMinute,
         Chrom5(Date(24, 3, 1, 13, 20), 0x00, [] { auto v = Gas(1.0f); v[GasCH4] = 0.0f; return v; }()), true,
         {"2024-03-01T13:20:00", "invalid", "0x00"}, false},
        {"5-minute damaged", ArchiveKind::ChromFiveMinute, Damaged(Chrom5(Date(24, 3, 1, 13, 25), 0, g)), true,
         {"", "damaged", ""}, false},
        {"5-minute no real date", ArchiveKind::ChromFiveMinute, Chrom5(Date(24, 2, 30, 1, 0), 0, g), true,
         {"", "ok", "0x00"}, true},
        {"hour ok", ArchiveKind::ChromHour, ChromHD(Date(24, 3, 1, 9, 0), 10, 0x00, g), true,
         {"2024-03-01T09:00:00", "2024-03-01T10:00:00", "ok", "0x00"}, true},
        {"hour over midnight", ArchiveKind::ChromHour, ChromHD(Date(24, 12, 31, 23, 0), 0, 0x00, g), true,
         {"2024-12-31T23:00:00", "2025-01-01T00:00:00", "ok", "0x00"}, true},
        {"hour substitute", ArchiveKind::ChromHour, ChromHD(Date(24, 3, 1, 9, 0), 10, 0x10, g), true,
         {"2024-03-01T09:00:00", "2024-03-01T10:00:00", "substitute", "0x10"}, true},
        {"hour controller off", ArchiveKind::ChromHour, ChromHD(Date(24, 3, 1, 9, 0), 10, 0x02, g), true,
         {"2024-03-01T09:00:00", "2024-03-01T10:00:00", "invalid", "0x02"}, false},
        {"day whole", ArchiveKind::ChromDay, ChromHD(Date(24, 2, 28, 10, 0), 0x80 | 10, 0x00, g), true,
         {"2024-02-28T10:00:00", "2024-02-29T10:00:00", "ok", "0x00"}, true},
        {"day cut short", ArchiveKind::ChromDay, ChromHD(Date(24, 3, 1, 10, 0), 15, 0x08, g), true,
         {"2024-03-01T10:00:00", "2024-03-01T15:00:00", "substitute part-day", "0x08"}, true},
        {"moisture 5-minute ok", ArchiveKind::MoistureFiveMinute,
         Moist5(Date(24, 3, 1, 0, 5), 0x00, 0x8001, {-12.5f, -3.25f, 55.0f, -20.125f}), true,
         {"2024-03-01T00:05:00", "ok", "0x00", "0x8001"}, true},
        {"moisture 5-minute off", ArchiveKind::MoistureFiveMinute,
         Moist5(Date(24, 3, 1, 0, 10), 0x02, 0, {1, 2, 3, 4}), true,
         {"2024-03-01T00:10:00", "off", "0x02", "0x0000"}, false},
        {"moisture hour no link", ArchiveKind::MoistureHour, MoistHD(Date(24, 3, 1, 5, 0), 6, 0x04, {1, 2, 3, 4}),
         true, {"2024-03-01T05:00:00", "2024-03-01T06:00:00", "no-link", "0x04"}, false},
        {"moisture day damaged", ArchiveKind::MoistureDay,
         Damaged(MoistHD(Date(24, 3, 1, 10, 0), 0x80 | 10, 0, {1, 2, 3, 4})), true, {"", "", "damaged", ""},
         false},
    };
    for (const Case& c : cases) {
        const MeasurementTable table = Table(c.kind, {c.record}, c.hexane);
        const QStringList row = MeasurementCsvRow(table, 0);
        ASSERT_EQ(row.size(), MeasurementCsvHeader(table).size()) << c.name;
        EXPECT_EQ(row.mid(0, c.leading.size()), c.leading) << c.name;
        const RecordView view = table.Records().At(0);
        for (int i = int(c.leading.size()); i < row.size(); ++i) {
            if (!c.values) {
                EXPECT_EQ(row[i], QString()) << c.name << " column " << i;
                continue;
            }
            const int index = i - int(c.leading.size());
            const int parameter = table.Chromatograph() ? ChromColumnOrder[size_t(index)] : index;
            EXPECT_TRUE(SameFloat(ReadFloat(row[i]), view.Value(parameter)))
                << c.name << " column " << i << ": " << row[i].toStdString();
        }
    }
}

// A value that is not a number, and the "C6+" column of a file that does not
// show it, are empty cells; the record's other values stay.
TEST(MeasurementCsv, HiddenAndBadValuesAreEmpty) {
    auto values = Gas(2.0f);
    values[GasN2] = NaN;
    for (bool hexane : {true, false}) {
        const MeasurementTable table =
            Table(ArchiveKind::ChromHour, {ChromHD(Date(24, 3, 1, 9, 0), 10, 0, values)}, hexane);
        const QStringList header = MeasurementCsvHeader(table);
        const QStringList row = MeasurementCsvRow(table, 0);
        EXPECT_EQ(row[int(header.indexOf(QStringLiteral("N2 (%)")))], QString());
        EXPECT_EQ(row[int(header.indexOf(QStringLiteral("C6+ (%)")))].isEmpty(), !hexane);
        EXPECT_EQ(row[int(header.indexOf(QStringLiteral("CH4 (%)")))], QStringLiteral("92"));
    }
}

TEST(MeasurementCsv, NumbersReadBackAsTheStoredFloat) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {0.1f, "0.1"},
        {90.0123f, "90.0123"},
        {-12.5f, "-12.5"},
        {1e-7f, "0.0000001"},
        {16777216.0f, "16777216"},
        {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},  // whole numbers exactly
        {NaN, ""},
        {std::numeric_limits<float>::infinity(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FullPrecisionNumber(c.value), QLatin1String(c.text)) << c.text;

    // Any finite float, whatever its bits: a decimal point at most, no exponent.
    std::mt19937 random(20241211);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t bits = random();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        const QString text = FullPrecisionNumber(value);
        ASSERT_FALSE(text.contains(u'e') || text.contains(u'E') || text.contains(u',')) << text.toStdString();
        ASSERT_TRUE(SameFloat(ReadFloat(text), value)) << text.toStdString();
    }
}

TEST(MeasurementCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("CH4 (%)"), QStringLiteral("CH4 (%)")},
        {QString(), QString()},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("cr\r"), QStringLiteral("\"cr\r\"")},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text.toStdString();
    EXPECT_EQ(CsvLine({QStringLiteral("a"), QString(), QStringLiteral("b,c")}), QStringLiteral("a,,\"b,c\""));
}

// The file holds the whole text; a folder that cannot take it is reported.
TEST(MeasurementCsv, WritesTheWholeTextOrSaysWhy) {
    QTemporaryDir dir;
    const MeasurementTable table =
        Table(ArchiveKind::ChromFiveMinute, {Chrom5(Date(24, 3, 1, 13, 5), 0x00, Gas(1.0f))});
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    ASSERT_TRUE(WriteMeasurementCsv(path, table, &error)) << error.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), MeasurementCsv(table));
    written.close();

    EXPECT_FALSE(WriteMeasurementCsv(dir.filePath(QStringLiteral("no/such/folder/out.csv")), table, &error));
    EXPECT_FALSE(error.isEmpty());
}
