#include "ExportXlsx.h"

#include <QTextStream>

#include "MeasurementInput.h"
#include "Output.h"
#include "common/Folders.h"
#include "measurements/WorkbookTitles.h"
#include "measurements/MeasurementFile.h"
#include "measurements/MeasurementTable.h"
#include "measurements/Workbook.h"

namespace zmkctl {

int ExportXlsxCommand(const QStringList& args) {
    QString input, output;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o") && i + 1 < args.size()) output = args[++i];
        else if (input.isEmpty() && !args[i].startsWith(u'-')) input = args[i];
        else {
            err() << "zmkctl: export-xlsx FILE -o BOOK.xlsx" << Qt::endl;
            return ExitUsage;
        }
    }
    if (input.isEmpty() || output.isEmpty()) {
        err() << "zmkctl: export-xlsx FILE -o BOOK.xlsx" << Qt::endl;
        return ExitUsage;
    }

    // The kind comes from the file's own header.
    bool opened = false;
    const std::optional<zmk::ArchiveKind> kind = zmk::MeasurementFileKind(input, &opened);
    if (!opened) {
        err() << input << ": " << zmk::OpenErrorText() << Qt::endl;
        return ExitFailed;
    }
    if (!kind) {
        err() << input << ": not a measurement data file" << Qt::endl;
        return ExitFailed;
    }
    std::optional<zmk::MeasurementFileContents> contents = ReadMeasurementInput(input, *kind);
    if (!contents) return ExitFailed;

    const zmk::MeasurementTable table(contents->header, std::move(contents->records),
                                      zmk::ArchiveDecimalsFromFile(zmk::ReportFormatPath()));
    const zmk::WorkbookStatus status = zmk::WriteMeasurementWorkbook(output, table);
    if (status != zmk::WorkbookStatus::Ok) {
        err() << MessageText(zmk::WorkbookMessage(status, output)) << Qt::endl;
        return ExitFailed;
    }
    out() << table.RecordCount() << " records written to " << output << Qt::endl;
    // The workbook shows them as not valid, as the viewer does.
    qsizetype damaged = 0;
    for (qsizetype i = 0; i < table.RecordCount(); ++i)
        if (!table.Records().At(i).Intact()) ++damaged;
    if (damaged > 0) {
        err() << input << ": " << damaged << " of " << table.RecordCount() << " records failed their checksum"
              << Qt::endl;
        return ExitDamaged;
    }
    return ExitOk;
}

}  // namespace zmkctl
