#pragma once

#include <QTextStream>

namespace zmkctl {

// Exit codes of every command, as --help and the README give them.
constexpr int ExitOk = 0;       // done
constexpr int ExitFailed = 1;   // the job failed: the link's status text, the refusal or the finding on stderr
constexpr int ExitUsage = 2;    // malformed arguments; nothing was opened
constexpr int ExitDamaged = 3;  // done, but some records failed their checksum

// The command's standard output and error, as text.
inline QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}
inline QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

}  // namespace zmkctl
