#pragma once

#include <QStringList>
#include <optional>

#include "measurements/Records.h"

namespace zmkctl {

class Connection;

// read-archive chrom|moist 5min|hour|day --from "YYYY-MM-DD HH:MM"
//              --to "YYYY-MM-DD HH:MM" -o FILE
// Reads one measurement archive for the period into a measurement file as
// the viewers save it (header + records). Returns the exit code.
int ReadArchiveCommand(Connection& conn, const QStringList& args);

// The archive named on the command line: "chrom" or "moist" and "5min",
// "hour" or "day"; nothing for other words.
std::optional<zmk::ArchiveKind> ArchiveKindOf(const QString& analyser, const QString& period);

// Usage lines of the command, for the program's help text.
extern const char* const ReadArchiveUsage;

}  // namespace zmkctl
