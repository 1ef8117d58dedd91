/*
 * Builds the password form for one profile and keeps it in step with its controller. The field's
 * submitted signal and the button both end in _onSubmit, which hands the typed text to the
 * controller as password bytes. Back the other way, the controller's changed() runs _redraw, which
 * copies error, allowed and busy state into the widgets.
 */
#include "ui/wallet/decrypt_wallet_page.h"

#include "controllers/wallet/decrypt_wallet_controller.h"
#include "core/objects/wallet.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kFieldWidth = 250;

}  // namespace

DecryptWalletPage::DecryptWalletPage(std::shared_ptr<Wallet> wallet, QWidget* parent)
    : Page(parent) {
    auto* hint = new QLabel(QStringLiteral(
        "Solltest Du Dein Passwort vergessen haben, navigiere zurück zur Startseite und "
        "aktiviere im Funktionsmenü oben rechts (≡) den erweiterten Modus. Du kannst dann ein "
        "neues Benutzerprofil erstellen. Beachte aber, dass Du dann nicht mehr an Abstimmungen "
        "teilnehmen kannst, deren Teilnahmecodes unter dem alten Benutzerprofil eingelöst "
        "wurden."));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    auto* head = CardWidget::listTileTitle(
        nullptr,
        QStringLiteral(
            "Bitte gib das Passwort ein, das Du für Dein Benutzerprofil festgelegt hast."),
        hint);

    password_ =
        new TextFieldWidget({.labelText = QStringLiteral("Passwort"),
                             .hintText = QStringLiteral("Passwort"),
                             .maxWidth = kFieldWidth,
                             .obscure = true,
                             .obscuringCharacter = u'*',
                             .keyboardType = TextFieldWidget::KeyboardType::visiblePassword});
    password_->setObjectName(QStringLiteral("passwordField"));
    // An edit only repaints what the controller holds, so an error text stays until the controller
    // itself drops it.
    connect(password_, &TextFieldWidget::changed, this, &DecryptWalletPage::_redraw);
    connect(password_, &TextFieldWidget::submitted, this, &DecryptWalletPage::_onSubmit);

    submit_ = new ButtonSubmit(QStringLiteral("Weiter"));
    submit_->setObjectName(QStringLiteral("submitButton"));
    submit_->setAction([this] { _onSubmit(); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    column->addWidget(Widgets::centred(password_));
    column->addWidget(submit_);
    // The title has to be built here, while `wallet` still holds the profile; initController below
    // moves it away.
    setUpFrame({.title = titleFor(wallet)},
               new ScrollBody({new CardWidget({.titleRow = head, .child = content})}));

    // ButtonSubmit starts out not allowed and needs a _redraw to become usable. Connecting before
    // initController lets the changed() it emits do that.
    connect(controller_.get(), &DecryptWalletController::changed, this,
            &DecryptWalletPage::_redraw);
    controller_->initController(std::move(wallet));
    password_->setText(QString());
    setInitialFocus(password_->editor());
}

DecryptWalletController* DecryptWalletPage::controller() const {
    return controller_.get();
}

DecryptWalletPage::~DecryptWalletPage() = default;

// Without a profile, or with one that has no account, the name is empty and the title reads
// "Passwort eingeben ()".
QString DecryptWalletPage::titleFor(const std::shared_ptr<Wallet>& wallet) {
    const QString who =
        wallet && wallet->walletAccount ? wallet->walletAccount->title() : QString();
    return QStringLiteral("Passwort eingeben (") + who + QLatin1Char(')');
}

void DecryptWalletPage::_onSubmit() {
    if (controller_) {
        controller_->onSubmit(pwdBytesFromText(password_->text()));
    }
}

void DecryptWalletPage::_redraw() {
    if (!controller_) {
        return;
    }
    // A missing error is passed on as an empty string, so the text of an earlier failed attempt is
    // replaced.
    password_->setErrorText(controller_->errorText.value_or(QString()));
    submit_->setAllowed(controller_->allowDecrypt());
    submit_->setBusy(controller_->busy);
}
