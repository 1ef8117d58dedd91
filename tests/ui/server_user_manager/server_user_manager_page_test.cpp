// The registration screen in the window, against the demo server: its cards
// for servers with and without a verification service, the rule for "weiter",
// a refused and an accepted manual registration, and the way into the
// automatic verification.

#include "ui/server_user_manager/server_user_manager_page.h"

#include "controllers/server_user_manager/identity_registration.h"
#include "support/gui/verification_screens_fixture.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/loader_box.h"
#include "ui/widgets/text_field_widget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// The tests use the screen as a user would: they type an id and a code, submit, and wait for a
// card, the error bar or a dialog to appear. Cards are found by object name and texts by their
// exact wording, and both count only while visible. Codes that the server accepts come from a
// login played at the demo server's verification service beforehand. Two tests also delete the
// profile's data directory between opening the screen and submitting, so that the server takes the
// keys but saving fails.
bool hasLabel(const QWidget* root, const QString& text) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisible()) {
            return true;
        }
    }
    return false;
}

// page() is looked up on each call and is null as soon as another screen is on top. cardShown()
// uses it unchecked, so it may be called only while the registration screen is open.
class RegistrationScreen : public VerificationScreensTest {
protected:
    [[nodiscard]] ServerUserManagerPage* page() const {
        return qobject_cast<ServerUserManagerPage*>(nav.top());
    }

    void openFor(const std::shared_ptr<ApiServer>& server) {
        open<ServerUserManagerPageRequest>(server);
        ASSERT_TRUE(waitFor([this] { return page() != nullptr && page()->isVisible(); }));
        // The start after the first frame empties the fields; typing comes after.
        QTest::qWait(50);
    }

    // False both for a card that does not exist and for one that is hidden, itself or through a
    // parent.
    [[nodiscard]] bool cardShown(const char* name) const {
        QWidget* card = page()->findChild<QWidget*>(QLatin1String(name));
        return card != nullptr && card->isVisible();
    }

    // Types into a field as the user does, replacing what it holds.
    static void type(TextFieldWidget* field, const QString& text) {
        // Key events are used rather than setText(), so that the field reacts as it does to a
        // user. With an empty text the field ends up empty: Delete removes the selection and no
        // further key follows.
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(field->lineEdit(), text);
    }
};

TEST_F(RegistrationScreen, AServerWithVerificationShowsAllThreeWaysAndTheEightCharacterRule) {
    const std::shared_ptr<ApiServer> alpha = server(QStringLiteral("alpha"));
    openFor(alpha);
    const QString host = alpha->host();
    EXPECT_TRUE(hasLabel(page()->appBar(), host));
    EXPECT_TRUE(cardShown("verificationCard"));
    EXPECT_TRUE(cardShown("manualCard"));
    EXPECT_TRUE(cardShown("skipCard"));
    EXPECT_FALSE(cardShown("identityCreated"));
    EXPECT_EQ(page()->findChild<QLabel*>(QStringLiteral("verificationHost"))->text(), host);
    // Compared as a whole, including the blank line and the quotation marks. The address is
    // written out, so this relies on the demo server running at 127.0.0.1.
    EXPECT_EQ(
        page()->findChild<QLabel*>(QStringLiteral("verificationText"))->text(),
        QStringLiteral("In Deinem aktuellen Benutzerprofil ist keine Teilnehmerkennung für den "
                       "Server 127.0.0.1 vorhanden. Um eine solche zu erstellen, mußt Du zunächst "
                       "die Identitätsprüfung durchlaufen, die der Server bereitstellt. Solltest "
                       "Du bereits auf einem anderen Gerät eine Teilnehmerkennung für diesen "
                       "Server erstellt haben, empfiehlt es sich, diesen Vorgang abzubrechen und "
                       "das Benutzerprofil von dem anderen Gerät auf dieses zu übertragen.\n\n"
                       "Der Server \"127.0.0.1\" stellt einen automatisierten "
                       "Verifizierungsprozess bereit."));
    ASSERT_NE(button(QStringLiteral("Identitätsprüfung starten")), nullptr);
    ASSERT_NE(button(QStringLiteral("Ohne Identitätsprüfung fortfahren")), nullptr);
    EXPECT_TRUE(hasLabel(page()->participantIdField(), QStringLiteral("Teilnehmerkennung")));
    EXPECT_TRUE(hasLabel(page()->verificationCodeField(), QStringLiteral("Verifizierungscode")));
    EXPECT_TRUE(hasLabel(page(), QStringLiteral("Wenn Du bereits verifiziert wurdest, kannst Du "
                                                "hier die Daten eintragen:")));
    saveScreenshot(&nav, QStringLiteral("registration"));

    struct Case {
        const char* id;
        const char* code;
        bool enabled;
    };
    // Both fields need at least eight characters. "1234567" has seven and keeps the button off in
    // either field, "12345678" in both turns it on, and longer values such as "anna-2026" with
    // nine are fine. The screen stays open between the cases, so the last one also shows that the
    // button goes off again after it was on.
    for (const Case& c :
         {Case{"", "", false}, Case{"1234567", "12345678", false},
          Case{"12345678", "1234567", false}, Case{"12345678", "12345678", true},
          Case{"anna-2026", "ein langer Code", true}, Case{"anna-2026", "1234567", false}}) {
        SCOPED_TRACE(std::string(c.id) + " / " + c.code);
        type(page()->participantIdField(), QLatin1String(c.id));
        type(page()->verificationCodeField(), QLatin1String(c.code));
        EXPECT_EQ(page()->submitButton()->isEnabled(), c.enabled);
        // The fields are in the clear.
        EXPECT_EQ(page()->verificationCodeField()->lineEdit()->echoMode(), QLineEdit::Normal);
    }

    // Skipping closes the screen; the opener decides what follows.
    QTest::mouseClick(button(QStringLiteral("Ohne Identitätsprüfung fortfahren")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return nav.depth() == 1; }));
}

TEST_F(RegistrationScreen, AServerWithoutVerificationOffersNoVerificationCard) {
    // This server differs from alpha in having no verification service; the manual way and
    // skipping have to remain.
    openFor(server(QStringLiteral("beta")));
    EXPECT_FALSE(cardShown("verificationCard"));
    EXPECT_TRUE(cardShown("manualCard"));
    EXPECT_TRUE(cardShown("skipCard"));
    EXPECT_FALSE(cardShown("identityCreated"));
    EXPECT_EQ(button(QStringLiteral("Identitätsprüfung starten")), nullptr);
}

TEST_F(RegistrationScreen, ARefusedCodeShowsTheErrorAndKeepsTheProfileAsItWas) {
    const std::shared_ptr<ApiServer> alpha = server(QStringLiteral("alpha"));
    // The id of an earlier registration, stored.
    wallet->walletAccount->userId = QStringLiteral("anna-alt");
    // The old id has to be in the store as well as in memory, because the end of the test compares
    // both with it.
    ASSERT_TRUE(home.controller->onWalletChanged());
    openFor(alpha);
    type(page()->participantIdField(), QStringLiteral("anna-2026"));
    // Eight characters, so the length rule lets it pass and the refusal has to come from the
    // server.
    type(page()->verificationCodeField(), QStringLiteral("00000000"));
    QTest::mouseClick(page()->submitButton(), Qt::LeftButton);
    // Checked without a wait: the click itself must set the busy state, before any answer can
    // arrive.
    EXPECT_TRUE(page()->loaderBox()->isBusy());
    ASSERT_TRUE(waitFor([this] { return page()->errorBar()->isVisible(); }));
    EXPECT_FALSE(page()->loaderBox()->isBusy());
    EXPECT_TRUE(page()->errorBar()->message().startsWith(QStringLiteral("[ERROR]: ")));
    saveScreenshot(&nav, QStringLiteral("registration_refused"));
    // The fields keep what was typed; the profile's own account does not.
    EXPECT_EQ(page()->participantIdField()->text(), QStringLiteral("anna-2026"));
    EXPECT_EQ(page()->verificationCodeField()->text(), QStringLiteral("00000000"));
    // A typed id left in the account would go unnoticed until some later save wrote it over the
    // good one. That is why the account is checked here and then saved once more below.
    EXPECT_EQ(wallet->walletAccount->userId, QStringLiteral("anna-alt"));
    EXPECT_FALSE(wallet->walletAccount->credential);
    EXPECT_FALSE(page()->controller()->registered);
    // The next save keeps it.
    ASSERT_TRUE(home.controller->onWalletChanged());
    EXPECT_EQ(storedWallet()->walletAccount->userId, QStringLiteral("anna-alt"));
    EXPECT_TRUE(cardShown("manualCard"));
    // The fields still hold nine and eight characters, so the user can correct the code and submit
    // again right away.
    EXPECT_TRUE(page()->submitButton()->isEnabled());
}

TEST_F(RegistrationScreen, AnAcceptedCodeShowsOnlyTheSuccessCardAndLeadsToANewHome) {
    const std::shared_ptr<ApiServer> alpha = server(QStringLiteral("alpha"));
    // Plays the login outside the screen, which gives an id and a code that belong together and
    // that the server knows.
    const DemoServer::VerifiedLogin login =
        demo.logInAtVerificationService(alpha->keyManager, QStringLiteral("anna"));
    // Without a code the submit button would stay off, and the test would fail much later with a
    // misleading timeout.
    ASSERT_FALSE(login.credential.isEmpty());
    openFor(alpha);
    type(page()->participantIdField(), login.participantId);
    type(page()->verificationCodeField(), login.credential);
    QTest::mouseClick(page()->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return cardShown("identityCreated"); }));
    EXPECT_FALSE(cardShown("verificationCard"));
    EXPECT_FALSE(cardShown("manualCard"));
    // The two ways to register go, but the skip card stays beside the success card.
    EXPECT_TRUE(cardShown("skipCard"));
    EXPECT_FALSE(page()->errorBar()->isVisible());
    EXPECT_EQ(page()->findChild<QLabel*>(QStringLiteral("identityCreatedText"))->text(),
              QStringLiteral("Deine Identität wurde erfolgreich überprüft, und es wurden neue "
                             "Schlüssel für den Zugriff auf 127.0.0.1 erstellt. Du solltest Dein "
                             "Benutzerprofil jetzt exportieren, um die erzeugten Schlüssel zu "
                             "sichern. Falls Du weitere Geräte im Einsatz hast, empfiehlt es "
                             "sich, das exportierte Benutzerprofil auf diese zu übertragen"));
    saveScreenshot(&nav, QStringLiteral("registration_done"));
    EXPECT_EQ(wallet->walletAccount->pubKeysOnServerValid, true);
    // Read back from the store, since the id in memory alone would not survive a restart.
    const std::shared_ptr<Wallet> stored = storedWallet();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->walletAccount->userId, login.participantId);

    // Taken before the click, because page() no longer finds the screen once the home screen is on
    // top. The pointer turns null only when the screen is really destroyed.
    const QPointer<Page> registration = nav.top();
    QTest::mouseClick(button(QStringLiteral("OK, verstanden")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav.depth() == 1 && registration.isNull(); }));
    EXPECT_EQ(nav.top()->objectName(), QStringLiteral("IndexPage"));
}

// The server takes the keys, the profile store does not take the profile:
// no success is claimed, the user is told and may store it again.
TEST_F(RegistrationScreen, AcceptedKeysThatCannotBeStoredAreReportedAndStoredOnRetry) {
    const std::shared_ptr<ApiServer> alpha = server(QStringLiteral("alpha"));
    const DemoServer::VerifiedLogin login =
        demo.logInAtVerificationService(alpha->keyManager, QStringLiteral("anna"));
    ASSERT_FALSE(login.credential.isEmpty());
    openFor(alpha);
    const QString storeFile = home.controller->walletsBox->path();
    const QString dataDir = QFileInfo(storeFile).absolutePath();
    // Done after the screen has opened and before submitting: opening still finds its store, the
    // server still accepts the keys, and only the save that follows fails.
    ASSERT_TRUE(QDir(dataDir).removeRecursively());
    type(page()->participantIdField(), login.participantId);
    type(page()->verificationCodeField(), login.credential);
    QTest::mouseClick(page()->submitButton(), Qt::LeftButton);

    // Returns a value, so it cannot use ASSERT, which needs a void function. After a timeout it
    // may return null, and each caller has to check for that.
    const auto question = [this]() -> QMessageBox* {
        QMessageBox* box = nullptr;
        EXPECT_TRUE(waitFor([&] {
            box = qobject_cast<QMessageBox*>(nav.openDialog());
            return box != nullptr && box->isVisible();
        }));
        return box;
    };
    const auto click = [](QMessageBox* box, const QString& text) {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                // Leaves the loop straight after the click, since handling it may destroy the box
                // together with the buttons still to be visited.
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    };
    QMessageBox* first = question();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Benutzerprofil nicht gespeichert"));
    EXPECT_EQ(first->text(),
              QStringLiteral("Der Server 127.0.0.1 hat die Schlüssel Deines Benutzerprofils "
                             "angenommen, aber das Benutzerprofil konnte nicht gespeichert werden. "
                             "Das gespeicherte Benutzerprofil enthält die Teilnehmerkennung für "
                             "diesen Server daher nicht.\n\nSoll es erneut gespeichert werden?"));
    saveScreenshot(&nav, QStringLiteral("registration_not_stored"));
    // The server has already accepted the keys at this point, but the success card has to wait
    // until the profile is stored.
    EXPECT_FALSE(cardShown("identityCreated"));

    // Again while the cause remains: asked again.
    const QPointer<QMessageBox> firstBox = first;
    click(first, QStringLiteral("Erneut speichern"));
    // Without this wait, question() could find the first box again while it is still closing and
    // take it for the second one.
    ASSERT_TRUE(waitFor([&] { return firstBox.isNull() || !firstBox->isVisible(); }));
    QMessageBox* second = question();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Benutzerprofil nicht gespeichert"));
    EXPECT_FALSE(cardShown("identityCreated"));
    // The failed retry must not have created the file or its directory by itself.
    EXPECT_FALSE(QFile::exists(storeFile));

    // The cause removed, the retry stores the id.
    ASSERT_TRUE(QDir().mkpath(dataDir));
    click(second, QStringLiteral("Erneut speichern"));
    ASSERT_TRUE(waitFor([this] { return cardShown("identityCreated"); }));
    // A successful save must end the questions instead of leaving a third box open.
    EXPECT_EQ(nav.openDialog(), nullptr);
    EXPECT_FALSE(page()->errorBar()->isVisible());
    // The old file went with its directory, so an id found in this one can only come from the
    // retry.
    QFile stored(storeFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains(login.participantId.toUtf8()));
}

TEST_F(RegistrationScreen, AcceptedKeysThatCannotBeStoredShowTheFailureWhenTheUserGivesUp) {
    const std::shared_ptr<ApiServer> alpha = server(QStringLiteral("alpha"));
    const DemoServer::VerifiedLogin login =
        demo.logInAtVerificationService(alpha->keyManager, QStringLiteral("anna"));
    ASSERT_FALSE(login.credential.isEmpty());
    openFor(alpha);
    ASSERT_TRUE(QDir(home.dataDir.path()).removeRecursively());
    type(page()->participantIdField(), login.participantId);
    type(page()->verificationCodeField(), login.credential);
    QTest::mouseClick(page()->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return nav.openDialog() != nullptr; }));
    // Escape stands for giving up: the question is closed without asking for another save.
    QTest::keyClick(nav.openDialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return page()->errorBar()->isVisible(); }));
    // The expected text comes from the same function the code under test can use, so this checks
    // that the right message with the right host is shown, not its wording.
    EXPECT_EQ(page()->errorBar()->message(),
              QStringLiteral("[ERROR]: ") + profileNotStoredText(alpha->host()));
    EXPECT_FALSE(cardShown("identityCreated"));
    // Giving up has to end the busy state too, or the screen would stay blocked behind the loader.
    EXPECT_FALSE(page()->loaderBox()->isBusy());
}

}  // namespace
