#pragma once

// What the timing programs that read from the simulator share: a reading's
// dialogue with nobody at the screen, the link opened to the simulator, and
// the time a paced serial line itself needs for the frames exchanged.
#include <QString>
#include <algorithm>
#include <cstdio>

#include "SimLink.h"
#include "common/MessageKind.h"
#include "link/ControllerLink.h"
#include "measurements/ArchiveReader.h"

namespace zmk::bench {

// Messages go to stderr; every question gets `answer`, and is printed too
// when the answer is yes (a question that goes on with the reading is worth
// seeing beside the figures).
class QuietArchiveDialogue : public ArchiveReadDialogue {
public:
    explicit QuietArchiveDialogue(bool answer) : answer_(answer) {}
    void ShowMessage(MessageKind, const QString& l1, const QString& l2) override {
        std::fprintf(stderr, "%s %s\n", qPrintable(l1), qPrintable(l2));
    }
    bool AskQuestion(MessageKind, const QString& l1, const QString& l2) override {
        if (answer_)
            std::fprintf(stderr, "question: %s %s\n", qPrintable(l1), qPrintable(l2));
        return answer_;
    }

private:
    bool answer_;
};

// The link opened to the simulator `sim` started with; false, said on stderr,
// when the simulator did not start or the link did not open. A machine busy
// with other work (or a virtual machine's pauses) may hold the simulator's
// bytes back longer than the usual 10 ms between bytes: the gap decides only
// failures, not timing, so it is widened to 100 ms.
inline bool OpenSimulator(SimLink& sim, ControllerLink& link) {
    if (!sim.ready()) {
        std::fprintf(stderr, "simulator did not start: %s\n", qPrintable(sim.output()));
        return false;
    }
    sim.params.ByteGapMs = std::max(sim.params.ByteGapMs, 100);
    if (!sim.Open(link)) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.message()));
        return false;
    }
    return true;
}

// The line's own time for the frames the link's observer reports: 10 bits a
// byte; a request also has the 2 ms RTS lead, its preambles and the one
// character of the RTS tail.
struct PacedLineTime {
    int baud = 0;
    int preambles = 0;
    double seconds = 0;
    int requests = 0;

    void Add(bool sent, int count) {
        constexpr double RtsLeadSeconds = 0.002;
        constexpr double BitsPerByte = 10.0;
        if (sent) {
            seconds += RtsLeadSeconds + (preambles + count + 1) * BitsPerByte / baud;
            ++requests;
        } else {
            seconds += count * BitsPerByte / baud;
        }
    }
};

}  // namespace zmk::bench
