// The hand-over files on a real data folder: what a launcher writes reaches
// the listeners once, in the order written, and leaves no file behind.

#include "core/services/uni_link_listener.h"
#include "support/file_modes.h"
#include "support/print_qstring.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kLink = QStringLiteral("trelvo://open?c=JMTR-K4W4-5M95%40mv2025.alpha");
const QString kCode = QStringLiteral("JMTR-K4W4-5M95@mv2025.alpha");

// Runs the event loop for `ms` milliseconds.
void spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

class HandOverFile : public ::testing::Test {
protected:
    void write(const QString& text) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // As the launcher does it: a new file renamed over the old.
    static void replace(const QString& text) {
        const Status written = UniLinkListener::handOver(text);
        ASSERT_TRUE(written) << written.error().toStdString();
    }
    QString path() const { return dataDir.filePath(QStringLiteral("uniLink")); }
    QStringList waiting() const { return UniLinkListener::waitingFiles(dataDir.path()); }
    QString content() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void start() {
        listener.initListener();
        listener.listenerAdd(
            [this](const UrlParams& params) { received.push_back(params.shortCode); }, this);
    }
    // Runs the event loop until `count` links arrived or two seconds passed,
    // then a little longer, so that a second delivery would be seen.
    void waitFor(std::size_t count) {
        QDeadlineTimer deadline(2000);
        while (received.size() < count && !deadline.hasExpired()) {
            spin(20);
        }
        spin(200);
    }

    QTemporaryDir dataDir;
    ScopedEnv env{"TRELVO_DATA_DIR", dataDir.path().toUtf8()};
    UniLinkListener listener;
    std::vector<QString> received;
};

TEST_F(HandOverFile, LinkWrittenWhileRunningArrivesOnceAndTheFileIsEmptied) {
    write(QString());
    start();
    write(kLink);
    waitFor(1);
    EXPECT_EQ(received, std::vector<QString>{kCode});
    EXPECT_EQ(content(), QString());
    EXPECT_EQ(listener.urlParams.shortCode, kCode);
}

TEST_F(HandOverFile, EmptyWriteDeliversNothing) {
    start();
    write(QString());
    waitFor(1);
    EXPECT_TRUE(received.empty());
}

TEST_F(HandOverFile, LinkPresentAtStartIsDelivered) {
    write(kLink);
    start();
    waitFor(1);
    EXPECT_EQ(received, std::vector<QString>{kCode});
    EXPECT_EQ(content(), QString());
}

// The outside launcher's "uniLink" is taken away with each link; written
// anew it is seen again, beside the files of the program's own launcher.
TEST_F(HandOverFile, LauncherFileWrittenAgainAfterATakeOverArrives) {
    start();
    write(kLink);
    waitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(QFile::exists(path()));
    write(QStringLiteral("AB@ev.srv"));
    waitFor(2);
    replace(QStringLiteral("CD@ev.srv"));
    waitFor(3);
    EXPECT_EQ(received, (std::vector<QString>{kCode, QStringLiteral("AB@ev.srv"),
                                              QStringLiteral("CD@ev.srv")}));
}

// Links handed over in quick succession, before the running instance reads
// any of them, and one an outside launcher wrote into "uniLink" itself: none
// takes another's place.
TEST_F(HandOverFile, LinksHandedOverInQuickSuccessionAllArriveInOrder) {
    write(kLink);
    replace(QStringLiteral("AB@ev.srv"));
    replace(QStringLiteral("CD@ev.srv"));
    start();
    replace(QStringLiteral("EF@ev.srv"));
    replace(QStringLiteral("GH@ev.srv"));
    waitFor(5);
    EXPECT_EQ(received,
              (std::vector<QString>{kCode, QStringLiteral("AB@ev.srv"), QStringLiteral("CD@ev.srv"),
                                    QStringLiteral("EF@ev.srv"), QStringLiteral("GH@ev.srv")}));
    EXPECT_TRUE(waiting().isEmpty()) << waiting().join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(HandOverFile, HandOverMakesAMissingDataFolder) {
    const QString folder = dataDir.filePath(QStringLiteral("new/folder"));
    const ScopedEnv nested("TRELVO_DATA_DIR", folder.toUtf8());
    replace(kLink);
    const QStringList files = UniLinkListener::waitingFiles(folder);
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(folder).filePath(files.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), kLink);
}

#if defined(Q_OS_UNIX)
// A link in the hand-over file is a participation code: no other account may
// read it, neither in the file a launcher writes nor in one left by an older
// version and emptied by the running client.
TEST_F(HandOverFile, HandOverFileAndItsNewFolderAreTheOwnersAlone) {
    const UsualUmask umask;
    const QString folder = dataDir.filePath(QStringLiteral("new"));
    const ScopedEnv nested("TRELVO_DATA_DIR", folder.toUtf8());
    replace(kLink);
    EXPECT_EQ(fileMode(folder), 0700);
    const QStringList files = UniLinkListener::waitingFiles(folder);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(fileMode(QDir(folder).filePath(files.front())), 0600);
}

// A wide file left by an older version does not stay behind with its code.
TEST_F(HandOverFile, WideHandOverFileIsTakenAway) {
    const UsualUmask umask;
    write(kLink);
    ASSERT_TRUE(setFileMode(path(), 0644));
    start();
    waitFor(1);
    ASSERT_EQ(received, std::vector<QString>{kCode});
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(waiting().isEmpty());
}
#endif

TEST_F(HandOverFile, LateListenerGetsTheLastLink) {
    write(kLink);
    start();
    waitFor(1);
    int other = 0;
    EXPECT_EQ(listener.listenerAdd([](const UrlParams&) {}, &other).shortCode, kCode);
}

}  // namespace
