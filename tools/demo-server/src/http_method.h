#pragma once
// The name of a request's HTTP method, for request logs and recorded requests.

#include <QByteArray>
#include <QHttpServerRequest>

[[nodiscard]] QByteArray httpMethodName(QHttpServerRequest::Method method);
