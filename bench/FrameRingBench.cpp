// What the exchange monitor costs an exchange: the link's frame observer
// appends each frame to the ring, with the time, and nothing else. Target:
// an append of a 255-byte frame in under 1 µs on average, a thousandth of
// the time one byte takes on the line at 9600 bit/s. Also the making of the
// lines a screenful of the window shows (done on the window's timer, never
// in the exchange), against 10 ms for 40 lines.
// Usage: frame_ring_bench [FRAMES (1000000)]
#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/Frame.h"
#include "tables/FrameRing.h"

using namespace zmk;

namespace {

constexpr int DefaultFrames = 1000000;
constexpr double TargetAppendNs = 1000.0;
constexpr double TargetScreenMs = 10.0;
constexpr int ScreenLines = 40;

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultFrames;
    // A write of users (credentials and data to mask) and a long read answer.
    std::vector<uint8_t> request(255, 0x20), answer(255, 0x41);
    request[0] = RequestStart;
    request[2] = 255;
    request[3] = 2;
    request[21] = 4;
    answer[0] = AnswerStart;
    answer[2] = 255;
    answer[3] = 0x81;
    answer[5] = 4;

    FrameRing ring;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t>& f = i % 2 == 0 ? request : answer;
        ring.Append(i % 2 == 0, f.data(), int(f.size()), QDateTime::currentMSecsSinceEpoch());
    }
    const double appendNs = double(clock.nsecsElapsed()) / count;

    clock.restart();
    qsizetype chars = 0;
    for (int i = 0; i < ScreenLines; ++i) chars += ring.Line(ring.End() - 1 - uint64_t(i)).Text().size();
    const double screenMs = clock.nsecsElapsed() / 1e6;

    std::printf("frames appended            %d (ring of %d)\n", count, ring.Capacity());
    std::printf("append                     %.0f ns   (target < %.0f ns)  ratio %.3f  %s\n", appendNs, TargetAppendNs,
                appendNs / TargetAppendNs, appendNs < TargetAppendNs ? "ok" : "SLOW");
    std::printf("%d lines made             %.2f ms   (target < %.0f ms)  ratio %.3f  %s  (%lld characters)\n",
                ScreenLines, screenMs, TargetScreenMs, screenMs / TargetScreenMs,
                screenMs < TargetScreenMs ? "ok" : "SLOW", static_cast<long long>(chars));
    return 0;
}
