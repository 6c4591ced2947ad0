#include "tables/FrameRing.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

#include "tables/FrameLogFormatter.h"
#include "tables/FrameReading.h"

namespace zmk {

QString FrameLine::Text() const {
    return time + QLatin1Char(' ') + direction + QLatin1Char(' ') + hex + FrameLogFormatter::ReadingSeparator() + reading;
}

FrameRing::FrameRing(int capacity) : slots_(size_t(std::max(capacity, 1))) {}

void FrameRing::Append(bool sent, const uint8_t* bytes, int count, int64_t msecs) {
    RingFrame& slot = slots_[size_t(end_ % slots_.size())];
    slot.msecs = msecs;
    slot.sent = sent;
    slot.count = std::clamp(count, 0, int(slot.bytes.size()));
    if (slot.count > 0) std::memcpy(slot.bytes.data(), bytes, size_t(slot.count));
    ++end_;
    if (end_ - first_ > slots_.size()) first_ = end_ - slots_.size();
}

int FrameRing::Function(uint64_t number) const {
    const RingFrame& f = At(number);
    return FrameFunction(f.bytes.data(), f.count);
}

FrameLine FrameRing::Line(uint64_t number) const {
    const RingFrame& f = At(number);
    FrameLogFormatter formatter;
    int requestCode = -1;
    if (!f.sent) {
        // The request this answer follows, as long as the ring still has it.
        // An answer follows its request closely: a few frames back at most.
        constexpr int LookBack = 8;
        for (uint64_t n = number; n > first_ && number - n < LookBack;) {
            const RingFrame& r = At(--n);
            if (!r.sent) continue;
            formatter.Format(true, r.bytes.data(), r.count);
            if (r.count > 3) requestCode = r.bytes[3];
            break;
        }
    }
    FrameLine line;
    line.time = QDateTime::fromMSecsSinceEpoch(f.msecs).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
    // The formatter's line begins with the direction and a blank.
    const QString formatted = formatter.Format(f.sent, f.bytes.data(), f.count);
    line.direction = formatted.left(2);
    line.hex = formatted.mid(3);
    line.reading = FrameReader::ReadAfter(f.sent, f.bytes.data(), f.count, f.sent ? -1 : requestCode);
    // The link passes on every answer byte it takes: a request followed by
    // the next request had nothing back (no answer, or the sending failed).
    if (f.sent && number + 1 < end_ && At(number + 1).sent) line.reading += QStringLiteral(". Ответ не получен");
    return line;
}

}  // namespace zmk
