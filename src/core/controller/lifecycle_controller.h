#pragma once
// Logs the application's life-cycle changes (active, inactive, hidden, ...).
// The window layer forwards the platform's state changes here.

#include <QObject>
#include <QString>

class LifeCycleController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    void didChangeAppLifecycleState(const QString& state);

private:
    const QString tag_ = QStringLiteral("LifeCycleController");
};
