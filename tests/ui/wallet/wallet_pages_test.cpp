// The profile screens in the window, driven through their real controls:
// making a profile, unlocking one, and carrying one to a fresh data folder by
// export and import.
#include "controllers/page_requests.h"
#include "controllers/wallet/create_wallet_controller.h"
#include "controllers/wallet/export_wallet.h"
#include "controllers/wallet/import_controller.h"
#include "core/storage/record_store.h"
#include "support/file_modes.h"
#include "support/gui/screenshot.h"
#include "support/profile_test_support.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page.h"
#include "ui/shell/page_factory.h"
#include "ui/wallet/decrypt_wallet_page.h"
#include "ui/wallet/import_wallet_page.h"
#include "ui/widgets/button_main.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace {

const QString kPassword = QStringLiteral("Richtig-2024");

// A screen nobody builds: the window shows its placeholder page, which is
// enough to lie under the screen a test looks at.
struct FillerRequest : PageRequest {
    [[nodiscard]] QString pageName() const override { return QStringLiteral("Filler"); }
};

// A screen below the ones under test.
class FillerPage : public Page {
public:
    FillerPage() { setUpFrame({.title = QStringLiteral("Filler")}, new QLabel); }
};

// What a pushed screen handed back, and how often its pusher resumed.
struct Pushed {
    // Stays 0 while the pushed screen is open. Only once it is 1 does an empty result mean that
    // the screen handed back nothing.
    int completions = 0;
    std::any result;

    // The pointer form of any_cast gives null instead of throwing, so an empty result and one of
    // another type both come out as no wallet.
    [[nodiscard]] std::shared_ptr<Wallet> wallet() const {
        const auto* wallet = std::any_cast<std::shared_ptr<Wallet>>(&result);
        return wallet != nullptr ? *wallet : nullptr;
    }
};

// The coroutine outlives the call that starts it, so it takes its arguments by value and shares
// the record with the test. It runs at once up to the co_await, which is why the new screen is
// already on top when push() returns.
QCoro::Task<> pushInto(Navigator* nav, std::shared_ptr<PageRequest> request,
                       std::shared_ptr<Pushed> out) {
    // The result is stored before the count goes up. A test that waits for completions == 1 can
    // therefore read the result right away.
    out->result = co_await nav->push(std::move(request));
    ++out->completions;
}

// The outer optional is empty while the export still runs. The bool inside is its outcome, and a
// cancelled picker counts as true, not as a failure.
QCoro::Task<> exportInto(std::shared_ptr<std::optional<bool>> out) {
    *out = co_await ExportWallet::download(ControllerRegistry::instance().context());
}

// Gives an empty string for a missing wallet or account, so a comparison with a real id fails
// instead of crashing.
QString idOf(const std::shared_ptr<Wallet>& wallet) {
    return wallet && wallet->walletAccount ? wallet->walletAccount->walledId() : QString();
}

// Each test gets a data folder with its controller and a real window. push() opens a screen and
// records its result, control() and type() work its fields, and waitForDialog() and answerPicker()
// deal with the dialogs over it. stop() followed by start() acts as another installation within
// one test.
class WalletPagesTest : public ::testing::Test {
protected:
    // The theme belongs to the application, not to a window, so applying it once for the whole
    // suite is enough.
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    // The program on a fresh data folder, its window showing an opener screen.
    void start() {
        // The data folder and its controller come first, because the window and its pages work on
        // them.
        home_.emplace();
        nav_ = std::make_unique<Navigator>();
        // Makes this window the one that dialogs opened outside a page go to, such as those of the
        // export, so that openDialog() finds them.
        Interaction::setCurrent(nav_.get());
        nav_->resize(1000, 760);
        nav_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav_.get()));
        PageFactory::instance().add<FillerRequest>(
            [](const auto&) -> Page* { return new FillerPage; });
        nav_->setRoot(PageFactory::instance().build(std::make_shared<FillerRequest>()));
    }
    void stop() {
        // The window goes first: its pages use the controller that home_ holds. Pointers to pages,
        // controls or the controller are dead after this call.
        nav_.reset();
        home_.reset();
    }

    [[nodiscard]] MainController* main() const { return home_->controller; }
    [[nodiscard]] QString topName() const {
        return nav_->top() != nullptr ? nav_->top()->objectName() : QString();
    }

    // The returned record is shared with the running coroutine, so it stays usable after the
    // screen has closed.
    std::shared_ptr<Pushed> push(std::shared_ptr<PageRequest> request) {
        auto out = std::make_shared<Pushed>();
        pushInto(nav_.get(), std::move(request), out);
        return out;
    }

    template <typename T>
    T* control(const QString& name) const {
        // Searches the top screen only. A missing control is recorded without ending the test, so
        // callers that go on to use the pointer check it themselves.
        T* found = nav_->top() != nullptr ? nav_->top()->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Replaces the field's text by typing, as the user does.
    static void type(TextFieldWidget* field, const QString& text) {
        QLineEdit* edit = field->lineEdit();
        // With everything selected, the first key typed replaces the old text. An empty text has
        // no key to type, so Backspace removes the selection instead.
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(edit, text);
        }
    }

    template <typename T>
    T* waitForDialog() const {
        // Keeps asking until the open dialog is of type T. A dialog of another type does not end
        // the wait, and null comes back after Qt's default timeout.
        T* dialog = nullptr;
        (void)QTest::qWaitFor([&] {
            dialog = qobject_cast<T*>(nav_->openDialog());
            return dialog != nullptr;
        });
        return dialog;
    }

    // Answers the open file picker with `path`, or cancels it.
    void answerPicker(const std::optional<QString>& path) const {
        auto* picker = waitForDialog<QFileDialog>();
        ASSERT_NE(picker, nullptr);
        if (path) {
            picker->selectFile(*path);
            // Through the base: the picker's own check of the choice runs as
            // when the user presses its button.
            static_cast<QDialog*>(picker)->accept();
        } else {
            picker->reject();
        }
        // Waits for this picker to go, not for there to be no dialog at all: after a failed save
        // an error box may already have taken its place.
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav_->openDialog() != picker; }));
    }

    void shoot(const QString& name) const {
        QTest::qWait(30);
        EXPECT_FALSE(saveScreenshot(nav_.get(), name).isEmpty()) << name.toStdString();
    }

    // Optional so that a test can drop and rebuild it. Declared before nav_, it is also destroyed
    // after it, which matches the order in stop().
    std::optional<ProfileHome> home_;
    std::unique_ptr<Navigator> nav_;
};

TEST_F(WalletPagesTest, CreationFollowsTheRulesAndEndsOnANewHomeScreen) {
    auto opened = push(std::make_shared<CreateWalletPageRequest>());
    ASSERT_EQ(topName(), QStringLiteral("CreateWalletPage"));
    auto* name = control<TextFieldWidget>(QStringLiteral("nameField"));
    auto* password = control<TextFieldWidget>(QStringLiteral("passwordField"));
    auto* repeat = control<TextFieldWidget>(QStringLiteral("repeatField"));
    auto* finish = control<ButtonMain>(QStringLiteral("finishButton"));
    ASSERT_TRUE(name && password && repeat && finish);
    EXPECT_FALSE(finish->isEnabled());
    EXPECT_TRUE(password->isTextHidden());
    shoot(QStringLiteral("wallet_create_empty"));

    struct Case {
        QString name, password, repeat;
        bool enabled;
    };
    // The rows build on each other. The third follows an enabled state and differs in the last
    // character of the repeat, so the button has to be disabled again and not merely stay so. The
    // first fails on its one-character name alone.
    const Case cases[] = {
        {QStringLiteral("A"), kPassword, kPassword, false},
        {QStringLiteral("AB"), kPassword, kPassword, true},
        {QStringLiteral("AB"), kPassword, QStringLiteral("Richtig-2025"), false},
        {QStringLiteral("Anna Beispiel"), kPassword, kPassword, true},
    };
    for (const Case& c : cases) {
        type(name, c.name);
        type(password, c.password);
        type(repeat, c.repeat);
        EXPECT_EQ(finish->isEnabled(), c.enabled) << c.name.toStdString();
        if (!c.enabled) {
            // Enter in the last field does nothing while the button is held back.
            QTest::keyClick(repeat->lineEdit(), Qt::Key_Return);
            EXPECT_EQ(main()->wallet, nullptr);
            EXPECT_EQ(topName(), QStringLiteral("CreateWalletPage"));
        }
    }
    shoot(QStringLiteral("wallet_create_filled"));

    // Two characters of name and a password make a profile, at once.
    type(name, QStringLiteral("AB"));
    ASSERT_TRUE(finish->isEnabled());
    QTest::mouseClick(finish, Qt::LeftButton);
    // With a password there is no question to answer, so the profile exists as soon as the click
    // returns and is read without waiting.
    EXPECT_EQ(nav_->openDialog(), nullptr);

    const std::shared_ptr<Wallet> made = main()->wallet;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->walletAccount->name, QStringLiteral("AB"));
    EXPECT_TRUE(made->walletAccount->keyPairX.isHeld());
    EXPECT_TRUE(made->walletAccount->keyPairEd.isHeld());
    // Goes back to the stored text instead of trusting the object in memory: what was written has
    // to parse and to open with the password typed above.
    const std::optional<QString> stored = main()->getYamlWallet(idOf(made));
    ASSERT_TRUE(stored.has_value());
    const std::shared_ptr<Wallet> reread = Wallet::fromYaml(*stored);
    ASSERT_NE(reread, nullptr);
    EXPECT_TRUE(reread->decryptAccounts(pwdBytesFromText(kPassword)));

    auto* understood = control<ButtonMain>(QStringLiteral("understoodButton"));
    ASSERT_NE(understood, nullptr);
    // The creation page stays the same object and swaps its controls. That is why finish and
    // repeat can still be used after the profile is made.
    EXPECT_TRUE(understood->isVisible());
    EXPECT_FALSE(finish->isVisible());
    EXPECT_TRUE(control<QLabel>(QStringLiteral("createdText"))
                    ->text()
                    .startsWith(QStringLiteral("Dein Passwort wurde erfolgreich gespeichert")));
    // A late Enter in the hidden field makes no second profile.
    QTest::keyClick(repeat->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(main()->walletsInBox().size(), 1U);
    EXPECT_EQ(main()->wallet, made);

    // "Verstanden" pressed twice replaces the screens once.
    QSignalSpy topChanges(nav_.get(), &Navigator::topChanged);
    understood->click();
    // No event loop runs between the two clicks, so the second one still reaches the button of the
    // page that the first has just closed.
    understood->click();
    EXPECT_EQ(topChanges.count(), 1);
    EXPECT_EQ(topName(), QStringLiteral("IndexPage"));
    // The whole stack is replaced, the opener at its bottom included, and not just the creation
    // page.
    EXPECT_EQ(nav_->depth(), 1);
    // The home screen that opened the creation hears that it closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened->completions == 1; }));
    // The opener is told of the closing but is handed no profile. The new one is found as the
    // controller's current wallet.
    EXPECT_FALSE(opened->result.has_value());
    EXPECT_EQ(main()->wallet, made);
}

// An empty password is allowed, but only after the user confirmed it, and
// the finished screen does not speak of a saved password.
TEST_F(WalletPagesTest, AnEmptyPasswordIsAskedForOnce) {
    (void)push(std::make_shared<CreateWalletPageRequest>());
    ASSERT_EQ(topName(), QStringLiteral("CreateWalletPage"));
    auto* finish = control<ButtonMain>(QStringLiteral("finishButton"));
    ASSERT_NE(finish, nullptr);
    type(control<TextFieldWidget>(QStringLiteral("nameField")), QStringLiteral("AB"));
    // Neither password field has been touched. Two equal, empty entries satisfy the button, and
    // the question comes only with the click.
    ASSERT_TRUE(finish->isEnabled());

    // Finds the button by its visible text. The ASSERT macros leave only this lambda, so the
    // checks after each call have to show on their own whether the answer took effect.
    const auto answer = [&](const QString& choice) {
        auto* question = waitForDialog<QMessageBox>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text(),
                  QStringLiteral("Ohne Passwort kann jeder, der diesen Rechner benutzt, mit "
                                 "Deinem Profil abstimmen. Trotzdem ohne Passwort fortfahren?"));
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* each : question->buttons()) {
            if (each->text() == choice) {
                chosen = each;
            }
        }
        ASSERT_NE(chosen, nullptr) << choice.toStdString();
        chosen->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return nav_->openDialog() == nullptr; }));
    };

    // Declined: nothing is made, and the fields wait for a password.
    QTest::mouseClick(finish, Qt::LeftButton);
    answer(QStringLiteral("Passwort festlegen"));
    // The page resumes from the question through the event loop, so the button may become usable
    // again a little after the dialog has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finish->isEnabled(); }));
    EXPECT_TRUE(finish->isVisible());
    EXPECT_EQ(main()->wallet, nullptr);
    EXPECT_TRUE(main()->walletsInBox().empty());

    // Confirmed: the profile is made, once, and opens without a password.
    QTest::keyClick(control<TextFieldWidget>(QStringLiteral("repeatField"))->lineEdit(),
                    Qt::Key_Return);
    answer(QStringLiteral("Ohne Passwort fortfahren"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main()->wallet != nullptr; }));
    EXPECT_EQ(main()->walletsInBox().size(), 1U);
    const std::shared_ptr<Wallet> reread =
        Wallet::fromYaml(main()->getYamlWallet(idOf(main()->wallet)).value_or(QString()));
    ASSERT_NE(reread, nullptr);
    // The profile without a password is decrypted with the bytes of an empty text, through the
    // same call as any other.
    EXPECT_TRUE(reread->decryptAccounts(pwdBytesFromText(QString())));
    auto* text = control<QLabel>(QStringLiteral("createdText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(text->text().startsWith(
        QStringLiteral("Dein Benutzerprofil wurde ohne Passwort eingerichtet.")));
    EXPECT_FALSE(text->text().contains(QStringLiteral("gespeichert")));
    shoot(QStringLiteral("wallet_created_without_password"));
}

// A creation that cannot store the profile or open its own store says so and
// leaves no profile behind that a restart would find without its data.
TEST_F(WalletPagesTest, FailedCreationShowsTheErrorAndLeavesNoProfile) {
    // breakStorage gets the controller and the data folder. It runs after the program has started
    // and before the creation screen opens.
    struct Case {
        const char* name;
        std::function<void(MainController*, const QString&)> breakStorage;
    };
    const Case cases[] = {
        {"the profile store is not open",
         [](MainController* main, const QString&) { main->walletsBox.reset(); }},
        {"the profile's own store cannot be made",
         [](MainController* main, const QString& dataDir) {
             // An ordinary file stands where a folder would be needed, so nothing can be created
             // beneath "blocker/profiles". Unlike removed permissions, this also works when the
             // tests run with administrator rights.
             QFile blocker(QDir(dataDir).filePath(QStringLiteral("blocker")));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             main->appDataPath = blocker.fileName() + QStringLiteral("/profiles");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages the controller's storage, so it gets a fresh one. This includes the
        // first, which replaces the one made by SetUp.
        stop();
        start();
        // Taken before the damage, because the first case resets the controller's own pointer. The
        // share keeps the store open for the final check that it has no entries.
        const std::shared_ptr<RecordStore> store = main()->walletsBox;
        c.breakStorage(main(), home_->dataDir.path());
        (void)push(std::make_shared<CreateWalletPageRequest>());
        ASSERT_EQ(topName(), QStringLiteral("CreateWalletPage"));
        type(control<TextFieldWidget>(QStringLiteral("nameField")), QStringLiteral("Anna"));
        type(control<TextFieldWidget>(QStringLiteral("passwordField")), kPassword);
        type(control<TextFieldWidget>(QStringLiteral("repeatField")), kPassword);
        QTest::mouseClick(control<ButtonMain>(QStringLiteral("finishButton")), Qt::LeftButton);

        auto* error = control<QLabel>(QStringLiteral("fatalError"));
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->isVisible());
        EXPECT_TRUE(error->text().startsWith(QStringLiteral("Fatal Error:")));
        // The page must not move on to its finished state, whose button would lead to a home
        // screen without a profile.
        EXPECT_FALSE(control<ButtonMain>(QStringLiteral("understoodButton"))->isVisible());
        EXPECT_EQ(main()->wallet, nullptr);
        EXPECT_TRUE(store->keys().isEmpty());
    }
}

TEST_F(WalletPagesTest, UnlockScreenRetriesWrongPasswordsAndClosesOnce) {
    const std::shared_ptr<Wallet> original = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
    // A trip through the stored text gives a second wallet that is still locked, with no password
    // bytes, although the original is unlocked.
    const std::shared_ptr<Wallet> locked = Wallet::fromYaml(original->toYaml());
    ASSERT_NE(locked, nullptr);
    // An extra screen below the unlock screen makes a double close visible: one pop leaves a depth
    // of 2, two would leave 1.
    push(std::make_shared<FillerRequest>());
    auto opened = push(std::make_shared<DecryptWalletPageRequest>(locked));
    ASSERT_EQ(topName(), QStringLiteral("DecryptWalletPage"));
    auto* password = control<TextFieldWidget>(QStringLiteral("passwordField"));
    auto* submit = control<ButtonSubmit>(QStringLiteral("submitButton"));
    ASSERT_TRUE(password && submit);
    EXPECT_TRUE(submit->isEnabled());

    // Twice wrong, by the button and by Enter: the screen stays for another try.
    type(password, QStringLiteral("falsch"));
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_EQ(password->errorText(), QStringLiteral("Passwort falsch"));
    EXPECT_TRUE(submit->isEnabled());
    shoot(QStringLiteral("wallet_unlock_wrong_password"));
    type(password, QStringLiteral("auch falsch"));
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(password->errorText(), QStringLiteral("Passwort falsch"));
    // Gives a wrongly closed screen the time to resume its opener, without which the count of 0
    // would prove little.
    QTest::qWait(20);
    EXPECT_EQ(opened->completions, 0);
    EXPECT_EQ(topName(), QStringLiteral("DecryptWalletPage"));

    // The right one, then a second click and Enter as the screen goes away.
    type(password, kPassword);
    submit->click();
    submit->click();
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened->completions == 1; }));
    // The very object that was passed in comes back, unlocked in place, and not a copy of it.
    EXPECT_EQ(opened->wallet(), locked);
    EXPECT_TRUE(locked->pwdBytes.has_value());
    EXPECT_EQ(nav_->depth(), 2);
    EXPECT_EQ(topName(), QStringLiteral("Filler"));
    // Unlocking alone makes nothing current: that is the opener's business.
    EXPECT_EQ(main()->wallet, nullptr);
}

// Going back completes the pusher just as success does. The empty result is what tells the two
// apart, and the wallet stays locked.
TEST_F(WalletPagesTest, LeavingTheUnlockScreenHandsBackNothing) {
    const std::shared_ptr<Wallet> locked =
        Wallet::fromYaml(newUnlockedWallet(QStringLiteral("Anna"), kPassword)->toYaml());
    auto opened = push(std::make_shared<DecryptWalletPageRequest>(locked));
    ASSERT_NE(nav_->top()->appBar(), nullptr);
    QToolButton* back = nav_->top()->appBar()->backButton();
    ASSERT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened->completions == 1; }));
    EXPECT_FALSE(opened->result.has_value());
    EXPECT_FALSE(locked->pwdBytes.has_value());
    EXPECT_EQ(topName(), QStringLiteral("Filler"));
}

// The title falls back in steps: the name, then the user id when the name is empty, then nothing
// between the brackets. Each step removes one value from the same wallet.
TEST_F(WalletPagesTest, UnlockTitleNamesTheProfile) {
    auto wallet = std::make_shared<Wallet>();
    wallet->walletAccount = std::make_shared<Account>(Mode::wallet);
    wallet->walletAccount->name = QStringLiteral("Vorstand");
    wallet->walletAccount->userId = QStringLiteral("id-4711");
    EXPECT_EQ(DecryptWalletPage::titleFor(wallet), QStringLiteral("Passwort eingeben (Vorstand)"));
    wallet->walletAccount->name.clear();
    EXPECT_EQ(DecryptWalletPage::titleFor(wallet), QStringLiteral("Passwort eingeben (id-4711)"));
    wallet->walletAccount->userId.reset();
    EXPECT_EQ(DecryptWalletPage::titleFor(wallet), QStringLiteral("Passwort eingeben ()"));
}

TEST_F(WalletPagesTest, ExportThenImportOnAFreshDataFolderGivesTheSameProfile) {
    // Lies outside the data folder, so the exported file survives the stop() and start() that
    // stand for moving to another installation.
    QTemporaryDir outDir;
    const std::shared_ptr<Wallet> wallet =
        newUnlockedWallet(QStringLiteral("Vorstand 2024"), kPassword);
    // Puts the profile into the store, from which its text is read next and compared with the
    // exported file.
    ASSERT_TRUE(main()->onWalletDecrypted(wallet));
    const QString id = idOf(wallet);
    const QByteArray storedText = main()->getYamlWallet(id).value_or(QString()).toUtf8();
    ASSERT_FALSE(storedText.isEmpty());

    // Cancelled: nothing written, nothing said.
    auto cancelled = std::make_shared<std::optional<bool>>();
    exportInto(cancelled);
    answerPicker(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled->has_value(); }));
    // The first star reads the shared optional, the second the bool in it. Cancelling is reported
    // as true.
    EXPECT_TRUE(**cancelled);
    EXPECT_FALSE(nav_->messageBarVisible());
    EXPECT_TRUE(QDir(outDir.path()).isEmpty());

    // A folder that is not there: a clear error, and the profile stays stored.
    auto failed = std::make_shared<std::optional<bool>>();
    exportInto(failed);
    answerPicker(outDir.filePath(QStringLiteral("fehlt/profil.txt")));
    auto* alert = waitForDialog<QMessageBox>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("Die Datei konnte nicht gespeichert")))
        << alert->text().toStdString();
    alert->buttons().constFirst()->click();
    // The export ends only after the error box has been answered, so its outcome is awaited after
    // the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed->has_value(); }));
    EXPECT_FALSE(**failed);
    EXPECT_FALSE(nav_->messageBarVisible());
    EXPECT_EQ(main()->getYamlWallet(id).value_or(QString()).toUtf8(), storedText);

    // Saved: the stored text byte for byte, under the name the dialog
    // offered, readable by its owner alone.
#if defined(Q_OS_UNIX)
    const UsualUmask umask;
#endif
    auto saved = std::make_shared<std::optional<bool>>();
    exportInto(saved);
    // The picker is inspected while still open. answerPicker() further down finds the same dialog
    // and closes it.
    auto* picker = waitForDialog<QFileDialog>();
    ASSERT_NE(picker, nullptr);
    ASSERT_FALSE(picker->selectedFiles().isEmpty());
    // The profile's name enters the offered file name with its space turned into a hyphen:
    // "Vorstand 2024" becomes "Vorstand-2024".
    const QString offered = QFileInfo(picker->selectedFiles().constFirst()).fileName();
    EXPECT_TRUE(offered.startsWith(QStringLiteral("Trelvo-Vorstand-2024-")))
        << offered.toStdString();
    EXPECT_TRUE(offered.endsWith(QStringLiteral(".txt"))) << offered.toStdString();
    const QString file = outDir.filePath(offered);
    answerPicker(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved->has_value(); }));
    EXPECT_TRUE(**saved);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), storedText);
#if defined(Q_OS_UNIX)
    EXPECT_EQ(fileMode(file), 0600);
#endif
    EXPECT_TRUE(nav_->messageBarVisible());
    EXPECT_TRUE(
        nav_->messageBarText().startsWith(QStringLiteral("Die Datei wurde gespeichert in: ")));
    EXPECT_TRUE(nav_->messageBarText().endsWith(offered));

    // Another installation: a new data folder without profiles.
    stop();
    // From here on main() is a new controller on an empty folder. Only the exported file, its id
    // and the password are carried over.
    start();
    ASSERT_TRUE(main()->walletsInBox().empty());
    auto opened = push(std::make_shared<ImportWalletPageRequest>());
    ASSERT_EQ(topName(), QStringLiteral("ImportWalletPage"));
    auto* choose = control<ButtonMain>(QStringLiteral("chooseFileButton"));
    auto* error = control<QLabel>(QStringLiteral("importError"));
    ASSERT_TRUE(choose && error);
    // Becomes null by itself when the controller is destroyed, which happens at the latest when
    // the import has succeeded and its screen is gone.
    const QPointer<ImportController> import =
        static_cast<ImportWalletPage*>(nav_->top())->controller();
    ASSERT_FALSE(import.isNull());
    // The picker closes before the chosen file has been dealt with. The next step must wait until
    // running is false, or it would look at an attempt still under way.
    const auto attemptEnded = [&] { return QTest::qWaitFor([&] { return !import->running; }); };
    EXPECT_FALSE(error->isVisible());
    shoot(QStringLiteral("wallet_import"));

    // Cancelled picker: the screen as it was.
    QTest::mouseClick(choose, Qt::LeftButton);
    answerPicker(std::nullopt);
    ASSERT_TRUE(attemptEnded());
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(topName(), QStringLiteral("ImportWalletPage"));

    // Files that hold no profile.
    struct Case {
        const char* fileName;
        QByteArray content;
        // Says whether the error label is expected after this file.
        bool message;  // "Wrong wallet file"; undecodable bytes count as no file read
    };
    // An empty file, YAML with an unclosed bracket, valid YAML that is no profile, and bytes that
    // are not text. The literal's length comes from its size, so the zero byte in the last one
    // does not cut it short.
    const Case cases[] = {
        {"leer.txt", QByteArray(), true},
        {"kaputt.txt", QByteArrayLiteral("WALLET: [nicht geschlossen\n  - :"), true},
        {"fremd.txt", QByteArrayLiteral("name: Anna\nort: Bonn\n"), true},
        {"binaer.txt", QByteArrayLiteral("\xff\xfe\x00W\xc3"), false},
    };
    bool shotError = false;
    for (const Case& c : cases) {
        const QString path = outDir.filePath(QString::fromLatin1(c.fileName));
        QFile bad(path);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(c.content);
        // Closing writes the buffered content out before the import reads the file.
        bad.close();
        QTest::mouseClick(choose, Qt::LeftButton);
        answerPicker(path);
        ASSERT_TRUE(attemptEnded()) << c.fileName;
        // The last file also shows that a new attempt clears the old message: the label was
        // visible after the one before and has to be hidden now.
        EXPECT_EQ(error->isVisible(), c.message) << c.fileName;
        if (c.message) {
            EXPECT_EQ(error->text(), QStringLiteral("Wrong wallet file")) << c.fileName;
            if (!shotError) {
                shoot(QStringLiteral("wallet_import_error"));
                shotError = true;
            }
        }
        EXPECT_EQ(topName(), QStringLiteral("ImportWalletPage")) << c.fileName;
    }

    // The exported file; leaving the unlock screen keeps the import screen open.
    QTest::mouseClick(choose, Qt::LeftButton);
    answerPicker(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topName() == QStringLiteral("DecryptWalletPage"); }));
    EXPECT_FALSE(error->isVisible());
    nav_->top()->appBar()->backButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return topName() == QStringLiteral("ImportWalletPage"); }));
    // The attempt is still running while the unlock screen is open. It ends only after that screen
    // has been left, and the same import screen can then start another.
    ASSERT_TRUE(attemptEnded());
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(opened->completions, 0);
    EXPECT_EQ(main()->wallet, nullptr);

    QTest::mouseClick(choose, Qt::LeftButton);
    answerPicker(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return topName() == QStringLiteral("DecryptWalletPage"); }));
    auto* password = control<TextFieldWidget>(QStringLiteral("passwordField"));
    ASSERT_NE(password, nullptr);
    type(password, kPassword);
    QTest::keyClick(password->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened->completions == 1; }));
    // Unlike creation, the import hands the profile to its opener. It is also stored and made
    // current, as the next checks show.
    EXPECT_EQ(idOf(opened->wallet()), id);
    EXPECT_EQ(opened->wallet()->walletAccount->name, QStringLiteral("Vorstand 2024"));
    EXPECT_EQ(idOf(main()->wallet), id);
    EXPECT_TRUE(main()->getYamlWallet(id).has_value());
    EXPECT_EQ(main()->walletsInBox().size(), 1U);
    // Both the unlock screen and the import screen have closed, and the opener is the only one
    // left.
    EXPECT_EQ(nav_->depth(), 1);
}

}  // namespace
