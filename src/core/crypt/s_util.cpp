#include "core/crypt/s_util.h"

#include <QUuid>

// Qt's version 4 UUIDs come from the system's secure random source
// (QRandomGenerator::system), which needs no set-up: an id made while the
// first screen is built does not start the crypto library's random generator.
QString SUtil::createUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
