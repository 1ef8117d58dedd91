#pragma once
// CRC-32 (zlib's, reflected polynomial 0xEDB88320) and the check-digit test
// of participation codes.

#include <QByteArrayView>
#include <QString>

#include <cstdint>

// CRC-32 of `data`, continuing from `initial` (0 starts a new checksum).
[[nodiscard]] std::uint32_t crc32(QByteArrayView data, std::uint32_t initial = 0);

// True when the last `crcLength` characters of `text` equal the last
// `crcLength` decimal digits of the CRC-32 over all characters but the last.
[[nodiscard]] bool crcPass(int crcLength, int idLength, const QString& text);
