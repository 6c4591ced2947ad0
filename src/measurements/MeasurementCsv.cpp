#include "measurements/MeasurementCsv.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

#include "common/CheckedFile.h"
#include "measurements/WorkbookTitles.h"

namespace zmk {

namespace {

constexpr char LineEnd = '\n';

// Fixed columns before the values.
int LeadingColumns(const MeasurementTable& table) {
    // time or start+end, status, flags, and the moisture meter's 5-minute status word
    int columns = table.FiveMinute() ? 1 : 2;
    columns += 2;
    if (!table.Chromatograph() && table.FiveMinute()) ++columns;
    return columns;
}

int ValueCount(const MeasurementTable& table) {
    return table.Chromatograph() ? ChromValueColumns : MoistureRecordValues;
}

QDateTime ToQDateTime(const PackedDate& d) {
    const QDate date(d.FullYear(), d.Month, d.Day);
    const QTime time(d.Hour, d.Minute, d.Second);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

QString IsoText(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

// The end of an hourly or daily interval: on the start's day, or on the
// next one when its time is not after the start's.
QDateTime IntervalEndTime(const QDateTime& start, const IntervalEnd& end) {
    const QTime time(end.hour, end.minute, end.second);
    if (!start.isValid() || !time.isValid()) return {};
    QDateTime t(start.date(), time);
    if (time <= start.time()) t = t.addDays(1);
    return t;
}

QString ChromStatus(const MeasurementTable& table, const RecordView& view, RecordState state) {
    switch (state) {
    case RecordState::Damaged:
        return QStringLiteral("damaged");
    case RecordState::NotValid:
        return QStringLiteral("invalid");
    case RecordState::AutoCalibration:
        return QStringLiteral("calibration");
    case RecordState::Valid:
        break;
    }
    if (table.FiveMinute() || view.Status() == 0) return QStringLiteral("ok");
    return QStringLiteral("substitute");
}

QString MoistureStatus(const RecordView& view, RecordState state) {
    if (state == RecordState::Damaged) return QStringLiteral("damaged");
    if (view.Status() & MoistControllerOff) return QStringLiteral("off");
    if (view.Status() & MoistNoLink) return QStringLiteral("no-link");
    return QStringLiteral("ok");
}

// Whether a record's values are written at all.
bool HoldsValues(const MeasurementTable& table, const RecordView& view, RecordState state) {
    if (state != RecordState::Valid) return false;
    if (table.Chromatograph()) return true;
    return (view.Status() & (MoistControllerOff | MoistNoLink)) == 0;
}

}  // namespace

QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString CsvLine(const QStringList& cells) {
    QStringList fields;
    fields.reserve(cells.size());
    for (const QString& cell : cells) fields.append(CsvField(cell));
    return fields.join(u',');
}

QString IsoDateTime(const PackedDate& date) {
    return IsoText(ToQDateTime(date));
}

QString FullPrecisionNumber(float value) {
    if (!std::isfinite(value)) return {};
    // The shortest fixed notation that reads back as this very float; the
    // largest float takes 39 digits before the point.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return {};
    return QString::fromLatin1(buffer, int(end - buffer));
}

QStringList MeasurementCsvHeader(const MeasurementTable& table) {
    QStringList cells;
    if (table.FiveMinute()) {
        cells << QStringLiteral("time");
    } else {
        cells << QStringLiteral("start") << QStringLiteral("end");
    }
    cells << QStringLiteral("status") << QStringLiteral("flags");
    if (!table.Chromatograph() && table.FiveMinute()) cells << QStringLiteral("meter_status");
    if (table.Chromatograph()) {
        for (int parameter : ChromColumnOrder)
            cells << QStringLiteral("%1 (%2)").arg(GasShortName(parameter), GasUnit(parameter));
    } else {
        for (int value = 0; value < MoistureRecordValues; ++value) {
            // The viewer's title lines: the name over three lines, the unit last.
            QStringList lines = MoistureValueTitle(value);
            const QString unit = lines.isEmpty() ? QString() : lines.takeLast().trimmed();
            QStringList words;
            for (const QString& line : lines)
                if (!line.trimmed().isEmpty()) words << line.trimmed();
            cells << QStringLiteral("%1 (%2)").arg(words.join(u' '), unit);
        }
    }
    return cells;
}

QStringList MeasurementCsvRow(const MeasurementTable& table, qsizetype record) {
    QStringList cells;
    if (record < 0 || record >= table.RecordCount()) return cells;
    const RecordView view = table.Records().At(record);
    const RecordState state = table.State(record);
    const int leading = LeadingColumns(table);
    const int values = ValueCount(table);
    cells.reserve(leading + values);

    if (state == RecordState::Damaged) {
        for (int c = 0; c < leading + values; ++c) cells << QString();
        cells[table.FiveMinute() ? 1 : 2] = QStringLiteral("damaged");
        return cells;
    }

    const QDateTime start = ToQDateTime(view.Date());
    cells << IsoText(start);
    QString status = table.Chromatograph() ? ChromStatus(table, view, state) : MoistureStatus(view, state);
    if (!table.FiveMinute()) {
        const IntervalEnd end = view.End();
        cells << IsoText(IntervalEndTime(start, end));
        if (table.Daily() && !end.endOfDay) status += QStringLiteral(" part-day");
    }
    cells << status << QString::asprintf("0x%02X", view.Status());
    if (!table.Chromatograph() && table.FiveMinute()) cells << QString::asprintf("0x%04X", view.StatusWord());

    const bool holdsValues = HoldsValues(table, view, state);
    for (int index = 0; index < values; ++index) {
        const int parameter = table.Chromatograph() ? ChromColumnOrder[size_t(index)] : index;
        const bool hidden = table.Chromatograph() && parameter == GasC6Plus && !table.HexaneShown();
        cells << (holdsValues && !hidden ? FullPrecisionNumber(view.Value(parameter)) : QString());
    }
    return cells;
}

QByteArray MeasurementCsv(const MeasurementTable& table) {
    QByteArray text = CsvLine(MeasurementCsvHeader(table)).toUtf8();
    text += LineEnd;
    for (qsizetype i = 0; i < table.RecordCount(); ++i) {
        text += CsvLine(MeasurementCsvRow(table, i)).toUtf8();
        text += LineEnd;
    }
    return text;
}

bool WriteMeasurementCsv(const QString& path, const MeasurementTable& table, QString* error) {
    return WriteFileChecked(path, MeasurementCsv(table), error);
}

}  // namespace zmk
