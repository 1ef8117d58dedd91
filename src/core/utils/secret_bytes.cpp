#include "core/utils/secret_bytes.h"

#include <QString>

namespace secret_detail {
void wipe(void* data, std::size_t size) {
    if (data == nullptr || size == 0) {
        return;
    }
    // volatile keeps the compiler from dropping the stores as dead.
    auto* p = static_cast<volatile unsigned char*>(data);
    while (size-- > 0) {
        *p++ = 0;
    }
}
}  // namespace secret_detail

PwdBytes pwdBytesFromText(const QString& password) {
    PwdBytes units;
    units.reserve(std::size_t(password.size()));
    for (QChar c : password) {
        units.push_back(c.unicode());
    }
    return units;
}
