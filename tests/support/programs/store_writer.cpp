// The writer process of the crash and full-disk tests of the record store.
//
//   trelvo-store-writer write FOLDER FIRST   runs the steps FIRST.. of the workload
//   trelvo-store-writer step FOLDER FIRST    the same, each step only after a line
//                                            on standard input (ends at its end)
//   trelvo-store-writer compact FOLDER       compacts the store once
//
// Every line on standard output is flushed at once, so the test knows what
// the writer had finished when it was killed or stopped by a full disk. The
// store's log goes to standard error.
#include "core/storage/record_store.h"
#include "core/utils/log.h"
#include "support/store_workload.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

void report(const char* line, const QString& detail = {}) {
    std::fputs(line, stdout);
    std::fputs(detail.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const QString& error) {
    report(storeworkload::kErrorPrefix, error);
    return 1;
}

Status runStep(RecordStore& store, int index) {
    const storeworkload::Step step = storeworkload::stepAt(index);
    switch (step.kind) {
        case storeworkload::Step::kPut:
            return store.put(step.key, step.value);
        case storeworkload::Step::kRemove:
            return store.remove(step.key);
        case storeworkload::Step::kCompact:
            return store.compact();
    }
    return success();
}

bool nextStepAllowed() {
    char line[16];
    return std::fgets(line, sizeof line, stdin) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool writes = mode == QStringLiteral("write") || mode == QStringLiteral("step");
    if (!(argc == 4 && writes) && !(argc == 3 && mode == QStringLiteral("compact"))) {
        std::fputs("usage: trelvo-store-writer write|step FOLDER FIRST | compact FOLDER\n", stderr);
        return 2;
    }
    Log::setSink([](const QByteArray& line) {
        std::fputs(line.constData(), stderr);
        std::fputc('\n', stderr);
    });
    auto opened = RecordStore::open(storeworkload::storeName(), QString::fromLocal8Bit(argv[2]));
    if (!opened) {
        return fail(opened.error());
    }
    RecordStore& store = **opened;
    report(storeworkload::kOpenedLine);

    if (!writes) {
        if (auto compacted = store.compact(); !compacted) {
            return fail(compacted.error());
        }
        report(storeworkload::kDoneLine);
        return 0;
    }
    const bool paced = mode == QStringLiteral("step");
    for (int index = std::atoi(argv[3]); index < storeworkload::kSteps; ++index) {
        if (paced && !nextStepAllowed()) {
            return 0;
        }
        if (auto done = runStep(store, index); !done) {
            return fail(done.error());
        }
        if (auto flushed = store.flush(); !flushed) {
            return fail(flushed.error());
        }
        report(storeworkload::kFlushedPrefix, QString::number(index));
    }
    report(storeworkload::kDoneLine);
    return 0;
}
