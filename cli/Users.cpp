#include "Users.h"

#include "Connection.h"
#include "Output.h"
#include "tables/TableEngine.h"
#include "tables/UsersTable.h"

namespace zmkctl {

using namespace zmk;

const char* const UsersUsage =
    "  users                        the registered users (table 4), one line each:\n"
    "                               record, name, level (its text; a level without a\n"
    "                               text as its number), password, code\n"
    "                               (tab-separated; password and code as **** unless\n"
    "                               --show-secrets)\n";

namespace {

const QString Hidden = QStringLiteral("****");

// A text read from the controller, safe to print: control characters and
// the separator as \xNN.
QString Printable(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

}  // namespace

int UsersCommand(Connection& conn, const QStringList& args) {
    if (!args.isEmpty()) {
        err() << "zmkctl: users takes no arguments" << Qt::endl;
        return ExitUsage;
    }
    if (conn.CheckOnly()) return ExitOk;
    ConfigImage image;
    FailureOnStderr failure(&conn.link());
    TableEngine engine(conn.link(), image, failure);
    if (!engine.ReadTable({UsersTable, 0, UserCount}, nullptr)) return ExitFailed;
    const uint8_t* list = image.Table(UsersTable);
    for (int u = 0; u < UserCount; ++u) {
        const uint8_t* record = UserRecordAt(list, u);
        const int level = record[UserLevelAt];
        if (level == NoAccess) continue;
        out() << u + 1 << '\t' << Printable(UserNameText(record)) << '\t' << AccessLevelText(level)
              << '\t' << (conn.ShowSecrets() ? Printable(UserPasswordText(record)) : Hidden) << '\t'
              << (conn.ShowSecrets() ? Printable(UserCodeText(record)) : Hidden) << '\n';
    }
    out().flush();
    return ExitOk;
}

}  // namespace zmkctl
