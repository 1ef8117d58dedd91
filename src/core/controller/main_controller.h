#pragma once
// The application-wide controller: finds the data folder, opens the profile
// and settings stores, guards the data folder with a lock file, keeps the
// display settings and, once a profile is unlocked, the current profile.

#include "storage/app_box.h"
#include "storage/record_store.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class WsController;

class MainController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kWalletsBoxName = "walletsBox";
    static constexpr const char* kLockFileName = "app.lock";

    // Also makes the LifeCycleController and registers it.
    explicit MainController(QObject* parent = nullptr);
    ~MainController() override;

    // The registered instance (registry lookup by type); nullptr before start-up.
    [[nodiscard]] static MainController* to();

    // The start-up sequence: data folder, stores, settings, lock file.
    QCoro::Task<> initController();
    // Opens the profile store and then the settings store.
    void initBoxen();

    void lockFileCreate();
    void lockFileDelete();

    // The stored slow-machine value, none when absent.
    [[nodiscard]] std::optional<bool> getSlowMachine() const;
    // Reads the stored extended mode (false when absent) into extendedAppMode.
    bool getExtendedAppMode();
    void setSlowMachine(bool value);
    void setExtendedAppMode(bool value);

    [[nodiscard]] static QString getAppRev();
    [[nodiscard]] static constexpr bool isDesktopOrWeb() { return true; }

    std::optional<QString> appDataPath;
    WsController* wsController = nullptr;
    bool fullScreen = false;
    AppBox* appBox = nullptr;
    std::shared_ptr<RecordStore> walletsBox;
    bool storeOpenFailed = false;
    bool extendedAppMode = false;
    bool slowMachine = false;

Q_SIGNALS:
    void settingsChanged();

private:
    void _initWsController();
    [[nodiscard]] QString lockFilePath() const;

    const QString tag_ = QStringLiteral("MainController");
    std::unique_ptr<AppBox> appBoxStore_;
};
