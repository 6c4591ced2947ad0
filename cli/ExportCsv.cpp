#include "ExportCsv.h"

#include <QDateTime>
#include <QFile>

#include "EventCommands.h"
#include "MeasurementInput.h"
#include "Output.h"
#include "common/CheckedFile.h"
#include "common/Folders.h"
#include "events/DiagnosticDecoder.h"
#include "events/EventFile.h"
#include "measurements/MeasurementCsv.h"
#include "measurements/MeasurementFile.h"
#include "measurements/MeasurementTable.h"
#include "measurements/WorkbookTitles.h"

namespace zmkctl {

namespace {

// An event row's date ("dd.mm.yy") and time ("hh:mm:ss") as one ISO 8601
// date-time; empty when they do not read.
QString EventTime(const QString& date, const QString& time) {
    const QDateTime t = QDateTime::fromString(date.trimmed() + u' ' + time.trimmed(),
                                              QStringLiteral("dd.MM.yy HH:mm:ss"));
    if (!t.isValid()) return {};
    // Two-digit years are the controller's 2000..2099.
    return t.addYears(t.date().year() < 2000 ? 100 : 0).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// time, status, then the columns of show-events after the date and time; a
// row whose record failed its checksum keeps only its status.
template <typename Row>
QByteArray EventCsv(const QStringList& headings, const std::vector<Row>& rows, qsizetype* damaged) {
    QStringList head{QStringLiteral("time"), QStringLiteral("status")};
    head += headings.mid(2);
    QByteArray text = zmk::CsvLine(head).toUtf8() + '\n';
    for (const Row& row : rows) {
        QStringList cells;
        // The decoder leaves only its "***" in the date of such a row.
        if (row.Cell(0) == zmk::DamagedRecordMark()) {
            ++*damaged;
            cells << QString() << QStringLiteral("damaged");
            for (int c = 2; c < Row::ColumnCount; ++c) cells << QString();
        } else {
            cells << EventTime(row.Cell(0), row.Cell(1)) << QStringLiteral("ok");
            for (int c = 2; c < Row::ColumnCount; ++c) cells << row.Cell(c).trimmed();
        }
        text += zmk::CsvLine(cells).toUtf8() + '\n';
    }
    return text;
}

int ExportEvents(const QString& input, const QString& output) {
    const zmk::EventKind kind = EventFileKind(input);
    zmk::FileMessage message;
    const std::optional<zmk::EventFileContents> file = zmk::ReadEventFile(input, kind, &message);
    if (!file) {
        err() << MessageText(message) << Qt::endl;
        return ExitFailed;
    }
    qsizetype damaged = 0;
    const QByteArray text = kind == zmk::EventKind::Diagnostics
                                ? EventCsv(EventColumnHeadings(kind), file->diagnostics, &damaged)
                                : EventCsv(EventColumnHeadings(kind), file->interventions, &damaged);
    QString why;
    if (!zmk::WriteFileChecked(output, text, &why)) {
        err() << "zmkctl: export-csv: cannot write " << output << ": " << why << Qt::endl;
        return ExitFailed;
    }
    const qsizetype count = kind == zmk::EventKind::Diagnostics ? qsizetype(file->diagnostics.size())
                                                                 : qsizetype(file->interventions.size());
    out() << count << " records written to " << output << Qt::endl;
    if (damaged > 0) {
        err() << input << ": " << damaged << " of " << count << " records failed their checksum" << Qt::endl;
        return ExitDamaged;
    }
    return ExitOk;
}

}  // namespace

int ExportCsvCommand(const QStringList& args) {
    QString input, output;
    bool usage = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o") && i + 1 < args.size() && output.isEmpty()) output = args[++i];
        else if (input.isEmpty() && !args[i].startsWith(u'-')) input = args[i];
        else usage = true;
    }
    if (usage || input.isEmpty() || output.isEmpty()) {
        err() << "zmkctl: export-csv FILE -o OUT.csv" << Qt::endl;
        return ExitUsage;
    }

    // A measurement file by its own header; anything else is taken for an
    // event file and refused in its words when it is none.
    bool opened = false;
    const std::optional<zmk::ArchiveKind> kind = zmk::MeasurementFileKind(input, &opened);
    if (!opened) {
        err() << input << ": " << zmk::OpenErrorText() << Qt::endl;
        return ExitFailed;
    }
    if (!kind) return ExportEvents(input, output);

    std::optional<zmk::MeasurementFileContents> contents = ReadMeasurementInput(input, *kind);
    if (!contents) return ExitFailed;
    // The decimals of the viewer do not matter here: values go at full precision.
    const zmk::MeasurementTable table(contents->header, std::move(contents->records), zmk::ValueDecimals{});
    QString why;
    if (!zmk::WriteMeasurementCsv(output, table, &why)) {
        err() << "zmkctl: export-csv: cannot write " << output << ": " << why << Qt::endl;
        return ExitFailed;
    }
    out() << table.RecordCount() << " records written to " << output << Qt::endl;
    qsizetype damaged = 0;
    for (qsizetype i = 0; i < table.RecordCount(); ++i)
        if (table.State(i) == zmk::RecordState::Damaged) ++damaged;
    if (damaged > 0) {
        err() << input << ": " << damaged << " of " << table.RecordCount() << " records failed their checksum"
              << Qt::endl;
        return ExitDamaged;
    }
    return ExitOk;
}

}  // namespace zmkctl
