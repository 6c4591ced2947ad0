#pragma once

#include <QStringList>

namespace zmkctl {

inline constexpr char ExportCsvUsage[] =
    "  export-csv FILE -o OUT.csv   a saved measurement file (.mch .hch .dch .mwm .hwm .dwm)\n"
    "                               or event file (.ala .aud) as comma-separated UTF-8\n"
    "                               text: a header line, ISO 8601 times, a status column,\n"
    "                               values with a decimal point at full precision\n"
    "                               (needs no connection); records whose checksum failed\n"
    "                               are kept as \"damaged\" rows without values (exit 3)\n";

// Runs "export-csv" with the arguments after the command word; returns the
// exit code (0, 1 on a file failure, 2 on a usage error, 3 when the file was
// written but some records failed their checksum).
int ExportCsvCommand(const QStringList& args);

}  // namespace zmkctl
