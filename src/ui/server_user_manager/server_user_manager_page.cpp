/*
 * Builds a scrollable column of cards and keeps it in step with the controller's state. Typing
 * goes from a field into the controller's matching string and on to _redraw, which decides from
 * there whether the submit button is allowed. The controller's changed signal leads to the same
 * _redraw, so card visibility, busy state and the error bar are set in one place. The buttons
 * start the controller's coroutines through startFor. The cards, the loader and the error bar have
 * to exist before the first _redraw, which dereferences them without checks.
 */
#include "ui/server_user_manager/server_user_manager_page.h"

#include "core/objects/api_server.h"
#include "core/services/interaction.h"
#include "core/services/owned_task.h"
#include "ui/server_user_manager/identity_widgets.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QLabel>
#include <QVBoxLayout>

ServerUserManagerPage::ServerUserManagerPage(std::shared_ptr<ApiServer> server, QWidget* parent)
    : Page(parent), server_(std::move(server)) {
    // The server has to be in the controller before the _redraw at the end of the constructor,
    // because the verification card is shown only while the controller's apiServer is set.
    controller_->initController(server_);

    // The page owns its controller; its widgets go before it.
    ServerUserManagerController* controller = controller_.get();
    identityCreated_ = IdentityWidgets::identityCreatedWidget(
        [controller] { controller->goToIndexPage(); }, server_);
    verificationCard_ = _verificationCard();
    manualCard_ = _manualCard();
    loader_ = Widgets::loaderBox(
        new ScrollBody({identityCreated_, verificationCard_, manualCard_, _skipCard()}), false);
    setUpFrame({.title = server_ ? server_->host() : QString()}, loader_);
    errorBar_ = new ErrorMessageSnackBar(this);

    connect(controller_.get(), &ServerUserManagerController::changed, this,
            &ServerUserManagerPage::_redraw);
    _redraw();
}

void ServerUserManagerPage::onFirstFrame() {
    // This second call empties both entries again, and the _redraw after it carries the empty
    // strings into the fields; registered and serverResponse stay as they were.
    controller_->initController(server_);
    _redraw();
}

QWidget* ServerUserManagerPage::_verificationCard() {
    // Without a server the host is an empty string, so the card can still be built; _redraw keeps
    // it hidden then, as the controller's apiServer is null too.
    const QString host = server_ ? server_->host() : QString();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* hostLabel = IdentityWidgets::text(host, Theme::titleSize);
    hostLabel->setObjectName(QStringLiteral("verificationHost"));
    column->addWidget(hostLabel);
    column->addWidget(IdentityWidgets::text(server_ ? server_->url : QString()));
    column->addSpacing(10);
    QLabel* explanation = IdentityWidgets::text(
        QStringLiteral("In Deinem aktuellen Benutzerprofil ist keine Teilnehmerkennung für den "
                       "Server ") +
        host +
        QStringLiteral(" vorhanden. Um eine solche zu erstellen, mußt Du zunächst die "
                       "Identitätsprüfung durchlaufen, die der Server bereitstellt. Solltest Du "
                       "bereits auf einem anderen Gerät eine Teilnehmerkennung für diesen Server "
                       "erstellt haben, empfiehlt es sich, diesen Vorgang abzubrechen und das "
                       "Benutzerprofil von dem anderen Gerät auf dieses zu übertragen.\n\n"
                       "Der Server \"") +
        host + QStringLiteral("\" stellt einen automatisierten Verifizierungsprozess bereit."));
    explanation->setObjectName(QStringLiteral("verificationText"));
    column->addWidget(explanation);
    column->addSpacing(12);
    // The page owns its controller; its widgets go before it.
    ServerUserManagerController* controller = controller_.get();
    column->addWidget(IdentityWidgets::centredButton(
        QStringLiteral("startVerification"), QStringLiteral("Identitätsprüfung starten"),
        [controller] {
            startFor(controller, controller->tag, controller->onGoToServerUserManagerPage());
        }));
    auto* card = new CardWidget({.child = content});
    card->setObjectName(QStringLiteral("verificationCard"));
    return card;
}

QWidget* ServerUserManagerPage::_manualCard() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(IdentityWidgets::text(QStringLiteral(
        "Wenn Du bereits verifiziert wurdest, kannst Du hier die Daten eintragen:")));
    // The page owns its controller; its widgets go before it.
    ServerUserManagerController* controller = controller_.get();
    // Both fields are made here; the pointer to member says which controller string a field fills.
    // The inner handler captures it by value because it runs long after this call has returned.
    const auto field = [this, column](const QString& objectName, const QString& label,
                                      QString ServerUserManagerController::*text) {
        auto* made = new TextFieldWidget({.labelText = label});
        made->setObjectName(objectName);
        connect(made, &TextFieldWidget::changed, this, [this, text](const QString& value) {
            // The string is stored before _redraw runs. In the other order _redraw would find the
            // field different from the controller and put the old text back over what was just
            // typed.
            controller_.get()->*text = value;
            _redraw();
        });
        column->addWidget(made);
        return made;
    };
    participantId_ =
        field(QStringLiteral("participantIdField"), QStringLiteral("Teilnehmerkennung"),
              &ServerUserManagerController::participantIdText);
    verificationCode_ =
        field(QStringLiteral("verificationCodeField"), QStringLiteral("Verifizierungscode"),
              &ServerUserManagerController::verificationCodeText);
    submit_ = new ButtonSubmit(QStringLiteral("weiter"));
    submit_->setObjectName(QStringLiteral("manualSubmit"));
    submit_->setMaximumWidth(360);
    // Nothing is passed from the fields: onManualRegistration reads the two strings their handlers
    // have already stored.
    submit_->setAction([controller] {
        startFor(controller, controller->tag, controller->onManualRegistration());
    });
    column->addSpacing(8);
    column->addWidget(Widgets::centred(submit_));
    auto* card = new CardWidget({.child = content});
    card->setObjectName(QStringLiteral("manualCard"));
    return card;
}

QWidget* ServerUserManagerPage::_skipCard() {
    auto* card = new CardWidget({.child = IdentityWidgets::centredButton(
                                     QStringLiteral("skipVerification"),
                                     QStringLiteral("Ohne Identitätsprüfung fortfahren"), [] {
                                         // Leaves the page without touching the controller, so
                                         // nothing is registered; with no current Interaction the
                                         // tap does nothing.
                                         if (Interaction* ui = Interaction::current()) {
                                             ui->pop();
                                         }
                                     })});
    card->setObjectName(QStringLiteral("skipCard"));
    return card;
}

void ServerUserManagerPage::_redraw() {
    const ServerUserManagerController& c = *controller_;
    loader_->setBusy(c.serverResponse.busy);
    identityCreated_->setVisible(c.registered);
    // Needs an unregistered user, a server, and a server that requires registration. Once
    // registered is true, this card and the manual one give way to identityCreated_, whatever the
    // server requires; the skip card is not touched here and stays.
    verificationCard_->setVisible(!c.registered && c.apiServer &&
                                  c.apiServer->registrationRequired());
    manualCard_->setVisible(!c.registered);
    // The fields show the controller's entries (emptied when it starts).
    if (participantId_->text() != c.participantIdText) {
        // While the user types, both texts already agree and the field is left alone. A write
        // happens when the controller's string changed by itself, for instance "ABCD1234" in the
        // field against the empty string after initController.
        participantId_->setText(c.participantIdText);
    }
    if (verificationCode_->text() != c.verificationCodeText) {
        verificationCode_->setText(c.verificationCodeText);
    }
    submit_->setBusy(c.serverResponse.busy);
    submit_->setAllowed(c.allowManualRegister());
    errorBar_->setError(c.serverResponse);
}
