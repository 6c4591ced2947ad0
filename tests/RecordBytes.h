#pragma once

// Archive records as the controller stores them, built field by field for
// the tests: the date, the status (and word), the values, the checksum.
#include <QByteArray>
#include <array>
#include <cstdint>

#include "common/PackedDate.h"
#include "measurements/Records.h"

namespace zmk::test {

inline PackedDate Date(int y, int mo, int d, int h, int mi, int s = 0) {
    return PackedDate{uint8_t(y), uint8_t(mo), uint8_t(d), uint8_t(h), uint8_t(mi), uint8_t(s)};
}

inline QByteArray Chrom5(const PackedDate& date, uint8_t status, uint16_t word,
                         const std::array<float, 20>& values) {
    QByteArray r(ChromFiveMinuteRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    date.ToBytes(p);
    p[6] = status;
    PutUint16(p + 7, word);
    for (int i = 0; i < 20; ++i) PutFloat(p + 11 + 4 * i, values[size_t(i)]);
    SealRecord(p, int(r.size()));
    return r;
}

inline QByteArray ChromHD(const PackedDate& date, uint8_t endHour, uint8_t endMin, uint8_t status,
                          const std::array<float, 20>& values) {
    QByteArray r(ChromHourDayRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    date.ToBytes(p);
    p[6] = endHour;
    p[7] = endMin;
    p[9] = status;
    for (int i = 0; i < 20; ++i) PutFloat(p + 10 + 4 * i, values[size_t(i)]);
    SealRecord(p, int(r.size()));
    return r;
}

inline QByteArray Moist5(const PackedDate& date, uint8_t status, uint16_t word, const std::array<float, 4>& values) {
    QByteArray r(MoistureFiveMinuteRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    date.ToBytes(p);
    p[6] = status;
    PutUint16(p + 9, word);
    for (int i = 0; i < 4; ++i) PutFloat(p + 11 + 4 * i, values[size_t(i)]);
    SealRecord(p, int(r.size()));
    return r;
}

inline QByteArray MoistHD(const PackedDate& date, uint8_t endHour, uint8_t status, const std::array<float, 4>& values) {
    QByteArray r(MoistureHourDayRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    date.ToBytes(p);
    p[6] = endHour;
    p[9] = status;
    for (int i = 0; i < 4; ++i) PutFloat(p + 10 + 4 * i, values[size_t(i)]);
    SealRecord(p, int(r.size()));
    return r;
}

}  // namespace zmk::test
