#pragma once
// Logs the application's life-cycle changes (active, inactive, hidden, ...).
// The window layer forwards the platform's state changes here.

#include <QObject>
#include <QString>
#include <Qt>

class LifeCycleController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // "resumed", "inactive", "hidden" or "paused".
    [[nodiscard]] static QString stateName(Qt::ApplicationState state);

public Q_SLOTS:
    void didChangeAppLifecycleState(const QString& state);
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    const QString tag_ = QStringLiteral("LifeCycleController");
};
