#pragma once

// Measurement records as comma-separated text for historians and scripts.
//
// UTF-8, one header line, then one line per record ending in "\n"; a cell
// holding a comma, a quote or a line end is quoted ("..." with "" for a
// quote). Columns:
//
//   chromatograph 5-minute:  time, status, flags, the viewer's 18 values
//   chromatograph hourly/daily: start, end, status, flags, the 18 values
//   moisture meter 5-minute: time, status, flags, meter_status, the 4 values
//   moisture meter hourly/daily: start, end, status, flags, the 4 values
//
// Times are ISO 8601 local date-times ("2024-03-01T13:05:00"); the end of an
// hourly or daily interval falls on the start's day, or on the next day when
// its time of day is not after the start's. Values are in the viewer's column
// order, titled with the parameter's name and unit ("CH4 (%)"), written with
// a decimal point and as many digits as it takes to read back the very float
// stored (no exponent). flags is the record's status byte ("0x10"),
// meter_status the moisture meter's status word ("0x0000").
//
// status holds what the viewer marks inside its cells, as words separated
// by blanks:
//   ok           values as measured
//   substitute   hourly/daily chromatograph: a substitute value was used
//                (the viewer's '"' mark)
//   part-day     daily: the interval does not end with the day (the '*' mark)
//   invalid      chromatograph record that holds no valid values (" ---")
//   calibration  chromatograph 5-minute, automatic calibration (" 0")
//   off          moisture meter: the controller was off ("Выкл.")
//   no-link      moisture meter: no link with the meter ("--")
//   damaged      checksum failed ("Данные недостов."): every cell but the
//                status is empty
// Records that hold no values keep their row with the value cells empty, as
// does a value that is not a number and the "C6+" column when the file does
// not show it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "common/FileMessage.h"
#include "common/PackedDate.h"
#include "measurements/MeasurementTable.h"

namespace zmk {

// A cell as CSV text: as it is, or quoted when it holds a comma, a quote,
// CR or LF.
QString CsvField(const QString& text);
// One line of cells, joined with commas, without its line end.
QString CsvLine(const QStringList& cells);

// "YYYY-MM-DDTHH:MM:SS"; empty when the date is no real date or time.
QString IsoDateTime(const PackedDate& date);
// A float with a decimal point and the fewest digits that read back as the
// same float; empty for NaN and infinities.
QString FullPrecisionNumber(float value);

// The header cells and the cells of record `record` of a table.
QStringList MeasurementCsvHeader(const MeasurementTable& table);
QStringList MeasurementCsvRow(const MeasurementTable& table, qsizetype record);
// The whole text: header line and every record, UTF-8.
QByteArray MeasurementCsv(const MeasurementTable& table);

// Writes MeasurementCsv(table) to `path` through a temporary file; on
// failure an existing file stays as it was and `error` (when given) gets the
// system's text.
bool WriteMeasurementCsv(const QString& path, const MeasurementTable& table, QString* error = nullptr);

}  // namespace zmk
