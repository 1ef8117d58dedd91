/*
 * Holds the state of a running session: the current profile, the store of all profiles, the
 * settings and the current profile's own store. Initialisation comes first: it finds the data
 * folder, opens the stores, reads the settings and writes the lock file, but stops early when the
 * profile store cannot be opened. After that a decrypted profile is made current, saved, and its
 * own store opened. Later changes reach the profile store through the saver callback placed in the
 * profile, until locking or deleting lets go of it.
 */
#include "core/services/main_controller.h"

#include "core/objects/wallet.h"
#include "core/services/controller_registry.h"
#include "core/services/lifecycle_controller.h"
#include "core/services/uni_link_listener.h"
#include "core/services/ws_controller.h"
#include "core/storage/user_box.h"
#include "core/utils/constants.h"
#include "core/utils/log.h"
#include "core/utils/path_provider.h"
#include "core/utils/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>

namespace {

// What the lock file says about its holder.
const QByteArray kWindowHolder = QByteArrayLiteral("window");
// folderHolder compares the lock file with this word alone; any other content is read as the
// window.
const QByteArray kCommandLineHolder = QByteArrayLiteral("command-line");

QString lockFilePathIn(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(MainController::kLockFileName));
}

}  // namespace

MainController::MainController(QObject* parent) : QObject(parent) {
    // Registered without the permanent flag, so a release by its last user or a remove deletes it.
    // The controllers registered further down are permanent and withstand both.
    ControllerRegistry::instance().put(std::make_unique<LifeCycleController>());
}

MainController::~MainController() = default;

QCoro::Task<> MainController::initController(bool watchLinks) {
    // Kept for lockFileCreate, which picks the holder's word by it, so it has to be set before
    // that call.
    watchesLinks_ = watchLinks;
    PathProvider pathProvider;
    appDataPath = pathProvider.getAppDataPath();
    Log::d(tag_, QStringLiteral("initController() -> appDataPath: ") +
                     appDataPath.value_or(QStringLiteral("null")));
    // Before any store opens: a folder made by an older version may still
    // let other accounts in.
    if (appDataPath) {
        // A failure is only logged; whether the start goes on is decided by opening the profile
        // store.
        if (Status made = PrivateFiles::makeFolder(*appDataPath); !made) {
            Log::w(tag_, QStringLiteral("initController: ") + made.error());
        }
    }

    initBoxen();
    if (storeOpenFailed) {
        // Another instance holds the profile store: no settings, no lock file.
        co_return;
    }

    // A setting that was never stored counts as false.
    slowMachine = getSlowMachine().value_or(false);
    getExtendedAppMode();

    _initWsController();
    // Written only once this process has the profile store open. An instance that failed above has
    // already returned and leaves the holder's file as it is.
    lockFileCreate();
    if (watchLinks) {
        uniLinkListener =
            ControllerRegistry::instance().put(std::make_unique<UniLinkListener>(), true);
        uniLinkListener->initListener();
    }
    co_return;
}

// Opens only what is not open yet, so a second call keeps the existing stores. When the profile
// store fails, the settings store is not opened either and `appBox` stays as it was.
void MainController::initBoxen() {
    const QString folder = appDataPath.value_or(QString());
    if (!walletsBox) {
        const QString name = QLatin1String(kWalletsBoxName);
        Result<std::shared_ptr<RecordStore>> opened = RecordStore::open(name, folder);
        if (!opened) {
            storeOpenFailed = true;
            // Tells a store held by another instance from one that cannot be read;
            // storeFailureText chooses its message by this.
            storeInUse = profileStoreInUse(folder);
            storeFailurePath = RecordStore::pathOf(name, folder);
            storeFailureCause = opened.error();
            Log::w(tag_, QStringLiteral("Cannot open ") + name + QStringLiteral(" in ") +
                             appDataPath.value_or(QStringLiteral("null")) + QStringLiteral(": ") +
                             opened.error());
            return;
        }
        walletsBox = std::move(opened).value();
        Log::d(tag_, QStringLiteral("initBoxen(); walletsBox.isOpen: ") +
                         (walletsBox->isOpen() ? QStringLiteral("true") : QStringLiteral("false")) +
                         QStringLiteral("; walletsBox.path: ") + walletsBox->path());
    }
    if (!appBox) {
        appBoxStore_ = std::make_unique<AppBox>();
        appBoxStore_->initBox(folder);
        // Only points at what `appBoxStore_` owns. The settings methods test it for null and do
        // without the store when it is.
        appBox = appBoxStore_.get();
    }
}

bool MainController::profileStoreInUse(const QString& folder) {
    return RecordStore::isInUse(QLatin1String(kWalletsBoxName), folder);
}

// The store is asked first, because the lock file can survive a crash and so proves no holder by
// itself; it only tells which kind of holder there is. Trimming takes off the line break that
// lockFileCreate appends.
MainController::Holder MainController::folderHolder(const QString& folder) {
    if (!profileStoreInUse(folder)) {
        return Holder::none;
    }
    QFile lock(lockFilePathIn(folder));
    // An older version left the file empty, and a holder writes it a moment
    // after taking the store: both are taken for the window, which was the
    // only holder once.
    if (lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed() == kCommandLineHolder) {
        return Holder::commandLine;
    }
    return Holder::window;
}

QString MainController::storeInUseText() {
    return QStringLiteral(
        "Die App kann nicht erneut gestartet werden, solange eine Instanz der "
        "App geöffnet ist.");
}

// Meaningful only after initBoxen has failed, since that sets the flag and the path used here. The
// technical cause is not part of the text; it goes to the log.
QString MainController::storeFailureText() const {
    if (storeInUse) {
        return storeInUseText();
    }
    return QStringLiteral(
               "Die Datei mit den Benutzerprofilen ist beschädigt oder kann nicht "
               "gelesen werden:\n\n%1\n\nDie App hat nichts verändert oder gelöscht. "
               "Bitte sichere diese Datei, bevor Du etwas anderes versuchst.")
        .arg(QDir::toNativeSeparators(storeFailurePath));
}

QString MainController::lockFilePath() const {
    return lockFilePathIn(appDataPath.value_or(QString()));
}

void MainController::lockFileCreate() {
    if (!appDataPath) {
        return;
    }
    // Replaces a file left behind by a crash. A second start with a link
    // reads it to tell whether a window will take the link up.
    QFile lock(lockFilePath());
    if (!PrivateFiles::open(lock, QIODevice::WriteOnly | QIODevice::Truncate) ||
        lock.write((watchesLinks_ ? kWindowHolder : kCommandLineHolder) + '\n') < 0) {
        Log::w(tag_, QStringLiteral("lockFileCreate: ") + lock.errorString());
    }
}

// Does not look at who wrote the file, so only the instance that holds the profile store may call
// it. Otherwise folderHolder would find no file and take a command-line holder for the window.
void MainController::lockFileDelete() {
    if (!appDataPath) {
        return;
    }
    QFile::remove(lockFilePath());
}

// None means "no usable setting": no store, nothing stored, or a value that is not a bool. This
// keeps it apart from a stored false.
std::optional<bool> MainController::getSlowMachine() const {
    if (!appBox) {
        return std::nullopt;
    }
    const StoreValue value = appBox->getValue(AppBoxEnum::slowMachine, std::monostate{});
    if (const bool* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    return std::nullopt;
}

bool MainController::getExtendedAppMode() {
    // Reset first, so that a missing store or a value of another type leaves the mode off instead
    // of at its earlier setting.
    extendedAppMode = false;
    if (appBox) {
        const StoreValue value = appBox->getValue(AppBoxEnum::extendedAppMode, false);
        if (const bool* flag = std::get_if<bool>(&value)) {
            extendedAppMode = *flag;
        }
    }
    return extendedAppMode;
}

void MainController::setSlowMachine(bool value) {
    // Set before the write and kept if that fails: the choice then still holds for this run, and
    // the signal is sent either way.
    slowMachine = value;
    if (appBox) {
        if (Status written = appBox->setValue(AppBoxEnum::slowMachine, value); !written) {
            Log::w(tag_, QStringLiteral("setSlowMachine: ") + written.error());
        }
    }
    Q_EMIT settingsChanged();
}

void MainController::setExtendedAppMode(bool value) {
    // Changed before the signal goes out, so a listener that asks for currentWalletAppBarTitle
    // gets the answer for the new mode.
    extendedAppMode = value;
    if (appBox) {
        if (Status written = appBox->setValue(AppBoxEnum::extendedAppMode, value); !written) {
            Log::w(tag_, QStringLiteral("setExtendedAppMode: ") + written.error());
        }
    }
    Q_EMIT settingsChanged();
}

QString MainController::getAppRev() {
    const QString version = QCoreApplication::applicationVersion();
    // The compiled-in version stands in when the application object was given none, so the update
    // check still has a version to compare.
    return version.isEmpty() ? QStringLiteral(TRELVO_VERSION) : version;
}

void MainController::_initWsController() {
    wsController = ControllerRegistry::instance().put(std::make_unique<WsController>(), true);
}

// ---------------------------------------------------------------------------
// The current profile

bool MainController::onWalletDecrypted(std::shared_ptr<Wallet> newWallet) {
    // Rejected before anything is touched: the profile that was current stays current.
    if (!newWallet || !newWallet->walletAccount) {
        Log::e(tag_, QStringLiteral("onWalletDecrypted: no profile"));
        return false;
    }
    wallet = std::move(newWallet);
    // The profile is shared and may outlive this controller, so the callback holds a guarded
    // pointer. Once the controller is gone, saving reports false instead of reaching freed memory.
    wallet->saver = [controller = QPointer<MainController>(this)] {
        return controller != nullptr && controller->onWalletChanged(true);
    };
    // Dated before saving, so that the stored text carries the new time, by which walletsInBox
    // sorts.
    wallet->updateWalletDateU();
    // A failed save does not stop the steps below: the profile is usable for this run, and the
    // caller learns of the failure from the return value.
    const bool saved = _saveWalletInBox();
    if (appBox) {
        if (Status written =
                appBox->setValue(AppBoxEnum::lastWallet, wallet->walletAccount->walledId());
            !written) {
            Log::w(tag_, QStringLiteral("onWalletDecrypted: ") + written.error());
        }
    }
    // Its outcome is not part of the return value, which speaks only of the save; after a failure
    // `userBox` is empty.
    _initUserBox();
    if (wsController) {
        wsController->activate();
    }
    return saved;
}

bool MainController::onWalletChanged(bool updateNotification) {
    Q_UNUSED(updateNotification)
    if (!wallet) {
        Log::e(tag_, QStringLiteral("onWalletChanged: no current profile"));
        return false;
    }
    wallet->updateWalletDateU();
    return _saveWalletInBox();
}

bool MainController::_saveWalletInBox() {
    Log::d(tag_, QStringLiteral("_saveWalletInBox()"));
    if (!wallet || !wallet->walletAccount || !walletsBox) {
        Log::e(tag_, QStringLiteral("_saveWalletInBox: no profile or no profile store"));
        return false;
    }
    const QString yamlWallet = wallet->toYaml();
    const QString id = wallet->walletAccount->walledId();
    // The id is the record's key, so without one nothing is written.
    if (id.isEmpty()) {
        Log::e(tag_, QStringLiteral("_saveWalletInBox: the profile has no id (locked?)"));
        return false;
    }
    // Each step runs only if the one before succeeded, so `written` ends up with the first error.
    // A failed flush or compact also counts as not saved, although the put went through.
    Status written = walletsBox->put(id, yamlWallet);
    if (written) {
        written = walletsBox->flush();
    }
    if (written) {
        written = walletsBox->compact();
    }
    if (!written) {
        Log::e(tag_, QStringLiteral("_saveWalletInBox: ") + written.error());
        return false;
    }
    // The text carries the encrypted private keys; the log only names its size.
    Log::d(tag_,
           QStringLiteral("_saveWalletInBox; yamlWallet: <%1 characters>").arg(yamlWallet.size()));
    return true;
}

bool MainController::_initUserBox() {
    Log::d(tag_, QStringLiteral("_initMainBox()"));
    // Another profile's store must never stand in for this one's.
    userBox.reset();
    if (!wallet || !wallet->pwdBytes || !wallet->walletAccount) {
        return false;
    }
    Log::d(tag_,
           QStringLiteral("_initMainBox(); wallet != null && wallet!.pwdBytes != null => initBox"));
    const std::optional<PublicKeyX> publicKeyX = wallet->walletAccount->publicKeyX();
    const std::optional<SecretBytes> key = wallet->pwdForStringsHashed();
    if (!publicKeyX || !key) {
        Log::e(tag_, QStringLiteral("_initUserBox: the profile's keys are not open"));
        return false;
    }
    // Opened in a local first, so `userBox` never shows a store whose opening failed.
    auto box = std::make_shared<UserBox>();
    if (Status opened = box->initBox(*publicKeyX, *key, appDataPath.value_or(QString())); !opened) {
        Log::e(tag_, QStringLiteral("_initUserBox: ") + opened.error());
        return false;
    }
    userBox = std::move(box);
    return true;
}

// Builds new objects from the stored texts on each call, so changing one of them does not change
// the current profile. Records that are not text or do not parse are skipped.
std::vector<std::shared_ptr<Wallet>> MainController::walletsInBox() const {
    std::vector<std::shared_ptr<Wallet>> wallets;
    if (!walletsBox) {
        return wallets;
    }
    for (const StoreValue& value : walletsBox->values()) {
        const QString* text = std::get_if<QString>(&value);
        if (text == nullptr) {
            continue;
        }
        if (std::shared_ptr<Wallet> stored = Wallet::fromYaml(*text)) {
            wallets.push_back(std::move(stored));
        }
    }
    // Latest change first; a profile without a change time goes last.
    std::stable_sort(wallets.begin(), wallets.end(), [](const auto& a, const auto& b) {
        const auto& timeA = a->walletAccount->dateU;
        const auto& timeB = b->walletAccount->dateU;
        // Two profiles without a time compare as equal and, the sort being stable, keep the
        // store's order. Times 5, none and 9 come out as 9, 5, none.
        if (!timeB) {
            return timeA.has_value();
        }
        return timeA && *timeA > *timeB;
    });
    return wallets;
}

// Gives the text as last stored, not the state of the profile in memory. None covers a missing
// store, an unknown id and a record that is not text.
std::optional<QString> MainController::getYamlWallet(const QString& walletId) const {
    if (!walletsBox) {
        return std::nullopt;
    }
    const std::optional<StoreValue> value = walletsBox->get(walletId);
    if (!value) {
        return std::nullopt;
    }
    if (const QString* text = std::get_if<QString>(&*value)) {
        return *text;
    }
    return std::nullopt;
}

QCoro::Task<> MainController::lockWallet() {
    // Dropped before the coroutine can suspend, so nothing that runs while the connection closes
    // finds a current profile here.
    wallet.reset();
    if (wsController) {
        co_await wsController->closeWs();
    }
}

bool MainController::deleteWallet() {
    // The id has to be read before the reset, which may destroy the profile. The profile is let go
    // of even when the deletion fails or there is nothing to delete.
    QString id;
    if (wallet && wallet->walletAccount) {
        id = wallet->walletAccount->walledId();
    }
    wallet.reset();
    if (id.isEmpty() || !walletsBox) {
        return false;
    }
    // Chained as in _saveWalletInBox: the first error stops the rest and is the one logged.
    Status removed = walletsBox->remove(id);
    if (removed) {
        removed = walletsBox->flush();
    }
    if (removed) {
        removed = walletsBox->compact();
    }
    if (!removed) {
        Log::e(tag_, QStringLiteral("deleteWallet: ") + removed.error());
        return false;
    }
    return true;
}

QString MainController::walletFileName(const QDateTime& now) const {
    QString fileName = QStringLiteral("Trelvo-{n}-{d}.txt");
    const qsizetype date = fileName.indexOf(QStringLiteral("{d}"));
    // The date goes in before the name. The name's place comes first in the text, so a profile
    // name containing "{d}" would otherwise be found instead of the real placeholder. The 3 is the
    // placeholder's length, and a time of 14:07 ends up as "1407".
    fileName.replace(date, 3, now.toString(QStringLiteral("yy-MM-dd-HHmm")));
    if (wallet && wallet->walletAccount) {
        const qsizetype name = fileName.indexOf(QStringLiteral("{n}"));
        fileName.replace(name, 3, Constants::fileNameRegExp(wallet->walletAccount->name));
    }
    return fileName;
}

QString MainController::currentWalletAppBarTitle() const {
    // The profile is named in the title only in extended mode; an empty text means there is
    // nothing to add.
    if (!wallet || !wallet->walletAccount || !extendedAppMode) {
        return QString();
    }
    return QLatin1Char('(') + wallet->walletAccount->title() + QLatin1Char(')');
}
