#include "core/services/browser_window.h"

#include "core/utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kTag = QStringLiteral("BrowserWindowProcess");
constexpr int kGraceMs = 3000;

}  // namespace

BrowserWindowProcess::BrowserWindowProcess(QObject* parent) : BrowserWindow(parent) {
    terminateTimer_.setSingleShot(true);
    connect(&terminateTimer_, &QTimer::timeout, this, [this] {
        if (process_ && process_->state() != QProcess::NotRunning) {
            Log::w(kTag, QStringLiteral("browser did not end when asked; killing it"));
            process_->kill();
        }
    });
}

BrowserWindowProcess::~BrowserWindowProcess() {
    _letGo();
}

void BrowserWindowProcess::_letGo() {
    if (!process_) {
        return;
    }
    QProcess* process = process_.release();
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The browser leaves by itself once its input closes; the process object
    // waits for that without this window, and ends it if it does not come.
    process->closeWriteChannel();
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QTimer::singleShot(kGraceMs, process, [process] {
        Log::w(kTag, QStringLiteral("browser did not end when asked; killing it"));
        process->kill();
    });
}

QString BrowserWindowProcess::program() {
    return programFor(QCoreApplication::applicationDirPath());
}

QString BrowserWindowProcess::programFor(const QString& programDir) {
    const QString name = QStringLiteral("trelvo-browser");
    const QDir dir(programDir);
    const QString beside = dir.filePath(name);
    if (QFileInfo(beside).isExecutable()) {
        return beside;
    }
#ifdef TRELVO_HELPER_DIR_FROM_BIN
    // Installed: /usr/bin/trelvo-client finds /usr/libexec/trelvo/trelvo-browser,
    // and so does any other prefix.
    const QString helper =
        QDir::cleanPath(dir.filePath(QStringLiteral(TRELVO_HELPER_DIR_FROM_BIN) + u'/' + name));
    if (QFileInfo(helper).isExecutable()) {
        return helper;
    }
#endif
#ifdef TRELVO_BROWSER_BUILD_PATH
    return QStringLiteral(TRELVO_BROWSER_BUILD_PATH);
#else
    return beside;
#endif
}

bool BrowserWindowProcess::isOpen() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

void BrowserWindowProcess::open(QString url) {
    // One window per verification: a new address replaces the old window.
    _letGo();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    connect(process_.get(), &QProcess::finished, this, &BrowserWindowProcess::_ended);
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start has no "finished" to follow.
        if (error == QProcess::FailedToStart) {
            Log::w(kTag, QStringLiteral("could not start ") + program() + QStringLiteral(": ") +
                             process_->errorString());
            _ended();
        }
    });
    Log::d(kTag, QStringLiteral("open: ") + program());
    // The address carries the verification session; every account on the
    // machine can read a command line, only the browser reads its input.
    process_->start(program(), {QStringLiteral("--exit-with-stdin")});
    process_->write(url.toUtf8() + '\n');
}

void BrowserWindowProcess::close() {
    if (!isOpen()) {
        return;
    }
    process_->closeWriteChannel();
    terminateTimer_.start(kGraceMs);
}

void BrowserWindowProcess::_ended() {
    terminateTimer_.stop();
    Q_EMIT closed();
}
