#pragma once
// The settings store "appBox": the last used profile and the two display
// settings, under the keys "AppBoxEnum." + setting name.

#include "core/storage/record_store.h"

#include <QString>

#include <memory>

enum class AppBoxEnum { lastWallet, slowMachine, extendedAppMode };

class AppBox {
public:
    static constexpr const char* kBoxName = "appBox";

    // Opens the settings store in `folder` (the record store's default folder
    // when empty). A failure is logged and leaves the store unopened.
    void initBox(const QString& folder);

    [[nodiscard]] bool isOpen() const { return box_ != nullptr; }

    // The stored value, or `defaultValue` when there is none or the store is
    // not open.
    [[nodiscard]] StoreValue getValue(AppBoxEnum name, const StoreValue& defaultValue) const;
    Status setValue(AppBoxEnum name, const StoreValue& value);

    [[nodiscard]] static QString _enumToString(AppBoxEnum name);

private:
    const QString tag_ = QStringLiteral("AppBox");
    std::shared_ptr<RecordStore> box_;
};
