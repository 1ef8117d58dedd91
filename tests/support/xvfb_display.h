#pragma once
// An X server of its own (Xvfb) for the windows of a test, on a display
// number that the server picks; it stops with the object.

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

class XvfbDisplay {
public:
    XvfbDisplay() {
        xvfb_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1280x1024x24")});
        if (!xvfb_.waitForStarted(5000)) {
            return;
        }
        const QDeadlineTimer deadline(10000);
        while (!xvfb_.canReadLine() && !deadline.hasExpired() &&
               xvfb_.state() == QProcess::Running) {
            xvfb_.waitForReadyRead(100);
        }
        if (xvfb_.canReadLine()) {
            display_ = u':' + QString::fromLatin1(xvfb_.readLine().trimmed());
        }
    }
    ~XvfbDisplay() {
        xvfb_.terminate();
        xvfb_.waitForFinished(3000);
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N"; empty when the server did not start.
    [[nodiscard]] const QString& display() const { return display_; }

private:
    QProcess xvfb_;
    QString display_;
};
