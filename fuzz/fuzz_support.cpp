/*
 * Supplies fuzz programs with a discarding log sink and a decoder that turns malformed UTF-8 into
 * replacement characters.
 */
#include "fuzz_support.h"

#include "core/utils/log.h"

#include <QByteArrayView>

namespace fuzz {

void silenceLog() {
    Log::setSink([](const QByteArray&) {});
}

QString textOf(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(QByteArrayView(data, static_cast<qsizetype>(size)));
}

}  // namespace fuzz
