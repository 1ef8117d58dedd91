/*
 * Reads and writes settings through one record store, which initBox must open first. While box_ is
 * null, reads log a warning and yield the caller's default and writes return a failure, so callers
 * need no check of their own before a read.
 */
#include "core/storage/app_box.h"

#include "core/utils/log.h"

void AppBox::initBox(const QString& folder) {
    const QString name = QLatin1String(kBoxName);
    Log::d(tag_, QStringLiteral("initBox; boxName: ") + name);
    Result<std::shared_ptr<RecordStore>> opened = RecordStore::open(name, folder);
    if (!opened) {
        Log::w(tag_, QStringLiteral("Cannot open ") + name + QStringLiteral(" in ") + folder +
                         QStringLiteral(": ") + opened.error());
        // Leaves box_ as it was, null on a first call.
        return;
    }
    box_ = std::move(opened).value();
}

// The results are the keys in the store: after a change of one, the value saved under the old key
// is no longer found.
QString AppBox::_enumToString(AppBoxEnum name) {
    switch (name) {
        case AppBoxEnum::lastWallet:
            return QStringLiteral("AppBoxEnum.lastWallet");
        case AppBoxEnum::slowMachine:
            return QStringLiteral("AppBoxEnum.slowMachine");
        case AppBoxEnum::extendedAppMode:
            return QStringLiteral("AppBoxEnum.extendedAppMode");
    }
    return QString();
}

StoreValue AppBox::getValue(AppBoxEnum name, const StoreValue& defaultValue) const {
    if (!box_) {
        Log::w(tag_, QStringLiteral("getValue ") + _enumToString(name) +
                         QStringLiteral(": the settings store is not open"));
        return defaultValue;
    }
    return box_->get(_enumToString(name)).value_or(defaultValue);
}

Status AppBox::setValue(AppBoxEnum name, const StoreValue& value) {
    if (!box_) {
        return Status::failure(QStringLiteral("The settings store is not open"));
    }
    return box_->put(_enumToString(name), value);
}
