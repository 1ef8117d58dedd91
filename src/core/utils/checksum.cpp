#include "core/utils/checksum.h"

#include "core/utils/log.h"

#include <zlib.h>

#include <algorithm>

std::uint32_t crc32(QByteArrayView data, std::uint32_t initial) {
    // zlib's crc32 takes an unsigned int length; feed large inputs in pieces.
    uLong crc = initial;
    const auto* p = reinterpret_cast<const Bytef*>(data.data());
    qsizetype left = data.size();
    while (left > 0) {
        const auto chunk = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = ::crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return std::uint32_t(crc);
}

bool crcPass(int crcLength, int idLength, const QString& text) {
    const QString tag = QStringLiteral("crcPass");
    // The code itself is a secret of its holder: the log carries its length only.
    Log::d(tag, QStringLiteral("text: (%1 characters) (text length: %1, id length: %2)")
                    .arg(text.length())
                    .arg(idLength));
    if (text.isEmpty() || idLength == 0 || text.length() != idLength) {
        return false;
    }
    const QString crcValue = QString::number(crc32(text.left(idLength - 1).toUtf8()));
    // The CRC and the check digits derive from the code: logged masked.
    Log::d(tag, QStringLiteral("crcLength:%1; crcValue: (%2 digits)")
                    .arg(crcLength)
                    .arg(crcValue.length()));
    // No check digits (0) leaves nothing to compare, so the code passes; more
    // digits than the CRC text has can never match.
    if (crcLength < 0 || crcLength > crcValue.length() || crcLength > text.length()) {
        return false;
    }
    const QString textLastDigits = text.right(crcLength);
    const QString crcLastDigits = crcValue.right(crcLength);
    Log::d(tag,
           QStringLiteral("textLastDigits: %1; crcLastDigits: %1").arg(QString(crcLength, u'*')));
    if (textLastDigits != crcLastDigits) {
        return false;
    }
    Log::d(tag, QStringLiteral("crcVal: true"));
    return true;
}
