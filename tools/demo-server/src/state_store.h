#pragma once
// What the voting servers learned while running (participants and their
// keys, redeemed codes, ballots, voting status, registrations at the
// verification service), kept in one JSON file of the state folder so that
// a client's profile stays valid across restarts of the demo server.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

class StateStore {
public:
    explicit StateStore(QString file) : file_(std::move(file)) {}

    // The stored state; an empty map when there is none yet.
    [[nodiscard]] Result<Value> load() const;
    [[nodiscard]] Status save(const Value& state) const;

private:
    QString file_;
};
