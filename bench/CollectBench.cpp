// zmkctl collect from many controllers at once: 20 simulators, each its own
// zmk-sim process on 127.0.0.1, one subscriber list of them. Times collect of
// one subscriber alone and of all 20 with -j 20 (a day of hourly chromatograph
// records each, identification included) and prints the ratio of the two;
// target <= 1.5. With the default pause before each request over Ethernet the
// pauses make most of either time.
// Usage: collect_bench [CONTROLLERS (20)]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "SimProcess.h"
#include "link/SubscriberList.h"

using namespace zmk;

namespace {

constexpr uint32_t Localhost = 0x7F000001u;
constexpr int RunLimitMs = 600000;
constexpr double Target = 1.5;

// The program's Ethernet list file with the simulators' ports.
bool WriteList(const QString& path, const std::vector<quint16>& ports) {
    auto list = std::make_unique<EthernetList>();
    auto stored = std::make_unique<EthernetList>();
    ClearList(*list);
    ClearList(*stored);
    for (const quint16 port : ports) {
        EthernetAbonent& a = list->Entries[list->Count];
        a = EmptyEthernetAbonent();
        SetAbonentName(a, QStringLiteral("ГРС %1").arg(list->Count + 1, 2, 10, QLatin1Char('0')));
        a.SetIp(Localhost);
        a.SetPort(port);
        ++list->Count;
    }
    return WriteEthernetList(path, *list, *stored) == ListWriteResult::Written;
}

// Seconds one collect takes; negative when it fails.
double Collect(const QString& list, const QString& output, int parallel) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZMK_PASSWORD"));
    env.remove(QStringLiteral("ZMK_USER_CODE"));
    p.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    p.start(CtlPath(), {QStringLiteral("collect"), QStringLiteral("--subscribers"), list, QStringLiteral("--archive"),
                        QStringLiteral("chrom"), QStringLiteral("hour"), QStringLiteral("--from"),
                        QStringLiteral("2024-04-01 00:00"), QStringLiteral("--to"), QStringLiteral("2024-04-01 23:00"),
                        QStringLiteral("-o"), output, QStringLiteral("-j"), QString::number(parallel)});
    if (!p.waitForFinished(RunLimitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "collect -j %d failed:\n%s%s\n", parallel, p.readAllStandardOutput().constData(),
                     p.readAllStandardError().constData());
        return -1;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::fprintf(stderr, "%s", p.readAllStandardOutput().constData());
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::clamp(atoi(argv[1]), 2, MaxAbonents) : 20;

    std::vector<std::unique_ptr<SimProcess>> sims;
    for (int i = 0; i < count; ++i) {
        sims.push_back(std::make_unique<SimProcess>(QStringList{QStringLiteral("--clock"),
                                                                QStringLiteral("2024-04-02 12:02:30")}));
        if (!sims.back()->ready()) {
            std::fprintf(stderr, "simulator %d did not start: %s\n", i + 1, qPrintable(sims.back()->output()));
            return 1;
        }
    }
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("one.ini"));
    const QString all = dir.filePath(QStringLiteral("all.ini"));
    std::vector<quint16> ports;
    for (const auto& sim : sims) ports.push_back(sim->tcpPort());
    if (!WriteList(one, {ports.front()}) || !WriteList(all, ports)) {
        std::fprintf(stderr, "cannot write the subscriber lists in %s\n", qPrintable(dir.path()));
        return 1;
    }

    const double alone = Collect(one, dir.filePath(QStringLiteral("one")), 1);
    if (alone < 0) return 1;
    const double together = Collect(all, dir.filePath(QStringLiteral("all")), count);
    if (together < 0) return 1;
    const double ratio = together / alone;
    std::printf("collect: 1 controller alone %.3f s, %d controllers with -j %d %.3f s, ratio %.3f (target <= %.2f)\n",
                alone, count, count, together, ratio, Target);
    return ratio <= Target ? 0 : 1;
}
