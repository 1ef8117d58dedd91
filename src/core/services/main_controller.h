#pragma once
// The application-wide controller: finds the data folder, opens the profile
// and settings stores, guards the data folder with a lock file, keeps the
// display settings and, once a profile is unlocked, the current profile:
// every change of the profile ends in onWalletChanged, its only save path.

#include "core/services/controller_registry.h"
#include "core/storage/app_box.h"
#include "core/storage/record_store.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class UniLinkListener;
class UserBox;
class Wallet;
class WsController;

class MainController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kWalletsBoxName = "walletsBox";
    static constexpr const char* kLockFileName = "app.lock";

    // Also makes the LifeCycleController and registers it.
    explicit MainController(QObject* parent = nullptr);
    ~MainController() override;

    // The registered instance, as the registry's context holds it; nullptr
    // before start-up. For where the program is assembled: controllers are
    // given their context.
    [[nodiscard]] static MainController* to() {
        return ControllerRegistry::instance().context().main;
    }

    // The start-up sequence: data folder, stores, settings, lock file and,
    // with `watchLinks`, the listener for links handed over by the launcher
    // (only a program that can redeem them may take them out of the file).
    QCoro::Task<> initController(bool watchLinks = true);
    // Opens the profile store and then the settings store.
    void initBoxen();

    // Whether a running instance holds the profile store in `folder`.
    [[nodiscard]] static bool profileStoreInUse(const QString& folder);

    // Who holds the data folder `folder`: nobody, the desktop window (which
    // takes up handed-over links) or trelvo-cli (which leaves them for the
    // window), as the holder's lock file says.
    enum class Holder { none, window, commandLine };
    [[nodiscard]] static Holder folderHolder(const QString& folder);

    // The lock file names its holder (the window or the command line).
    void lockFileCreate();
    void lockFileDelete();

    // The stored slow-machine value, none when absent.
    [[nodiscard]] std::optional<bool> getSlowMachine() const;
    // Reads the stored extended mode (false when absent) into extendedAppMode.
    bool getExtendedAppMode();
    void setSlowMachine(bool value);
    void setExtendedAppMode(bool value);

    // The current profile. The store writes are synchronous; each yields
    // false (and logs) when the store could not take it.

    // Makes a freshly unlocked profile current: stamps and stores it,
    // remembers it as the last used one and opens its per-profile store.
    bool onWalletDecrypted(std::shared_ptr<Wallet> newWallet);
    // Stamps the change time of the current profile and stores it. The flag
    // is accepted for the callers' sake and changes nothing.
    bool onWalletChanged(bool updateNotification = true);
    // Puts the current profile's text under its id, then flushes and
    // compacts the store, so the file holds one record per profile.
    bool _saveWalletInBox();
    bool _initUserBox();
    // Every stored profile that reads, latest change first.
    [[nodiscard]] std::vector<std::shared_ptr<Wallet>> walletsInBox() const;
    [[nodiscard]] std::optional<QString> getYamlWallet(const QString& walletId) const;
    // Forgets the current profile; its per-profile store stays open.
    QCoro::Task<> lockWallet();
    // Deletes the current profile from the store and forgets it.
    bool deleteWallet();
    // "Trelvo-{n}-{d}.txt" with the profile name and the time.
    [[nodiscard]] QString walletFileName(const QDateTime& now = QDateTime::currentDateTime()) const;
    // "(name)" (or the participant id) in extended mode while a profile is current.
    [[nodiscard]] QString currentWalletAppBarTitle() const;

    [[nodiscard]] static QString getAppRev();
    [[nodiscard]] static constexpr bool isDesktopOrWeb() { return true; }

    std::optional<QString> appDataPath;
    WsController* wsController = nullptr;
    // Links handed over by the launcher; only in the first running instance.
    UniLinkListener* uniLinkListener = nullptr;
    bool fullScreen = false;
    std::shared_ptr<Wallet> wallet;
    std::shared_ptr<UserBox> userBox;
    AppBox* appBox = nullptr;
    std::shared_ptr<RecordStore> walletsBox;
    // The profile store could not be opened. `storeInUse` when another
    // running instance holds it; otherwise it is damaged or unreadable, and
    // `storeFailurePath` and `storeFailureCause` say which file and why.
    bool storeOpenFailed = false;
    bool storeInUse = false;
    QString storeFailurePath;
    QString storeFailureCause;
    // What the user is told when the profile store could not be opened.
    [[nodiscard]] QString storeFailureText() const;
    [[nodiscard]] static QString storeInUseText();
    bool extendedAppMode = false;
    bool slowMachine = false;

Q_SIGNALS:
    void settingsChanged();

private:
    void _initWsController();
    [[nodiscard]] QString lockFilePath() const;

    const QString tag_ = QStringLiteral("MainController");
    std::unique_ptr<AppBox> appBoxStore_;
    bool watchesLinks_ = true;
};
