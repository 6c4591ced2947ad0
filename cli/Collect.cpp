// zmkctl collect: one measurement archive from every Ethernet subscriber of a
// subscriber list.
//
// Every controller is read by a zmkctl process of its own, started from this
// program's file: "collect-one" over --tcp, which identifies the controller
// (only a ЗМК_10 is read, as the program accepts no other) and then reads as
// "read-archive" does, over the one connection. The link engine and
// the archive reading wait synchronously and keep program-wide state (the
// reading flags, the exchange in progress), so separate processes are what
// keeps the readings apart: a controller that does not answer holds only its
// own process, one that fails or crashes cannot disturb the others, and a
// reading cut short keeps its ".partial" file as read-archive does. This
// process only starts the readings N at a time, gathers their exit codes and
// output, and prints the summary.
#include "Collect.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "Connection.h"
#include "Interrupt.h"
#include "Output.h"
#include "ReadArchive.h"
#include "link/ControllerLink.h"
#include "tables/Identification.h"
#include "tables/TableEngine.h"
#include "link/SubscriberList.h"
#include "measurements/MeasurementFile.h"
#include "measurements/Records.h"

namespace zmkctl {

const char* const CollectUsage =
    "  collect --subscribers FILE --archive chrom|moist 5min|hour|day -o DIR [-j N (4)]\n"
    "          (--yesterday | --from \"YYYY-MM-DD HH:MM\" --to \"YYYY-MM-DD HH:MM\")\n"
    "          [--accept-mismatch]\n"
    "                               given instead of --tcp or --serial: reads the\n"
    "                               archive from every Ethernet subscriber of FILE (the\n"
    "                               program's list, \"ethr_abonents.ini\"), N controllers\n"
    "                               at a time, each by a collect-one process of its own;\n"
    "                               --yesterday is the PC's previous day. One file a\n"
    "                               subscriber in DIR, NAME_FROM_TO with the viewer's\n"
    "                               extension (characters a file name cannot hold become\n"
    "                               \"_\"; equal names get \"-\" and their number in the\n"
    "                               list). Prints each reading's messages on stderr, then\n"
    "                               a table of subscriber, records and status. A failed\n"
    "                               or silent controller does not stop the others; any\n"
    "                               failure gives exit 1, else damaged records exit 3.\n"
    "                               Ctrl-C or SIGTERM stops the running readings after\n"
    "                               their current answer and starts no more. Of the\n"
    "                               connection options it takes those of the exchange\n"
    "                               (--attempts, --wait-ms, --gap-ms, --connect-ms,\n"
    "                               --preambles, --send-pause-ms) and the credentials,\n"
    "                               which reach each reading through the environment\n"
    "  collect-one chrom|moist 5min|hour|day --from .. --to .. -o FILE [--accept-mismatch]\n"
    "                               what collect runs for each subscriber: identifies\n"
    "                               the controller as identify does and reads only a\n"
    "                               ЗМК_10, as read-archive reads\n";

namespace {

using namespace zmk;

constexpr int DefaultParallel = 4;
constexpr int InterruptPollMs = 100;
constexpr int HighestPort = 65535;

// Connection options each reading takes over, every one with a value.
const char* const ForwardedOptions[] = {"--attempts", "--wait-ms", "--gap-ms", "--connect-ms", "--preambles",
                                        "--send-pause-ms"};
// The credentials: resolved here and handed on through the environment,
// never on a command line, where the process list shows them.
const char* const CredentialOptions[] = {"--password", "--password-file", "--user-code"};
constexpr char PasswordVariable[] = "ZMK_PASSWORD";
constexpr char UserCodeVariable[] = "ZMK_USER_CODE";
// Connection options without a value.
const char* const FlagOptions[] = {"--show-secrets", "--modem"};

// Only the ЗМК_10 is served: type code 73 with software version 10 or 14.
constexpr int ServedTypeCode = 73;
constexpr int ServedVersions[] = {10, 14};

template <typename Names>
bool OneOf(const QString& word, const Names& names) {
    for (const char* name : names)
        if (word == QLatin1String(name)) return true;
    return false;
}

int Usage(const QString& message) {
    err() << "zmkctl: collect: " << message << Qt::endl << "usage:\n" << CollectUsage;
    return ExitUsage;
}

int Failed(const QString& message) {
    err() << "zmkctl: collect: " << message << Qt::endl;
    return ExitFailed;
}

struct CollectRequest {
    QString listPath;
    QString outputDir;
    QString analyser;  // "chrom" or "moist", as read-archive takes it
    QString period;    // "5min", "hour" or "day"
    ArchiveKind kind = ArchiveKind::ChromHour;
    QDateTime from, to;
    bool acceptMismatch = false;
    int parallel = DefaultParallel;
    QStringList forwarded;    // connection options with their values, as given
    QStringList credentials;  // credential options with their values
};

// "YYYY-MM-DD HH:MM" (or "YYYY-MM-DD" for the daily archive) within
// 2000..2099, cut to the archive's precision as read-archive cuts it.
// The controller's dates know no time zone: the moments are taken as UTC, so
// that no local clock change makes one of them invalid.
std::optional<QDateTime> ParseMoment(const QString& text, ArchiveKind kind) {
    const QString s = text.trimmed();
    constexpr int DateLength = 10;  // "YYYY-MM-DD"
    const QDate date = QDate::fromString(s.left(DateLength), QStringLiteral("yyyy-MM-dd"));
    QTime time;
    if (s.size() == DateLength && IsDaily(kind)) time = QTime(0, 0);
    else if (s.size() > DateLength && s[DateLength] == QLatin1Char(' '))
        time = QTime::fromString(s.mid(DateLength + 1), QStringLiteral("HH:mm"));
    if (!date.isValid() || !time.isValid() || date.year() < 2000 || date.year() > 2099) return std::nullopt;
    if (IsDaily(kind)) time = QTime(0, 0);
    else if (IsFiveMinute(kind)) time = QTime(time.hour(), time.minute() - time.minute() % 5);
    else time = QTime(time.hour(), 0);
    return QDateTime(date, time, Qt::UTC);
}

// The previous day of the PC's clock, the whole of it.
void Yesterday(ArchiveKind kind, QDateTime* from, QDateTime* to) {
    const QDate day = QDate::currentDate().addDays(-1);
    *from = QDateTime(day, QTime(0, 0), Qt::UTC);
    if (IsDaily(kind)) *to = *from;
    else if (IsFiveMinute(kind)) *to = QDateTime(day, QTime(23, 55), Qt::UTC);
    else *to = QDateTime(day, QTime(23, 0), Qt::UTC);
}

QString MomentArgument(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A moment in a file name, to the archive's precision.
QString MomentInName(const QDateTime& t, ArchiveKind kind) {
    if (IsDaily(kind)) return t.toString(QStringLiteral("yyyyMMdd"));
    if (IsFiveMinute(kind)) return t.toString(QStringLiteral("yyyyMMdd-HHmm"));
    return t.toString(QStringLiteral("yyyyMMdd-HH"));
}

// A subscriber's name as part of a file name: the characters no file name
// on Linux or Windows can hold become "_", as do control characters and a
// leading dot; blanks and dots at the ends go.
QString SafeName(const QString& name, int number) {
    QString safe;
    for (const QChar c : name) {
        const bool forbidden = c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c);
        safe += forbidden ? QLatin1Char('_') : c;
    }
    safe = safe.trimmed();
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' '))) safe.chop(1);
    if (safe.startsWith(QLatin1Char('.'))) safe[0] = QLatin1Char('_');
    if (safe.isEmpty()) safe = QStringLiteral("subscriber-%1").arg(number);
    return safe;
}

struct Subscriber {
    int number = 0;  // in the list as the program shows it, from 1
    QString name;
    QString label;  // name and IP address:port, for the messages and the table
    QString host;
    int port = 0;
    int address = 0;
    QString fileName;  // without folder
    QString refusal;   // why the entry cannot be called; empty when it can
};

// The Ethernet subscribers in the program's order, with their file names.
std::vector<Subscriber> Subscribers(const EthernetList& list, const CollectRequest& r) {
    std::vector<Subscriber> subscribers;
    const QString period = MomentInName(r.from, r.kind) + QLatin1Char('_') + MomentInName(r.to, r.kind);
    for (int i = 0; i < list.Count; ++i) {
        const EthernetAbonent& entry = list.Entries[i];
        Subscriber s;
        s.number = i + 1;
        s.name = AbonentName(entry);
        s.label = QStringLiteral("%1 (%2)").arg(s.name, IpPortText(entry));
        s.host = IpAddressText(entry);
        s.port = entry.Port();
        s.address = entry.Address;
        s.fileName = SafeName(s.name, s.number);
        if (s.address < 1) s.refusal = QStringLiteral("Адрес вне допустимого диапазона (1...255)");
        else if (entry.Ip() == 0 || s.port < 1 || s.port > HighestPort)
            s.refusal = QStringLiteral("no IP address and port to call: %1").arg(IpPortText(entry));
        subscribers.push_back(s);
    }
    // Entries of the same name (letter case aside) would write one file:
    // each of them gets its number in the list. A name that then reads like
    // another one with its number ("A-2" beside two "A") gets its number too.
    std::vector<QString> names;
    for (const Subscriber& s : subscribers) names.push_back(s.fileName);
    for (bool clashing = true; clashing;) {
        std::vector<bool> clash(names.size(), false);
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = 0; j < names.size(); ++j)
                if (i != j && names[i].compare(names[j], Qt::CaseInsensitive) == 0) clash[i] = true;
        clashing = false;
        for (size_t i = 0; i < names.size(); ++i)
            if (clash[i]) {
                names[i] += QStringLiteral("-%1").arg(subscribers[i].number);
                clashing = true;
            }
    }
    for (size_t i = 0; i < names.size(); ++i)
        subscribers[i].fileName = names[i] + QLatin1Char('_') + period + QLatin1String(KindInfo(r.kind).extension);
    return subscribers;
}

// One subscriber's reading.
struct Job {
    const Subscriber* subscriber = nullptr;
    enum class Stage { Waiting, Reading, Done } stage = Stage::Waiting;
    std::unique_ptr<QProcess> process;
    bool failed = false;
    bool damaged = false;
    qsizetype records = 0;
    QString status;
};

QStringList Lines(const QByteArray& output) {
    QStringList lines;
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines;
}

// The message a failed run is known by: the first one it printed that is
// not a note about the period (the link's status text, the controller's
// refusal, or the reading's own message), without the command's prefix.
QString FailureText(const QStringList& lines, int exitCode) {
    static const QRegularExpression prefix(QStringLiteral("^zmkctl: ([a-z-]+: )?"));
    for (QString line : lines) {
        if (line.startsWith(QLatin1String("period "))) continue;
        return line.remove(prefix);
    }
    return QStringLiteral("exit code %1").arg(exitCode);
}

class Collector {
public:
    Collector(std::vector<Job>& jobs, const CollectRequest& request, const ConnectionOptions& options)
        : jobs_(jobs), request_(request) {
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QString::fromLatin1(PasswordVariable), options.password);
        environment_.insert(QString::fromLatin1(UserCodeVariable), options.userCode);
    }

    void Run() {
        InterruptAsEsc interrupt;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (InterruptAsEsc::Interrupted() && !interrupted_) Interrupt();
        });
        poll.start(InterruptPollMs);
        StartWaiting();
        if (running_ > 0) loop_.exec();
    }

private:
    QStringList Arguments(const Subscriber& s) const {
        QStringList args = QStringList{QStringLiteral("--tcp"), QStringLiteral("%1:%2").arg(s.host).arg(s.port),
                                       QStringLiteral("--addr"), QString::number(s.address)} +
                           request_.forwarded;
        args << QStringLiteral("collect-one") <<
request_.analyser << request_.period << QStringLiteral("--from") << MomentArgument(request_.from)
             << QStringLiteral("--to") << MomentArgument(request_.to) << QStringLiteral("-o")
             << QDir(request_.outputDir).filePath(s.fileName);
        if (request_.acceptMismatch) args << QStringLiteral("--accept-mismatch");
        return args;
    }

    // Starts waiting jobs while fewer than N run; ends the loop when none is left.
    void StartWaiting() {
        for (Job& job : jobs_) {
            if (running_ >= request_.parallel) break;
            if (job.stage != Job::Stage::Waiting) continue;
            if (!job.subscriber->refusal.isEmpty()) {
                Finish(job, true, job.subscriber->refusal);
                continue;
            }
            ++running_;
            Start(job);
        }
        if (running_ == 0) loop_.quit();
    }

    void Start(Job& job) {
        job.stage = Job::Stage::Reading;
        job.process = std::make_unique<QProcess>();
        QProcess* p = job.process.get();
        p->setProcessEnvironment(environment_);
        QObject::connect(p, &QProcess::finished, [this, &job](int exitCode, QProcess::ExitStatus status) {
            Finished(job, status == QProcess::NormalExit ? exitCode : -1);
        });
        QObject::connect(p, &QProcess::errorOccurred, [this, &job](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            --running_;
            Finish(job, true, QStringLiteral("cannot start %1: %2")
                                  .arg(QCoreApplication::applicationFilePath(), job.process->errorString()));
            StartWaiting();
        });
        p->start(QCoreApplication::applicationFilePath(), Arguments(*job.subscriber));
    }

    void Finished(Job& job, int exitCode) {
        const QStringList errors = Lines(job.process->readAllStandardError());
        const QStringList output = Lines(job.process->readAllStandardOutput());
        for (const QString& line : errors) err() << job.subscriber->label << ": " << line << Qt::endl;
        --running_;
        static const QRegularExpression recordsLine(QStringLiteral("^records: (\\d+)$"));
        static const QRegularExpression stoppedAfter(QStringLiteral("stopped after (\\d+) record"));
        if (exitCode == ExitOk || exitCode == ExitDamaged) {
            for (const QString& line : output)
                if (const auto m = recordsLine.match(line); m.hasMatch()) job.records = m.captured(1).toLongLong();
            QString status = SavedMessage(job.subscriber->fileName).first;
            if (exitCode == ExitDamaged) {
                job.damaged = true;
                status += QStringLiteral(" (%1)").arg(FailureText(errors, exitCode));
            }
            Finish(job, false, status);
        } else {
            for (const QString& line : errors)
                if (const auto m = stoppedAfter.match(line); m.hasMatch()) job.records = m.captured(1).toLongLong();
            // A reading still at its table requests ends at once on SIGTERM.
            if (exitCode < 0)
                Finish(job, true, interrupted_ ? QStringLiteral("interrupted") : QStringLiteral("the reading ended abnormally"));
            else
                Finish(job, true, FailureText(errors, exitCode));
        }
        StartWaiting();
    }

    void Finish(Job& job, bool failed, const QString& status) {
        job.stage = Job::Stage::Done;
        job.failed = failed;
        job.status = status;
    }

    // Ctrl-C or SIGTERM: the running readings stop after their current
    // answer (keeping what they read), the waiting ones are not started.
    void Interrupt() {
        interrupted_ = true;
        for (Job& job : jobs_) {
            if (job.stage == Job::Stage::Waiting) Finish(job, true, QStringLiteral("not read: interrupted"));
            else if (job.stage != Job::Stage::Done && job.process) job.process->terminate();
        }
        if (running_ == 0) loop_.quit();
    }

    std::vector<Job>& jobs_;
    const CollectRequest& request_;
    QProcessEnvironment environment_;
    QEventLoop loop_;
    int running_ = 0;
    bool interrupted_ = false;
};

void PrintSummary(const std::vector<Job>& jobs) {
    const QString subscriberTitle = QStringLiteral("subscriber");
    const QString recordsTitle = QStringLiteral("records");
    qsizetype nameWidth = subscriberTitle.size();
    for (const Job& job : jobs) nameWidth = std::max(nameWidth, job.subscriber->label.size());
    const int recordsWidth = int(recordsTitle.size());
    out() << subscriberTitle.leftJustified(nameWidth) << "  " << recordsTitle << "  status\n";
    for (const Job& job : jobs)
        out() << job.subscriber->label.leftJustified(nameWidth) << "  "
              << QString::number(job.records).rightJustified(recordsWidth) << "  " << job.status << '\n';
    out().flush();
}

}  // namespace

int CollectOneCommand(Connection& conn, const QStringList& args) {
    if (conn.CheckOnly()) return ReadArchiveCommand(conn, args);
    ConfigImage image;
    FailureOnStderr failure(&conn.link());
    TableEngine engine(conn.link(), image, failure);
    if (!engine.ReadTable({IdentificationTable, 0, IdentificationFieldCount}, nullptr)) return ExitFailed;
    const uint8_t* ident = image.Table(IdentificationTable);
    if (ident[IdentTypeCode] != ServedTypeCode) {
        err() << QStringLiteral("Код типа подключенного контроллера  %1").arg(int(ident[IdentTypeCode])) << ' '
              << QStringLiteral("Программа обслуживает контроллеры ЗМК_10") << Qt::endl;
        return ExitFailed;
    }
    const int version = ident[IdentSoftwareVersion];
    if (!std::count(std::begin(ServedVersions), std::end(ServedVersions), version)) {
        err() << QStringLiteral("Версия ПО подключенного контроллера %1").arg(version) << ' '
              << QStringLiteral("Программа обслуживает контроллеры ЗМК только с версией ПО 10") << Qt::endl;
        return ExitFailed;
    }
    return ReadArchiveCommand(conn, args);
}

bool IsCollectCommand(const QStringList& args, qsizetype* at) {
    qsizetype i = 0;
    while (i < args.size() && args[i].startsWith(QLatin1String("--"))) i += OneOf(args[i], FlagOptions) ? 1 : 2;
    if (i >= args.size() || args[i] != QLatin1String("collect")) return false;
    *at = i;
    return true;
}

int CollectCommand(const QStringList& linkArgs, const QStringList& args) {
    CollectRequest r;
    QString from, to;
    bool yesterday = false;
    bool archiveGiven = false;
    // The connection options may stand before the command word or among its own.
    const QStringList all = linkArgs + args;
    const qsizetype ownFrom = linkArgs.size();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString& a = all[i];
        auto value = [&](QString* target) {
            if (i + 1 >= all.size()) return false;
            *target = all[++i];
            return true;
        };
        QString v;
        if (OneOf(a, ForwardedOptions) || OneOf(a, CredentialOptions)) {
            if (!value(&v)) return Usage(QStringLiteral("%1 needs a value").arg(a));
            (OneOf(a, ForwardedOptions) ? r.forwarded : r.credentials) << a << v;
            continue;
        }
        if (i < ownFrom)
            return Usage(a.startsWith(QLatin1Char('-'))
                             ? QStringLiteral("%1 does not apply: every controller is called at the address, "
                                              "IP address and port of its subscriber").arg(a)
                             : QStringLiteral("unexpected \"%1\"").arg(a));
        if (a == QLatin1String("--subscribers")) {
            if (!value(&r.listPath)) return Usage(QStringLiteral("%1 needs a value").arg(a));
        } else if (a == QLatin1String("--archive")) {
            if (i + 2 >= all.size()) return Usage(QStringLiteral("--archive needs chrom|moist and 5min|hour|day"));
            r.analyser = all[++i];
            r.period = all[++i];
            archiveGiven = true;
        } else if (a == QLatin1String("--from")) {
            if (!value(&from)) return Usage(QStringLiteral("%1 needs a value").arg(a));
        } else if (a == QLatin1String("--to")) {
            if (!value(&to)) return Usage(QStringLiteral("%1 needs a value").arg(a));
        } else if (a == QLatin1String("--yesterday")) {
            yesterday = true;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (!value(&r.outputDir)) return Usage(QStringLiteral("%1 needs a value").arg(a));
        } else if (a == QLatin1String("-j") || a == QLatin1String("--jobs")) {
            bool ok = false;
            if (value(&v)) r.parallel = v.toInt(&ok);
            if (!ok || r.parallel < 1 || r.parallel > MaxAbonents)
                return Usage(QStringLiteral("%1: expected a whole number from 1 to %2").arg(a).arg(MaxAbonents));
        } else if (a == QLatin1String("--accept-mismatch")) {
            r.acceptMismatch = true;
        } else {
            return Usage(a.startsWith(QLatin1Char('-'))
                             ? QStringLiteral("%1 does not apply: every controller is called at the address, "
                                              "IP address and port of its subscriber").arg(a)
                             : QStringLiteral("unexpected \"%1\"").arg(a));
        }
    }
    if (r.listPath.isEmpty()) return Usage(QStringLiteral("--subscribers FILE is needed"));
    if (!archiveGiven) return Usage(QStringLiteral("--archive chrom|moist 5min|hour|day is needed"));
    const std::optional<ArchiveKind> kind = ArchiveKindOf(r.analyser, r.period);
    if (!kind) return Usage(QStringLiteral("no archive \"%1 %2\"").arg(r.analyser, r.period));
    r.kind = *kind;
    if (r.outputDir.isEmpty()) return Usage(QStringLiteral("-o DIR is needed"));
    if (yesterday == (!from.isEmpty() || !to.isEmpty()))
        return Usage(QStringLiteral("give either --yesterday or --from and --to"));
    if (yesterday) {
        Yesterday(r.kind, &r.from, &r.to);
    } else {
        if (from.isEmpty() || to.isEmpty()) return Usage(QStringLiteral("--from and --to go together"));
        const std::optional<QDateTime> start = ParseMoment(from, r.kind);
        const std::optional<QDateTime> end = ParseMoment(to, r.kind);
        if (!start) return Usage(QStringLiteral("--from: expected \"YYYY-MM-DD HH:MM\" of 2000..2099, got \"%1\"").arg(from));
        if (!end) return Usage(QStringLiteral("--to: expected \"YYYY-MM-DD HH:MM\" of 2000..2099, got \"%1\"").arg(to));
        if (*end < *start) return Usage(QStringLiteral("the period ends before it starts"));
        r.from = *start;
        r.to = *end;
    }

    // The options each reading gets are checked as the readings will take
    // them (any host and port stand in for the subscribers').
    QStringList trial = r.forwarded + r.credentials + QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:1")};
    ConnectionOptions options;
    QString error;
    if (!ParseConnectionOptions(trial, &options, &error)) return Usage(error);

    const QFileInfo listFile(r.listPath);
    if (!listFile.isFile() || !listFile.isReadable())
        return Usage(QStringLiteral("cannot read the subscriber list %1").arg(QDir::toNativeSeparators(r.listPath)));
    auto list = std::make_unique<EthernetList>();
    auto stored = std::make_unique<EthernetList>();
    ReadEthernetList(r.listPath, *list, *stored);
    SortEthernetList(*list);
    if (list->Count == 0)
        return Failed(QStringLiteral("%1 holds no Ethernet subscriber").arg(QDir::toNativeSeparators(r.listPath)));
    if (!QDir().mkpath(r.outputDir))
        return Failed(QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(r.outputDir)));

    const std::vector<Subscriber> subscribers = Subscribers(*list, r);
    std::vector<Job> jobs(subscribers.size());
    for (size_t i = 0; i < subscribers.size(); ++i) jobs[i].subscriber = &subscribers[i];
    Collector collector(jobs, r, options);
    collector.Run();
    PrintSummary(jobs);

    bool anyFailed = false, anyDamaged = false;
    for (const Job& job : jobs) {
        anyFailed = anyFailed || job.failed;
        anyDamaged = anyDamaged || job.damaged;
    }
    if (anyFailed) return ExitFailed;
    return anyDamaged ? ExitDamaged : ExitOk;
}

}  // namespace zmkctl
