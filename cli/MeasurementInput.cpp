#include "MeasurementInput.h"

#include "Output.h"

namespace zmkctl {

QString MessageText(const zmk::FileMessage& message) {
    return message.second.isEmpty() ? message.first : message.first + u' ' + message.second;
}

std::optional<zmk::MeasurementFileContents> ReadMeasurementInput(const QString& path, zmk::ArchiveKind kind) {
    zmk::FileMessage message;
    std::optional<zmk::MeasurementFileContents> contents = zmk::ReadMeasurementFile(path, kind, &message);
    if (!contents) {
        err() << MessageText(message) << Qt::endl;
        return std::nullopt;
    }
    if (contents->missingRecords > 0)
        err() << path << ": " << contents->missingRecords << " records announced by the header are missing"
              << Qt::endl;
    return contents;
}

}  // namespace zmkctl
