#pragma once
// The fixed sequence of writes that the crash and full-disk tests run in a
// writer process (support/programs/store_writer.cpp) and replay in the test
// to know exactly what the store must hold after any step. Each step is one
// put, one removal or one compaction, so after a kill the store holds either
// the state after the last step whose flush returned or the one after it.

#include "core/storage/record_store.h"

#include <QString>

#include <map>

namespace storeworkload {

// How many steps the whole sequence has.
constexpr int kSteps = 1000;
// Keys are reused after this many puts, so later puts replace records and
// the store compacts by itself now and then.
constexpr int kSlots = 240;
// Every this many steps the writer compacts explicitly.
constexpr int kCompactionEvery = 50;

// The name of the store in the test's folder.
inline QString storeName() {
    return QStringLiteral("crashbox");
}

// What the writer prints on standard output: one line each.
constexpr const char* kOpenedLine = "opened";
constexpr const char* kFlushedPrefix = "flushed ";  // + step, after its flush returned
constexpr const char* kDoneLine = "done";
constexpr const char* kErrorPrefix = "error ";  // + the store's error text

struct Step {
    enum Kind { kPut, kRemove, kCompact } kind = kPut;
    StoreKey key;
    StoreValue value;
};

// Integer keys for even slots, text keys for odd ones.
inline StoreKey keyOfSlot(int slot) {
    if (slot % 2 == 0) {
        return StoreKey(std::uint32_t(slot) * 977u);
    }
    return StoreKey(QStringLiteral("record-%1-schlüssel").arg(slot));
}

// Every value type, and texts of varying length so that a compaction writes
// more than one block.
inline StoreValue valueOfStep(int index) {
    switch (index % 5) {
        case 0:
            return StoreValue(std::int64_t(index) * 1000003 - 500000000);
        case 1:
            return StoreValue(double(index) / 7.0);
        case 2:
            return StoreValue(index % 4 == 2);
        case 3:
            return StoreValue();
        default:
            return StoreValue(QStringLiteral("Wert %1 äöü ").arg(index) +
                              QString(100 + (index * 37) % 900, QChar(u'a' + index % 26)));
    }
}

inline Step stepAt(int index) {
    if (index % kCompactionEvery == kCompactionEvery - 1) {
        return Step{Step::kCompact, {}, {}};
    }
    if (index % 7 == 3) {
        return Step{Step::kRemove, keyOfSlot((index * 13) % kSlots), {}};
    }
    return Step{Step::kPut, keyOfSlot(index % kSlots), valueOfStep(index)};
}

using State = std::map<StoreKey, StoreValue>;

// What step `index` does to the records a store holds.
inline void applyStep(State& state, int index) {
    const Step step = stepAt(index);
    if (step.kind == Step::kPut) {
        state.insert_or_assign(step.key, step.value);
    } else if (step.kind == Step::kRemove) {
        state.erase(step.key);
    }
}

// The records after steps 0 to `last` (none for a negative `last`).
inline State stateAfter(int last) {
    State state;
    for (int index = 0; index <= last; ++index) {
        applyStep(state, index);
    }
    return state;
}

// Everything an open store holds.
inline State stateOf(const RecordStore& store) {
    State state;
    for (const StoreKey& key : store.keys()) {
        state.emplace(key, *store.get(key));
    }
    return state;
}

}  // namespace storeworkload
