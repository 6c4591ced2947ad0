#pragma once

#include <QString>
#include <optional>

#include "common/FileMessage.h"
#include "measurements/MeasurementFile.h"

namespace zmkctl {

// A file message on one line, as the commands print it on stderr.
QString MessageText(const zmk::FileMessage& message);

// A saved measurement file of `kind` read for a command: on failure the
// reader's message goes to stderr and nullopt comes back; records the header
// announces but the file lacks are counted on stderr and the rest is used.
std::optional<zmk::MeasurementFileContents> ReadMeasurementInput(const QString& path, zmk::ArchiveKind kind);

}  // namespace zmkctl
