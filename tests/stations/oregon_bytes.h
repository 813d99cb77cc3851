#pragma once

#include "stations/oregon_frames.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace brezmor {

// Bytes from hexadecimal text: "FF FF 0E 00".
inline std::vector<std::uint8_t> Hex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A frame: the bytes and their checksum.
inline std::vector<std::uint8_t> WithChecksum(std::vector<std::uint8_t> bytes)
{
    bytes.push_back(OregonChecksum(bytes));
    return bytes;
}

inline std::vector<std::uint8_t> WithChecksum(const char* text)
{
    return WithChecksum(Hex(text));
}

}  // namespace brezmor
