// The hand-over file on a real data folder: what a launcher writes reaches
// the listeners once and leaves the file empty.

#include "core/controller/uni_link_listener.h"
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

TEST_F(HandOverFile, ReplacedDeletedAndRecreatedFileStaysWatched) {
    start();
    replace(kLink);
    waitFor(1);
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(QFile::remove(path()));
    spin(100);
    replace(QStringLiteral("AB@ev.srv"));
    waitFor(2);
    EXPECT_EQ(received, (std::vector<QString>{kCode, QStringLiteral("AB@ev.srv")}));
}

TEST_F(HandOverFile, TwoQuickWritesDeliverTheLaterOne) {
    write(QString());
    start();
    replace(QStringLiteral("AB@ev.srv"));
    replace(kLink);
    waitFor(1);
    EXPECT_EQ(received, std::vector<QString>{kCode});
    EXPECT_EQ(content(), QString());
}

TEST_F(HandOverFile, HandOverMakesAMissingDataFolder) {
    const ScopedEnv nested("TRELVO_DATA_DIR",
                           dataDir.filePath(QStringLiteral("new/folder")).toUtf8());
    replace(kLink);
    QFile file(dataDir.filePath(QStringLiteral("new/folder/uniLink")));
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
    const QString file = QDir(folder).filePath(QStringLiteral("uniLink"));
    replace(kLink);
    EXPECT_EQ(fileMode(folder), 0700);
    EXPECT_EQ(fileMode(file), 0600);

    // Written over a file with wider rights: the new file does not take them on.
    ASSERT_TRUE(setFileMode(file, 0644));
    replace(kLink);
    EXPECT_EQ(fileMode(file), 0600);
}

TEST_F(HandOverFile, WideHandOverFileIsTightenedWhenEmptied) {
    const UsualUmask umask;
    write(kLink);
    ASSERT_TRUE(setFileMode(path(), 0644));
    start();
    waitFor(1);
    ASSERT_EQ(received, std::vector<QString>{kCode});
    EXPECT_EQ(content(), QString());
    EXPECT_EQ(fileMode(path()), 0600);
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
