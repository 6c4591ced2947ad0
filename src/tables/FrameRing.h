#pragma once

// The last frames of the exchange, kept for the exchange monitor: a ring of
// a fixed number of frames, each with its time to the millisecond and its
// direction. Appending copies the bytes into a slot made at construction:
// nothing is allocated or formatted on the way of an exchange. Frames are
// numbered in the order they came, from 0; the ring holds the numbers
// [First(), End()), the oldest being overwritten once it is full.
//
// Lines are made when they are asked for: the hexadecimal bytes with the
// credentials masked as in zmkctl's log, and the frame's reading. An answer
// is read and masked against the nearest request before it in the ring; a
// request that the next request follows with no answer between says so.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "link/ControllerLink.h"

namespace zmk {

struct RingFrame {
    int64_t msecs = 0;  // milliseconds since the epoch, UTC
    bool sent = false;  // a request of the program
    int count = 0;
    std::array<uint8_t, ControllerLink::BufSize> bytes{};  // a frame is never longer
};

// One frame as the monitor shows it.
struct FrameLine {
    QString time;       // "dd.MM.yyyy hh:mm:ss.zzz", local time
    QString direction;  // "TX" or "RX"
    QString hex;        // bytes with credentials as "**"
    QString reading;
    // The whole line for copying and saving, as zmkctl's log writes it:
    // time, direction and bytes with blanks between, then " | " and the reading.
    QString Text() const;
};

class FrameRing {
public:
    static constexpr int DefaultCapacity = 10000;

    explicit FrameRing(int capacity = DefaultCapacity);

    // Keeps the frame; a frame longer than a slot keeps only what fits.
    void Append(bool sent, const uint8_t* bytes, int count, int64_t msecs);
    // Forgets every frame kept; the numbering goes on.
    void Clear() { first_ = end_; }

    uint64_t First() const { return first_; }
    uint64_t End() const { return end_; }
    int Capacity() const { return int(slots_.size()); }
    // The frame numbered `number`, which must be in [First(), End()).
    const RingFrame& At(uint64_t number) const { return slots_[size_t(number % slots_.size())]; }
    // The function code a frame belongs to (-1 for one too short).
    int Function(uint64_t number) const;
    // The frame as the monitor shows it.
    FrameLine Line(uint64_t number) const;

private:
    std::vector<RingFrame> slots_;
    uint64_t first_ = 0;
    uint64_t end_ = 0;
};

}  // namespace zmk
