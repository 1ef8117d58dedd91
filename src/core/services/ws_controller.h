#pragma once
// Placeholder for a live connection to a voting server. There is no such
// transport yet; unlocking a profile activates it and closing disconnects
// nothing, so the call sites stay where the connection will plug in.

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class WsController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void activate() {}
    QCoro::Task<> closeWs();

private:
    const QString tag_ = QStringLiteral("WsController");
};
