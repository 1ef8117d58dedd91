// The record store against real crashes and a full disk: a writer process
// (trelvo-store-writer) runs a fixed sequence of writes and compactions and
// is killed with SIGKILL at random moments, or runs under a file size limit;
// afterwards this process opens the store and compares every record with
// what the sequence says it must hold.
#include "core/storage/record_store.h"

#include "support/log_capture.h"
#include "support/print_qstring.h"
#include "support/store_workload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>

#if defined(Q_OS_UNIX)
#include <signal.h>
#include <sys/resource.h>

namespace {

using storeworkload::State;

std::string describe(const StoreKey& key) {
    if (const auto* number = std::get_if<std::uint32_t>(&key)) {
        return std::to_string(*number);
    }
    return '"' + std::get<QString>(key).toStdString() + '"';
}

std::string describe(const StoreValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "none";
            } else if constexpr (std::is_same_v<T, QString>) {
                return '"' + v.left(40).toStdString() + (v.size() > 40 ? "…\"" : "\"");
            } else {
                std::ostringstream out;
                out << v;
                return out.str();
            }
        },
        value);
}

// The first few records in which `held` departs from `expected`.
std::string difference(const State& held, const State& expected) {
    std::string out;
    int shown = 0;
    const auto note = [&](const std::string& line) {
        if (++shown <= 10) {
            out += "\n  " + line;
        }
    };
    for (const auto& [key, value] : expected) {
        const auto it = held.find(key);
        if (it == held.end()) {
            note("missing " + describe(key));
        } else if (!(it->second == value)) {
            note(describe(key) + " holds " + describe(it->second) + ", written was " +
                 describe(value));
        }
    }
    for (const auto& [key, value] : held) {
        if (!expected.contains(key)) {
            note("foreign " + describe(key) + " = " + describe(value));
        }
    }
    return shown == 0 ? std::string("\n  none") : out;
}

// A running trelvo-store-writer and what it has reported so far.
class WriterProcess {
public:
    // With a `fileSizeLimit` the writer cannot make a file larger than that
    // many bytes; a write beyond fails with EFBIG, as on a full disk.
    explicit WriterProcess(const QStringList& arguments, rlim_t fileSizeLimit = 0) {
        if (fileSizeLimit > 0) {
            // Runs in the child between fork and exec; both settings survive the exec.
            process_.setChildProcessModifier([fileSizeLimit] {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);
            });
        }
        // Built beside the tests (tests/CMakeLists.txt).
        process_.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/trelvo-store-writer"),
            arguments);
    }
    ~WriterProcess() {
        if (running()) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    [[nodiscard]] bool running() const { return process_.state() != QProcess::NotRunning; }

    // Lets a writer started with "step" run its next step.
    void allowStep() {
        process_.write("\n");
        process_.waitForBytesWritten(10000);
    }

    // Waits until `reached` holds or the writer has ended, looking again as
    // soon as the writer reports, or with `pollMicroseconds` also that often
    // (for what `reached` sees on the disk).
    void waitUntil(const std::function<bool()>& reached, int pollMicroseconds = 0) {
        while (!reached() && running()) {
            if (pollMicroseconds > 0) {
                process_.waitForReadyRead(0);
                QThread::usleep(pollMicroseconds);
            } else {
                process_.waitForReadyRead(10);
            }
            takeLines();
        }
    }

    // SIGKILL, unless it has ended already; true when it was killed.
    bool kill() {
        if (!running()) {
            return false;
        }
        process_.kill();
        return true;
    }

    // Waits for its end and reads the rest of its reports.
    [[nodiscard]] bool finish() {
        const bool ended = !running() || process_.waitForFinished(60000);
        takeLines();
        stderr_ += QString::fromUtf8(process_.readAllStandardError());
        return ended;
    }

    [[nodiscard]] bool endedNormally() const {
        return process_.exitStatus() == QProcess::NormalExit;
    }
    [[nodiscard]] int exitCode() const { return process_.exitCode(); }

    // The last step whose flush returned, or -1.
    int lastFlushed = -1;
    bool opened = false;
    bool done = false;
    QString error;

    [[nodiscard]] std::string output() const {
        return "writer's log:\n" + stderr_.toStdString() + "last flushed step " +
               std::to_string(lastFlushed);
    }

private:
    void takeLines() {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
            if (line.startsWith(QLatin1String(storeworkload::kFlushedPrefix))) {
                lastFlushed = line.sliced(qstrlen(storeworkload::kFlushedPrefix)).toInt();
            } else if (line.startsWith(QLatin1String(storeworkload::kErrorPrefix))) {
                error = line.sliced(qstrlen(storeworkload::kErrorPrefix));
            } else if (line == QLatin1String(storeworkload::kOpenedLine)) {
                opened = true;
            } else if (line == QLatin1String(storeworkload::kDoneLine)) {
                done = true;
            }
        }
    }

    QProcess process_;
    QString stderr_;
};

class RecordStoreCrash : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    [[nodiscard]] QString folder() const { return dir_.path(); }
    [[nodiscard]] QString storeFile() const {
        return RecordStore::pathOf(storeworkload::storeName(), folder());
    }
    [[nodiscard]] QString compactionFile() const { return storeFile() + QLatin1Char('c'); }

    // What the store holds when this process opens it; `log` gets the store's
    // log lines of the open.
    [[nodiscard]] Result<State> heldRecords(QString* log = nullptr) const {
        LogCapture capture;
        auto opened = RecordStore::open(storeworkload::storeName(), folder());
        if (log != nullptr) {
            *log = capture.all();
        }
        if (!opened) {
            return Result<State>::failure(opened.error());
        }
        State held = storeworkload::stateOf(**opened);
        (*opened)->close();
        return held;
    }

    QStringList writeFrom(int first) const {
        return {QStringLiteral("write"), folder(), QString::number(first)};
    }

    QTemporaryDir dir_;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

unsigned crashSeed() {
    bool given = false;
    const unsigned seed = qEnvironmentVariable("TRELVO_CRASH_SEED").toUInt(&given);
    return given ? seed : std::random_device()();
}

// Kills the writer over and over until the whole sequence is written: while
// it starts and opens the store, at a random moment inside a step, or right
// inside a compaction. After every kill the store must open and hold exactly
// the records of the last step whose flush returned, or of the step after it
// if that one reached the file too.
TEST_F(RecordStoreCrash, KilledWriterLosesNoFlushedRecordAndNothingElse) {
    const unsigned seed = crashSeed();
    std::cout << "seed " << seed << " (TRELVO_CRASH_SEED=" << seed << " repeats this run)\n";
    std::mt19937 random(seed);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    QElapsedTimer clock;
    clock.start();
    // A kill inside a step lands anywhere in about one step's time, however
    // fast the disk is; measured on the way, 5 ms until then.
    qint64 stepNanoseconds = 0;
    int timedSteps = 0;
    const auto stepMicroseconds = [&] {
        return timedSteps == 0 ? 5000 : int(stepNanoseconds / 1000 / timedSteps);
    };
    State flushed;  // the records after step next - 1
    int next = 0;
    int kills = 0;
    int killsInsideCompaction = 0;
    while (next < storeworkload::kSteps) {
        WriterProcess writer({QStringLiteral("step"), folder(), QString::number(next)});
        std::string moment;
        if (between(0, 9) == 0) {
            const int delay = between(0, 20000);
            QThread::usleep(delay);
            moment = "its start + " + std::to_string(delay) + " µs";
        }
        for (int step = next; moment.empty() && step < storeworkload::kSteps; ++step) {
            const bool compaction =
                storeworkload::stepAt(step).kind == storeworkload::Step::kCompact;
            const bool killInside = between(0, 29) == 0 || (compaction && between(0, 1) == 0);
            QElapsedTimer stepClock;
            stepClock.start();
            writer.allowStep();
            if (!killInside) {
                writer.waitUntil([&] { return writer.lastFlushed >= step; });
                stepNanoseconds += stepClock.nsecsElapsed();
                ++timedSteps;
                if (!writer.running()) {
                    break;
                }
                continue;
            }
            int delay = 0;
            if (compaction) {
                // The compaction file exists from the compaction's start to
                // its rename: the kill lands while it is written, synced or
                // renamed.
                writer.waitUntil(
                    [&] { return writer.lastFlushed >= step || QFile::exists(compactionFile()); },
                    20);
                delay = between(0, 1) == 0 ? 0 : between(0, 2000);
            } else {
                delay = between(0, stepMicroseconds() * 3 / 2);
            }
            QThread::usleep(delay);
            moment = "step " + std::to_string(step) + " + " + std::to_string(delay) + " µs";
        }
        if (writer.kill()) {
            ++kills;
        }
        ASSERT_TRUE(writer.finish());
        SCOPED_TRACE("seed " + std::to_string(seed) + ", started at step " + std::to_string(next) +
                     ", killed at " + moment + "\n" + writer.output());
        ASSERT_TRUE(writer.error.isEmpty()) << writer.error.toStdString();
        if (QFile::exists(compactionFile())) {
            ++killsInsideCompaction;
        }

        const int last = std::max(writer.lastFlushed, next - 1);
        for (int step = next; step <= last; ++step) {
            storeworkload::applyStep(flushed, step);
        }
        State oneStepFurther = flushed;
        if (last + 1 < storeworkload::kSteps) {
            storeworkload::applyStep(oneStepFurther, last + 1);
        }
        auto held = heldRecords();
        ASSERT_TRUE(held.ok()) << held.error().toStdString();
        ASSERT_TRUE(*held == flushed || *held == oneStepFurther)
            << "records that differ from the flushed ones:" << difference(*held, flushed);
        EXPECT_FALSE(QFile::exists(compactionFile()));
        next = last + 1;
    }
    std::cout << kills << " kills, " << killsInsideCompaction << " inside a compaction, "
              << stepMicroseconds() << " µs a step, " << clock.elapsed() << " ms\n";
    EXPECT_GE(kills, 30);
    // The aimed kills do reach the inside of a compaction.
    EXPECT_GE(killsInsideCompaction, 1);
}

// Like a full disk: a write beyond the file size limit fails. The writer
// reports the store's error, every record flushed before is there, and the
// failed write left no damaged end behind, so writing goes on once there
// is room again.
TEST_F(RecordStoreCrash, WriteOnAFullDiskFailsClearlyAndKeepsEveryEarlierRecord) {
    constexpr rlim_t kLimit = 16 * 1024;
    {
        WriterProcess writer(writeFrom(0), kLimit);
        ASSERT_TRUE(writer.finish());
        ASSERT_TRUE(writer.endedNormally()) << writer.output();
        EXPECT_EQ(writer.exitCode(), 1) << writer.output();
        EXPECT_EQ(writer.error,
                  QStringLiteral("Could not write to %1: File too large").arg(storeFile()))
            << writer.output();
        ASSERT_GT(writer.lastFlushed, 0);
        ASSERT_LT(writer.lastFlushed, storeworkload::kSteps - 1);
        EXPECT_LE(QFile(storeFile()).size(), qint64(kLimit));

        QString log;
        auto held = heldRecords(&log);
        ASSERT_TRUE(held.ok()) << held.error().toStdString();
        const State expected = storeworkload::stateAfter(writer.lastFlushed);
        EXPECT_TRUE(*held == expected) << "records that differ:" << difference(*held, expected);
        EXPECT_FALSE(log.contains(QStringLiteral("Recovering"))) << log.toStdString();
        WriterProcess rest(writeFrom(writer.lastFlushed + 1));
        ASSERT_TRUE(rest.finish());
        ASSERT_TRUE(rest.done) << rest.output();
    }
    auto held = heldRecords();
    ASSERT_TRUE(held.ok()) << held.error().toStdString();
    const State expected = storeworkload::stateAfter(storeworkload::kSteps - 1);
    EXPECT_TRUE(*held == expected) << "records that differ:" << difference(*held, expected);
}

// A compaction that runs into the limit gives up with the store's error and
// leaves the store file as it was, byte for byte.
TEST_F(RecordStoreCrash, CompactionOnAFullDiskKeepsTheOldFile) {
    State written;
    {
        auto opened = RecordStore::open(storeworkload::storeName(), folder());
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        RecordStore& store = **opened;
        // Some 60 kB of live records and a few replaced ones: fewer than
        // would make the store compact by itself.
        for (int step = 0; step < 240; ++step) {
            const auto key = storeworkload::keyOfSlot(step);
            const StoreValue value(QStringLiteral("%1 ").arg(step) + QString(250, u'x'));
            ASSERT_TRUE(store.put(key, value).ok());
            written.insert_or_assign(key, value);
        }
        for (int step = 0; step < 40; ++step) {
            const auto key = storeworkload::keyOfSlot(step * 3);
            ASSERT_TRUE(store.put(key, StoreValue(std::int64_t(step))).ok());
            written.insert_or_assign(key, StoreValue(std::int64_t(step)));
        }
        ASSERT_EQ(store.deletedEntries(), 40);
        ASSERT_TRUE(store.flush().ok());
    }
    const QByteArray before = readFile(storeFile());
    ASSERT_GT(before.size(), 40 * 1024);

    WriterProcess writer({QStringLiteral("compact"), folder()}, 20 * 1024);
    ASSERT_TRUE(writer.finish());
    ASSERT_TRUE(writer.opened) << writer.output();
    EXPECT_EQ(writer.exitCode(), 1) << writer.output();
    EXPECT_EQ(writer.error, QStringLiteral("Could not compact box: File too large"))
        << writer.output();
    EXPECT_EQ(readFile(storeFile()), before);
    EXPECT_FALSE(QFile::exists(compactionFile()));
    auto held = heldRecords();
    ASSERT_TRUE(held.ok()) << held.error().toStdString();
    EXPECT_TRUE(*held == written) << "records that differ:" << difference(*held, written);
}

}  // namespace
#endif
