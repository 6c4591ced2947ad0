#pragma once

// Workbooks read back by openpyxl, Debian's python3-openpyxl run through
// /usr/bin/python3 (not whatever python3 the PATH finds first).

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace openpyxl {

inline constexpr char SystemPython[] = "/usr/bin/python3";

// Whether openpyxl can be imported; the tests skip themselves without it.
inline bool Available() {
    return QFileInfo::exists(QLatin1String(SystemPython)) &&
           QProcess::execute(QLatin1String(SystemPython), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

// What the script prints given these arguments; a failure of the script
// fails the test (with its error output) and gives an empty text.
inline QByteArray Run(const QString& script, const QStringList& arguments) {
    QProcess python;
    python.start(QLatin1String(SystemPython), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return python.readAllStandardOutput();
}

// The JSON object a script prints about the workbook at path.
inline QJsonObject RunJson(const QString& script, const QString& path) {
    return QJsonDocument::fromJson(Run(script, {path})).object();
}

}  // namespace openpyxl
