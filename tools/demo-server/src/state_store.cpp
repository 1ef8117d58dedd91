/*
 * Loads and saves the whole state as one JSON object, reporting problems as failures with the file
 * name.
 */
#include "state_store.h"

#include <QFile>
#include <QSaveFile>

Result<Value> StateStore::load() const {
    QFile in(file_);
    // A missing file is a normal first start, not a failure.
    if (!in.exists()) {
        return Value::object();
    }
    if (!in.open(QIODevice::ReadOnly)) {
        return Result<Value>::failure(QStringLiteral("cannot read ") + file_);
    }
    const QByteArray bytes = in.readAll();
    // With exceptions turned off, a syntax error yields a discarded value, tested next.
    Value state = Value::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (state.is_discarded() || !state.is_object()) {
        return Result<Value>::failure(QStringLiteral("damaged state file ") + file_ +
                                      QStringLiteral(" (start with --reset)"));
    }
    return state;
}

Status StateStore::save(const Value& state) const {
    // QSaveFile replaces the old file only in commit(), which also reports earlier write errors; a
    // failed save keeps the previous state.
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly)) {
        return Status::failure(QStringLiteral("cannot write ") + file_);
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(QByteArray::fromStdString(state.dump(2)));
    out.write("\n");
    return out.commit() ? success() : Status::failure(QStringLiteral("cannot write ") + file_);
}
