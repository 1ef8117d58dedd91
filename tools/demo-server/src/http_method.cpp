/*
 * Maps the method enum to its upper-case HTTP word; every method without a case of its own, such
 * as PATCH, becomes "OTHER", so the result is never empty.
 */
#include "http_method.h"

QByteArray httpMethodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return QByteArrayLiteral("GET");
        case QHttpServerRequest::Method::Post:
            return QByteArrayLiteral("POST");
        case QHttpServerRequest::Method::Put:
            return QByteArrayLiteral("PUT");
        case QHttpServerRequest::Method::Delete:
            return QByteArrayLiteral("DELETE");
        case QHttpServerRequest::Method::Head:
            return QByteArrayLiteral("HEAD");
        default:
            return QByteArrayLiteral("OTHER");
    }
}
