#pragma once

#include <QStringList>

namespace zmkctl {

// Whether the command word of a zmkctl command line (the first word after
// the connection options and their values) is "collect"; *at receives its
// position.
bool IsCollectCommand(const QStringList& args, qsizetype* at);

// collect --subscribers FILE --archive chrom|moist 5min|hour|day
//         (--yesterday | --from .. --to ..) -o DIR [-j N]
// Reads one measurement archive from every Ethernet subscriber of a list
// file, N controllers at a time, each in a zmkctl process of its own running
// collect-one. linkArgs are the options before the command word, args those
// after it. Returns the exit code.
int CollectCommand(const QStringList& linkArgs, const QStringList& args);

class Connection;

// collect-one chrom|moist 5min|hour|day --from .. --to .. -o FILE
// One subscriber's reading: the controller's identification (only a ЗМК_10
// is read), then read-archive with args over the same connection.
int CollectOneCommand(Connection& conn, const QStringList& args);

// Usage lines of the command, for the program's help text.
extern const char* const CollectUsage;

}  // namespace zmkctl
