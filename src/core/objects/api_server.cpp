#include "objects/api_server.h"

#include <QUrl>

QString ApiServer::host() const {
    return QUrl(url).host().toLower();
}
