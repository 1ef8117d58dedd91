#pragma once
// One HTTP answer of the demo server before it is written: status, content
// type, body and extra headers.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <nlohmann/json.hpp>

struct WebAnswer {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    [[nodiscard]] static WebAnswer json(const nlohmann::ordered_json& document, int status = 200) {
        return {status,
                QByteArrayLiteral("application/json"),
                QByteArray::fromStdString(document.dump()),
                {}};
    }
    [[nodiscard]] static WebAnswer html(const QString& page, int status = 200) {
        return {status, QByteArrayLiteral("text/html; charset=utf-8"), page.toUtf8(), {}};
    }
    [[nodiscard]] static WebAnswer text(const QByteArray& body, int status = 200) {
        return {status, QByteArrayLiteral("text/plain; charset=utf-8"), body, {}};
    }
};
