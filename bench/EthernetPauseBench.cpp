// The pause before each request over Ethernet: a month of hourly
// chromatograph records (744 records, 372 requests) read from zmk-sim over
// TCP on 127.0.0.1, once with the default pause of 500 ms and once without
// a pause. Prints both times and their ratio.
// Usage: ethernet_pause_bench [PAUSE_MS (500)]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"
#include "common/MessageKind.h"
#include "common/PackedDate.h"
#include "link/ControllerLink.h"
#include "measurements/ArchiveReader.h"

using namespace zmk;

namespace {

struct Reading {
    bool ok = false;
    double seconds = 0;
    uint32_t records = 0;
    int requests = 0;
};

// January 2024 of the hourly chromatograph archive with the given pause.
Reading ReadMonth(int32_t pauseMs) {
    Reading reading;
    SimLink sim(SimTransport::Tcp, {QStringLiteral("--clock"), QStringLiteral("2024-12-15 12:00:00")});
    sim.sendPauseMs = pauseMs;
    ControllerLink link(0);
    if (!bench::OpenSimulator(sim, link))
        return reading;
    QTemporaryDir dir;
    ArchiveReadRequest request;
    request.kind = ArchiveKind::ChromHour;
    request.start = PackedDate{24, 1, 1, 0, 0, 0};
    request.end = PackedDate{24, 1, 31, 23, 0, 0};
    request.hdmPath = dir.filePath(QStringLiteral("datafile.hdm"));
    bench::QuietArchiveDialogue dialogue(true);

    QElapsedTimer timer;
    timer.start();
    const ArchiveReadResult result = ReadArchivePeriod(link, request, dialogue);
    reading.seconds = double(timer.nsecsElapsed()) / 1e9;
    if (result.linkFailed || result.fileError) {
        std::fprintf(stderr, "reading failed: %s\n", qPrintable(result.linkStatusText));
        return reading;
    }
    reading.ok = true;
    reading.records = result.written;
    reading.requests = result.answers;
    return reading;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int32_t pauseMs =
        argc > 1 ? std::clamp(atoi(argv[1]), 0, int(MaxEthernetSendPauseMs)) : DefaultEthernetSendPauseMs;

    const Reading paused = ReadMonth(pauseMs);
    if (!paused.ok) return 1;
    const Reading unpaused = ReadMonth(0);
    if (!unpaused.ok) return 1;
    std::printf("hourly chromatograph archive, 1 month over TCP: %u records, %d requests\n", paused.records,
                paused.requests);
    std::printf("  pause %d ms: %.3f s (%.1f ms a request)\n", pauseMs, paused.seconds,
                paused.seconds * 1000.0 / std::max(paused.requests, 1));
    std::printf("  pause 0 ms:   %.3f s (%.1f ms a request)\n", unpaused.seconds,
                unpaused.seconds * 1000.0 / std::max(unpaused.requests, 1));
    std::printf("  ratio %.1f\n", paused.seconds / unpaused.seconds);
    return 0;
}
