// The programs installed into a prefix of their own, as a package or
// `make install` puts them: the desktop entry, the icons and the metainfo
// pass the desktop's own validators, and the installed client starts and finds
// its browser program in the helper folder.

#include "support/client_process.h"
#include "support/print_qstring.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What `run` yields. `exitCode` is the program's own status only after a normal exit; -1 stands
// for a crash or a kill, so it can't be mistaken for a status the program chose.
struct Finished {
    int exitCode = -1;
    QString output;
};

// Blocks until the program is done and puts standard error into the same text as standard output,
// in the order written, so that a failed check can show all the program said.
Finished run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Two minutes, as QProcess itself would wait only 30 seconds. After the kill a second wait is
    // needed: it collects the dead process, and only then does `exitStatus` tell the crash that
    // becomes -1 below.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// The tests share one installation, made before the first and removed after the last, so a test
// must not change anything under the prefix.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new QTemporaryDir;
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        ASSERT_FALSE(cmake.isEmpty());
        // Installing copies what is built already and builds nothing itself, so the build tree has
        // to be complete. `--prefix` overrides the configured prefix and keeps the files out of
        // the system's folders.
        const Finished install = run(cmake, {QStringLiteral("--install"), TestPaths::binaryDir(),
                                             QStringLiteral("--prefix"), prefix_->path()});
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the installed tree from the disk too.
        delete prefix_;
        prefix_ = nullptr;
    }
    // Usable only between the suite's set-up and tear-down, as it dereferences `prefix_`.
    static QString path(const QString& relative) {
        return QDir(prefix_->path()).filePath(relative);
    }

    static QTemporaryDir* prefix_;
};

QTemporaryDir* Installed::prefix_ = nullptr;

TEST_F(Installed, EverythingLiesInTheUsualPlaces) {
    const char* files[] = {
        "bin/trelvo-client",
        "bin/trelvo-cli",
        "libexec/trelvo/trelvo-browser",
        "share/applications/org.trelvo.Client.desktop",
        "share/metainfo/org.trelvo.Client.metainfo.xml",
        "share/icons/hicolor/16x16/apps/org.trelvo.Client.png",
        "share/icons/hicolor/32x32/apps/org.trelvo.Client.png",
        "share/icons/hicolor/48x48/apps/org.trelvo.Client.png",
        "share/icons/hicolor/64x64/apps/org.trelvo.Client.png",
        "share/icons/hicolor/96x96/apps/org.trelvo.Client.png",
        "share/man/man1/trelvo-client.1.gz",
        "share/man/man1/trelvo-cli.1.gz",
        "share/bash-completion/completions/trelvo-cli",
        "share/doc/trelvo-client/copyright",
        "share/doc/trelvo-client/changelog.gz",
        "share/lintian/overrides/trelvo-client",
    };
    // Expectations, not assertions: one run names each missing file. Files beyond the list go
    // unnoticed.
    for (const char* file : files) {
        EXPECT_TRUE(QFileInfo::exists(path(QString::fromLatin1(file)))) << file;
    }
    // Existence doesn't show the mode: a program installed by a plain file rule would lie in place
    // without its executable bit.
    for (const char* program :
         {"bin/trelvo-client", "bin/trelvo-cli", "libexec/trelvo/trelvo-browser"}) {
        EXPECT_TRUE(QFileInfo(path(QString::fromLatin1(program))).isExecutable()) << program;
    }
    // Nobody starts the browser by hand: it stays out of PATH.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("bin/trelvo-browser"))));
}

TEST_F(Installed, DesktopEntryAndMetainfoPassTheValidators) {
    const QString entry = path(QStringLiteral("share/applications/org.trelvo.Client.desktop"));
    const Finished desktop = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.toStdString();
    // The validator can print warnings and still exit with 0, so silence is asked for as well.
    EXPECT_TRUE(desktop.output.trimmed().isEmpty()) << desktop.output.toStdString();

    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The line breaks on both sides pin the whole line: without the first, a `TryExec=` line could
    // match too.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=trelvo-client %u\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=x-scheme-handler/trelvo;\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=org.trelvo.Client\n")));

    // Without the network the result can't depend on whether the links in the metainfo answer.
    const Finished metainfo =
        run(QStringLiteral("appstreamcli"),
            {QStringLiteral("validate"), QStringLiteral("--no-net"),
             path(QStringLiteral("share/metainfo/org.trelvo.Client.metainfo.xml"))});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();
}

TEST_F(Installed, InstalledClientStartsAndFindsItsImagesAndBrowser) {
    QTemporaryDir dataDir;
    // A fresh data folder and no demo server: the client has to reach its first screen with the
    // installed files alone.
    ClientProcess client(path(QStringLiteral("bin/trelvo-client")), dataDir.path(), nullptr);
    EXPECT_TRUE(client.waitForLog(QStringLiteral("first screen: IndexPage")))
        << client.log.toStdString();
    client.process.terminate();
    EXPECT_TRUE(client.finish());
    EXPECT_FALSE(client.log.contains(QStringLiteral("images are missing")))
        << client.log.toStdString();
    // The full path under the prefix is compared, so a browser program found elsewhere, as in the
    // build tree, doesn't pass.
    EXPECT_TRUE(client.log.contains(QStringLiteral("browser program: ") +
                                    path(QStringLiteral("libexec/trelvo/trelvo-browser"))))
        << client.log.toStdString();
    EXPECT_EQ(client.process.exitCode(), 0);
}

}  // namespace
