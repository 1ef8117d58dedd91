// Record store: opening a store of 10,000 records (about 5 MB), compacting
// it, and single writes each forced to the disk.
#include "core/storage/record_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kRecords = 10000;
constexpr int kReplaced = 1000;
// Length of a value in UTF-16 units. As the text is plain ASCII, 10,000 values come to 4.8 MB in
// UTF-8, before keys and framing.
constexpr int kValueLength = 480;

// One directory for all benchmarks, removed with its files when the program ends normally. Because
// it is shared, each benchmark uses its own store name.
QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

// The untouched image of a store, which restore() copies to the name that RecordStore opens.
QString sourceFile(const QString& name) {
    return workDir().filePath(name + QStringLiteral(".source"));
}

QString storeFile(const QString& name) {
    return workDir().filePath(name + QLatin1String(RecordStore::kFileExtension));
}

StoreKey recordKey(int i) {
    // Padded with zeros to five digits, so that the keys of all 10,000 records have the same
    // length: 42 gives "record-00042".
    return StoreKey(QStringLiteral("record-%1").arg(i, 5, 10, QLatin1Char('0')));
}

// Pads the text to exactly kValueLength. For record 42 in version 1 the prefix "version 1 of
// record 42: " has 24 characters, so 456 times 'x' follow. The prefix has to stay shorter than
// kValueLength.
StoreValue recordValue(int i, int version) {
    QString text = QStringLiteral("version %1 of record %2: ").arg(version).arg(i);
    text += QString(kValueLength - text.size(), QLatin1Char('x'));
    return StoreValue(text);
}

SecretBytes benchKey() {
    return SecretBytes(QByteArray(32, '\x5a'));
}

// Writes the frames straight into a file: `replaced` earlier versions of the
// first records, then the 10,000 live records, as a long-used store looks.
void writeSource(const QString& name, int replaced, const std::optional<SecretBytes>& key) {
    QByteArray content;
    for (int i = 0; i < replaced; ++i) {
        // Same keys as the first live records, but version 0. They have to come before the live
        // frames, since a later frame replaces an earlier one with the same key. With kReplaced
        // the file holds 11,000 frames for 10,000 records.
        content += *RecordStore::encodeFrame(recordKey(i), recordValue(i, 0), key);
    }
    for (int i = 0; i < kRecords; ++i) {
        content += *RecordStore::encodeFrame(recordKey(i), recordValue(i, 1), key);
    }
    QFile file(sourceFile(name));
    // A short write counts as a failure too. The file is closed when the function returns, which
    // flushes it before restore() copies it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        std::abort();
    }
}

void restore(const QString& name) {
    // QFile::copy() refuses to overwrite an existing file, so the old store has to go first. The
    // result is ignored because on the first call there may be nothing to remove.
    QFile::remove(storeFile(name));
    if (!QFile::copy(sourceFile(name), storeFile(name))) {
        std::abort();
    }
}

std::shared_ptr<RecordStore> openOrDie(const QString& name, std::optional<SecretBytes> key) {
    auto opened = RecordStore::open(name, workDir().path(), std::move(key));
    if (!opened.ok()) {
        std::abort();
    }
    return *opened;
}

void openStore(benchmark::State& state, const QString& name, std::optional<SecretBytes> key) {
    writeSource(name, 0, key);
    restore(name);
    state.counters["file_MB"] = double(QFile(storeFile(name)).size()) / 1e6;
    for (auto _ : state) {
        auto store = openOrDie(name, key);
        benchmark::DoNotOptimize(store->length());
        // Closing is not measured, but it has to happen before the next iteration opens the same
        // file again.
        state.PauseTiming();
        store->close();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_Open(benchmark::State& state) {
    openStore(state, QStringLiteral("open"), std::nullopt);
}

void BM_OpenEncrypted(benchmark::State& state) {
    openStore(state, QStringLiteral("openenc"), benchKey());
}

void BM_Compact(benchmark::State& state) {
    const QString name = QStringLiteral("compact");
    writeSource(name, kReplaced, std::nullopt);
    for (auto _ : state) {
        state.PauseTiming();
        // Compacting rewrites the store, so each iteration starts from a new copy that still
        // contains the 1,000 replaced versions. Copying and opening are left out of the time.
        restore(name);
        auto store = openOrDie(name, std::nullopt);
        state.ResumeTiming();
        if (!store->compact().ok()) {
            state.SkipWithError("compaction failed");
        }
        state.PauseTiming();
        store->close();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_PutAndFlush(benchmark::State& state) {
    const QString name = QStringLiteral("put");
    // Starts without the file of an earlier run, whose records would otherwise be loaded and make
    // the store larger.
    QFile::remove(storeFile(name));
    auto store = openOrDie(name, std::nullopt);
    int i = 0;
    for (auto _ : state) {
        // The flush is tried only after a successful put. Since `i` grows with each iteration,
        // each put adds a new key and none replaces a record.
        if (!store->put(recordKey(i), recordValue(i, 1)).ok() || !store->flush().ok()) {
            state.SkipWithError("write failed");
        }
        ++i;
    }
    store->close();
}

}  // namespace

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEncrypted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compact)->Unit(benchmark::kMillisecond);
// The fixed count keeps the library from choosing its own, so the store ends with 1,000 records,
// record-00000 to record-00999, and results stay comparable between runs.
BENCHMARK(BM_PutAndFlush)->Unit(benchmark::kMicrosecond)->Iterations(1000);

BENCHMARK_MAIN();
