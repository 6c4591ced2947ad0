// zmkctl collect against several simulated controllers at once: healthy,
// silent, refusing and foreign ones in one subscriber list.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "QtPrinters.h"
#include "SimProcess.h"
#include "link/SubscriberList.h"
#include "measurements/MeasurementFile.h"

using namespace zmk;

namespace {

// The simulators' clock: their hourly archives then end at 11:00 of that day.
const QString SimClock = QStringLiteral("2024-04-02 12:02:30");
constexpr uint32_t Localhost = 0x7F000001u;

struct CtlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

QProcessEnvironment CleanEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZMK_PASSWORD"));
    env.remove(QStringLiteral("ZMK_USER_CODE"));
    return env;
}

CtlRun Ctl(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(CleanEnvironment());
    p.start(CtlPath(), args);
    CtlRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

struct Entry {
    QString name;
    quint16 port;
    int address = 1;
};

// The program's Ethernet list file with the entries, all on 127.0.0.1.
QString WriteList(const QTemporaryDir& dir, const std::vector<Entry>& entries) {
    auto list = std::make_unique<EthernetList>();
    auto stored = std::make_unique<EthernetList>();
    ClearList(*list);
    ClearList(*stored);
    for (const Entry& e : entries) {
        EthernetAbonent& a = list->Entries[list->Count++];
        a = EmptyEthernetAbonent();
        SetAbonentName(a, e.name);
        a.Address = uint8_t(e.address);
        a.SetIp(Localhost);
        a.SetPort(e.port);
    }
    const QString path = dir.filePath(QStringLiteral("ethr_abonents.ini"));
    EXPECT_EQ(WriteEthernetList(path, *list, *stored), ListWriteResult::Written);
    return path;
}

QString Label(const QString& name, quint16 port) {
    return QStringLiteral("%1 (127.0.0.1:%2)").arg(name).arg(port);
}

struct Row {
    int records = -1;
    QString status;
};

// The summary table by subscriber: "LABEL  RECORDS  STATUS" under a title line.
std::map<QString, Row> Summary(const QString& out, const QStringList& labels) {
    std::map<QString, Row> rows;
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_FALSE(lines.isEmpty());
    if (!lines.isEmpty()) {
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("subscriber "))) << lines[0].toStdString();
    }
    EXPECT_EQ(lines.size(), labels.size() + 1) << out.toStdString();
    for (const QString& line : lines.mid(1))
        for (const QString& label : labels) {
            if (!line.startsWith(label + QLatin1Char(' '))) continue;
            const QString rest = line.mid(label.size()).trimmed();
            const QString records = rest.section(QLatin1Char(' '), 0, 0);
            rows[label] = {records.toInt(), rest.mid(records.size() + 2)};
        }
    return rows;
}

QStringList Files(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    return names;
}

}  // namespace

// Two healthy controllers of the same name, a silent one, one that refuses
// every request, a foreign controller type and one whose reading breaks off
// halfway: each gets its own row, only the healthy ones their files, and the
// broken reading keeps what it read.
TEST(Collect, EveryControllerIsReadWhateverTheOthersDo) {
    const QStringList clock{QStringLiteral("--clock"), SimClock};
    SimProcess north(clock + QStringList{QStringLiteral("--address"), QStringLiteral("3")});
    SimProcess north2(clock);
    SimProcess silent(clock + QStringList{QStringLiteral("--silent")});
    SimProcess refusing(clock + QStringList{QStringLiteral("--refuse"), QStringLiteral("9")});
    SimProcess foreign(clock + QStringList{QStringLiteral("--type-code"), QStringLiteral("50")});
    // Counted with the event archives' requests; the table reads do not count.
    SimProcess breaking(clock + QStringList{QStringLiteral("--archive-fail-request"), QStringLiteral("3")});
    for (const SimProcess* sim : {&north, &north2, &silent, &refusing, &foreign, &breaking})
        ASSERT_TRUE(sim->ready()) << sim->output().toStdString();

    QTemporaryDir dir;
    const QString north1Name = QStringLiteral("ГРС Северная/1");
    const QString list = WriteList(dir, {{north1Name, north.tcpPort(), 3},
                                         {QStringLiteral("Молчащий"), silent.tcpPort()},
                                         {QStringLiteral("Отказ"), refusing.tcpPort()},
                                         {north1Name, north2.tcpPort()},
                                         {QStringLiteral("Чужой"), foreign.tcpPort()},
                                         {QStringLiteral("Обрыв"), breaking.tcpPort()}});
    const QString output = dir.filePath(QStringLiteral("out"));
    const CtlRun r = Ctl({QStringLiteral("--wait-ms"), QStringLiteral("700"), QStringLiteral("collect"),
                          QStringLiteral("--subscribers"), list, QStringLiteral("--archive"), QStringLiteral("chrom"),
                          QStringLiteral("hour"), QStringLiteral("--from"), QStringLiteral("2024-04-01 00:00"),
                          QStringLiteral("--to"), QStringLiteral("2024-04-01 23:00"), QStringLiteral("-o"), output,
                          QStringLiteral("-j"), QStringLiteral("6")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();

    // The list is in the program's order (by name, equal names keeping
    // theirs): the two of one name get their numbers, 1 and 2, in the file names.
    const QString period = QStringLiteral("_20240401-00_20240401-23.hch");
    const QString file1 = QStringLiteral("ГРС Северная_1-1") + period;
    const QString file2 = QStringLiteral("ГРС Северная_1-2") + period;
    const QString brokenFile = QStringLiteral("Обрыв") + period;
    const QString labels[] = {Label(north1Name, north.tcpPort()),          Label(north1Name, north2.tcpPort()),
                              Label(QStringLiteral("Молчащий"), silent.tcpPort()),
                              Label(QStringLiteral("Отказ"), refusing.tcpPort()),
                              Label(QStringLiteral("Чужой"), foreign.tcpPort()),
                              Label(QStringLiteral("Обрыв"), breaking.tcpPort())};
    std::map<QString, Row> rows = Summary(r.out, QStringList(std::begin(labels), std::end(labels)));
    const Row expected[] = {
        {24, QStringLiteral("Данные сохранены в файле %1.").arg(file1)},
        {24, QStringLiteral("Данные сохранены в файле %1.").arg(file2)},
        {0, QStringLiteral("Команда 1.  Устройство не отвечает")},
        {0, QStringLiteral("Команда 1.  Нет такой таблицы")},
        {0, QStringLiteral("Код типа подключенного контроллера  50 Программа обслуживает контроллеры ЗМК_10")},
        {4, QStringLiteral("Часовые данные хроматографа из архива прочитаны не полностью")},
    };
    for (size_t i = 0; i < std::size(labels); ++i) {
        EXPECT_EQ(rows[labels[i]].records, expected[i].records) << labels[i].toStdString() << "\n" << r.out.toStdString();
        EXPECT_EQ(rows[labels[i]].status, expected[i].status) << labels[i].toStdString();
    }
    // Each reading's own messages, said by subscriber.
    EXPECT_TRUE(r.err.contains(labels[2] + QStringLiteral(": Команда 1.  Устройство не отвечает"))) << r.err.toStdString();

    EXPECT_EQ(Files(output), (QStringList{file1, file2, brokenFile + QStringLiteral(".partial")}));
    // Each file from its own controller (by the address in its header).
    const std::pair<QString, int> files[] = {{file1, 3}, {file2, 1}};
    for (const auto& [name, address] : files) {
        const auto contents = ReadMeasurementFile(QDir(output).filePath(name), ArchiveKind::ChromHour);
        ASSERT_TRUE(contents) << name.toStdString();
        EXPECT_EQ(contents->records.Count(), 24);
        EXPECT_EQ(contents->header.address, address);
        EXPECT_EQ(contents->records.At(0).Date().Day, 1);
        EXPECT_EQ(contents->records.At(23).Date().Hour, 23);
    }
}

// --yesterday reads the PC's previous day; a moisture meter's hourly
// archive holds all 24 hours of it.
TEST(Collect, YesterdayIsTheWholePreviousDay) {
    SimProcess sim;
    ASSERT_TRUE(sim.ready()) << sim.output().toStdString();
    QTemporaryDir dir;
    const QString list = WriteList(dir, {{QStringLiteral("ГРС"), sim.tcpPort()}});
    const QString output = dir.filePath(QStringLiteral("out"));
    const QDate day = QDate::currentDate().addDays(-1);
    const CtlRun r = Ctl({QStringLiteral("collect"), QStringLiteral("--subscribers"), list, QStringLiteral("--archive"),
                          QStringLiteral("moist"), QStringLiteral("hour"), QStringLiteral("--yesterday"),
                          QStringLiteral("-o"), output});
    // The day may have turned between the two clocks read.
    if (day != QDate::currentDate().addDays(-1)) GTEST_SKIP() << "midnight passed during the test";
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString name = QStringLiteral("ГРС_%1-00_%1-23.hwm").arg(day.toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(Files(output), QStringList{name});
    const auto contents = ReadMeasurementFile(QDir(output).filePath(name), ArchiveKind::MoistureHour);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->records.Count(), 24);
    EXPECT_EQ(contents->records.At(0).Date().Day, day.day());
    EXPECT_EQ(contents->records.At(0).Date().Hour, 0);
    EXPECT_EQ(contents->records.At(23).Date().Hour, 23);
    EXPECT_EQ(Summary(r.out, {Label(QStringLiteral("ГРС"), sim.tcpPort())})[Label(QStringLiteral("ГРС"), sim.tcpPort())]
                  .records,
              24);
}

// The credentials reach each reading through its environment, never
// through its command line, which the process list shows to everybody.
TEST(Collect, CredentialsGoThroughTheEnvironment) {
    SimProcess silent({QStringLiteral("--silent")});
    ASSERT_TRUE(silent.ready()) << silent.output().toStdString();
    QTemporaryDir dir;
    const QString list = WriteList(dir, {{QStringLiteral("ГРС"), silent.tcpPort()}});
    const QString passwordFile = dir.filePath(QStringLiteral("password"));
    {
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Tajna-31\n");
    }
    QProcess collect;
    collect.setProcessEnvironment(CleanEnvironment());
    // The reading waits 5 s for the silent controller: time to look at it.
    collect.start(CtlPath(), {QStringLiteral("--password-file"), passwordFile, QStringLiteral("--user-code"),
                              QStringLiteral("4711"), QStringLiteral("--wait-ms"), QStringLiteral("5000"),
                              QStringLiteral("collect"), QStringLiteral("--subscribers"), list,
                              QStringLiteral("--archive"), QStringLiteral("chrom"), QStringLiteral("day"),
                              QStringLiteral("--yesterday"), QStringLiteral("-o"), dir.filePath(QStringLiteral("out"))});
    ASSERT_TRUE(collect.waitForStarted());

    // The reading is the one process whose parent is collect.
    QByteArray commandLine, environment;
    QElapsedTimer waited;
    waited.start();
    bool finished = false;
    while (commandLine.isEmpty() && !finished && waited.elapsed() < 30000) {
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // pid (comm) state ppid ...: the name may hold blanks, so count after ')'.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() < 2 || fields[1].toLongLong() != collect.processId()) continue;
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!cmdline.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly)) continue;
            commandLine = cmdline.readAll();
            environment = environ.readAll();
        }
        if (commandLine.isEmpty()) finished = collect.waitForFinished(50);
    }
    ASSERT_TRUE(finished || collect.waitForFinished(60000));
    EXPECT_EQ(collect.exitCode(), 1);
    ASSERT_FALSE(commandLine.isEmpty()) << "no reading process seen";
    EXPECT_TRUE(commandLine.contains(QByteArray("collect-one"))) << commandLine.toStdString();
    EXPECT_FALSE(commandLine.contains(QByteArray("Tajna-31"))) << commandLine.toStdString();
    EXPECT_FALSE(commandLine.contains(QByteArray("4711"))) << commandLine.toStdString();
    const QList<QByteArray> variables = environment.split('\0');
    EXPECT_TRUE(variables.contains(QByteArray("ZMK_PASSWORD=Tajna-31")));
    EXPECT_TRUE(variables.contains(QByteArray("ZMK_USER_CODE=4711")));
}

// Wrong arguments are refused before any controller is called or the
// output folder made.
TEST(Collect, RefusesWrongArguments) {
    QTemporaryDir dir;
    const QString list = WriteList(dir, {{QStringLiteral("ГРС"), 1}});
    const QString output = dir.filePath(QStringLiteral("out"));
    const QStringList archive{QStringLiteral("--subscribers"), list, QStringLiteral("--archive"),
                              QStringLiteral("chrom"), QStringLiteral("hour"), QStringLiteral("-o"), output};
    const QStringList day{QStringLiteral("--yesterday")};
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {QStringList{QStringLiteral("collect")} + day, "--subscribers FILE is needed"},
        {QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:1"), QStringLiteral("collect")} + archive + day,
         "--tcp does not apply"},
        {QStringList{QStringLiteral("collect")} + archive + QStringList{QStringLiteral("--addr"), QStringLiteral("2")} + day,
         "--addr does not apply"},
        {QStringList{QStringLiteral("collect")} + archive + day +
             QStringList{QStringLiteral("--from"), QStringLiteral("2024-04-01 00:00")},
         "give either --yesterday or --from and --to"},
        {QStringList{QStringLiteral("collect")} + archive + QStringList{QStringLiteral("--from"), QStringLiteral("2024-04-01 00:00")},
         "--from and --to go together"},
        {QStringList{QStringLiteral("collect")} + archive +
             QStringList{QStringLiteral("--from"), QStringLiteral("2024-04-02 00:00"), QStringLiteral("--to"),
                         QStringLiteral("2024-04-01 00:00")},
         "the period ends before it starts"},
        {QStringList{QStringLiteral("collect")} + archive +
             QStringList{QStringLiteral("--from"), QStringLiteral("1999-12-31 23:00"), QStringLiteral("--to"),
                         QStringLiteral("2024-04-01 00:00")},
         "--from: expected"},
        {QStringList{QStringLiteral("collect"), QStringLiteral("--subscribers"), list, QStringLiteral("--archive"),
                     QStringLiteral("chrom"), QStringLiteral("week"), QStringLiteral("-o"), output} + day,
         "no archive \"chrom week\""},
        {QStringList{QStringLiteral("collect")} + archive + day + QStringList{QStringLiteral("-j"), QStringLiteral("0")},
         "-j: expected a whole number from 1 to 200"},
        {QStringList{QStringLiteral("collect"), QStringLiteral("--subscribers"), dir.filePath(QStringLiteral("none.ini")),
                     QStringLiteral("--archive"), QStringLiteral("chrom"), QStringLiteral("hour"), QStringLiteral("-o"),
                     output} + day,
         "cannot read the subscriber list"},
        {QStringList{QStringLiteral("--password"), QStringLiteral("thirteen-char"), QStringLiteral("collect")} + archive + day,
         "--password: at most 12 characters"},
        {QStringList{QStringLiteral("collect")} + archive + day + QStringList{QStringLiteral("--wait-ms"), QStringLiteral("0")},
         "--wait-ms: expected a whole number"},
    };
    for (const Case& c : cases) {
        const CtlRun r = Ctl(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output)) << c.message;
    }
}
