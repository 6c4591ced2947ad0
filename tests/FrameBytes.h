#pragma once

// Whole frames built byte by byte for the tests of what reads them.
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "link/Frame.h"

namespace zmk::test {

// Start byte, address 1, length, function, body, checksum.
inline std::vector<uint8_t> WholeFrame(uint8_t start, uint8_t function, const QByteArray& body) {
    const size_t length = size_t(body.size()) + 6;
    std::vector<uint8_t> f(length);
    f[0] = start;
    f[1] = 0x01;
    f[2] = uint8_t(length);
    f[3] = function;
    std::copy(body.begin(), body.end(), f.begin() + 4);
    const uint16_t crc = Crc16(f.data(), uint16_t(length - 2));
    f[length - 2] = uint8_t(crc & 0xFF);
    f[length - 1] = uint8_t(crc >> 8);
    return f;
}

}  // namespace zmk::test
