/*
 * Builds all cards of the verification screen once and afterwards only changes which of them is
 * visible. The constructor gives the server to the controller, makes the cards, the embedded web
 * view where it is compiled in, the loader and the error bar, and connects the controller's
 * changed signal to _redraw(). Button presses go to the controller, and the changes it signals
 * come back through _redraw(), which shows at most one card. The verification itself starts in
 * onFirstFrame(), not in the constructor.
 */
#include "ui/server_user_manager/key_manager_page.h"

#include "core/objects/api_server.h"
#include "core/utils/log.h"
#include "ui/server_user_manager/identity_widgets.h"
#include "ui/widgets/button_main.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/widgets.h"

#if !TRELVO_EXTERNAL_WEB_VIEW
#include "ui/server_user_manager/embedded_web_view.h"
#endif

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// These object names double as keys: _redraw() shows the card whose name equals the chosen one,
// and shownInfo() returns it. They must stay distinct, or two cards would show at once.
const QString kSuccess = QStringLiteral("identityCreated");
const QString kRegisterKeys = QStringLiteral("registerKeysCard");
const QString kOpenWindow = QStringLiteral("openWindowCard");
const QString kError = QStringLiteral("errorCard");
const QString kCanceled = QStringLiteral("canceledCard");
const QString kVerifying = QStringLiteral("verifyingCard");

// Room the embedded view leaves under the title bar.
constexpr int kWebViewMargin = 55;

}  // namespace

KeyManagerPage::KeyManagerPage(std::shared_ptr<ApiServer> server, QWidget* parent) : Page(parent) {
    if (controller_) {
        // Set first, so that the controller knows its server before the embedded view registers
        // with it and before onFirstFrame() starts the registration.
        controller_->apiServer = server;
    }

    // The page owns its controller; its widgets go before it.
    KeyManagerPageController* controller = controller_.get();
    QWidget* success = IdentityWidgets::identityCreatedWidget(
        [controller] { controller->goToIndexPage(); }, server);
    // Set again from the constant, so that the name _redraw() compares does not depend on the one
    // chosen inside IdentityWidgets.
    success->setObjectName(kSuccess);
    // These actions take the controller as a parameter, so several buttons can share one;
    // _rowButton() and _centred() bind the controller to it.
    const auto abort = [](KeyManagerPageController* c) { c->onUserAbort(); };
    const auto back = [](KeyManagerPageController* c) { c->goToIndexPage(); };
    const auto restart = [](KeyManagerPageController* c) { c->startRegistration(); };

    goButton_ = _rowButton(QStringLiteral("goButton"), QStringLiteral("Go"),
                           [](KeyManagerPageController* c) {
                               // _redraw() shows this button only while there is a redirect, but
                               // the value is tested again before it is read.
                               if (c->redirect) {
                                   c->externalWebGoTo(*c->redirect);
                               }
                           });
    // Kept in a member because _redraw() shows or hides these together, depending on the
    // controller's keyData. Like goButton_, they sit in the error card.
    keyDataButtons_ = {
        _rowButton(QStringLiteral("logoutButton"), QStringLiteral("Logout"),
                   [](KeyManagerPageController* c) { c->onLogout(); }),
        _rowButton(QStringLiteral("registerButton"), QStringLiteral("Register"),
                   [](KeyManagerPageController* c) { c->onRegister(); }),
        _rowButton(QStringLiteral("renewalButton"), QStringLiteral("Renewal"),
                   [](KeyManagerPageController* c) { c->onRenewal(); }),
    };
    QWidget* errorButtons =
        _row({_rowButton(QStringLiteral("errorBack"), QStringLiteral("Zurück"), back),
              _rowButton(QStringLiteral("errorRestart"),
                         QStringLiteral("Verifizierung erneut starten"), restart),
              _rowButton(QStringLiteral("checkStatus"), QStringLiteral("Check Status"),
                         [](KeyManagerPageController* c) { c->requestApiStatus(); }),
              goButton_, keyDataButtons_[0], keyDataButtons_[1], keyDataButtons_[2]});
    QWidget* cancelButtons =
        _row({_rowButton(QStringLiteral("canceledBack"), QStringLiteral("Zurück"), back),
              _rowButton(QStringLiteral("canceledRestart"),
                         QStringLiteral("Verifizierung erneut starten"), restart)});

    // An empty text argument makes _card() leave out the text row, so such a card has only its
    // title and its button.
    cards_ = {
        success,
        _card(kRegisterKeys, QStringLiteral("Identitätsprüfung wird abgeschlossen"), {},
              _centred(QStringLiteral("registerKeysAbort"), QStringLiteral("Abbrechen"), abort)),
        _card(kOpenWindow,
              QStringLiteral("Für die Identitätsprüfung muss ein neues Fenster geöffnet werden. "
                             "Sollte dies nicht automatisch geschehen, klicke bitte auf „Fenster "
                             "öffnen“."),
              {},
              _centred(QStringLiteral("openWindow"), QStringLiteral("Fenster öffnen"),
                       [](KeyManagerPageController* c) { c->onOpenBrowserWindow(); })),
        _card(kError, QStringLiteral("Identitätsprüfung Deiner Zugangsdaten"),
              QStringLiteral("Der Vorgang konnte nicht automatisch abgeschlossen werden. Bitte "
                             "versuche es manuell"),
              errorButtons),
        _card(kCanceled, QStringLiteral("Verifizierung abgebrochen"),
              QStringLiteral("Die Verifizierung wurde abgebrochen"), cancelButtons),
        _card(kVerifying, QStringLiteral("Verifizierung Deiner Zugangsdaten"), {},
              _centred(QStringLiteral("verifyingAbort"),
                       QStringLiteral("Verifizierungsvorgang abbrechen"), abort)),
    };

    auto* body = new ScrollBody(cards_);
#if !TRELVO_EXTERNAL_WEB_VIEW
    // The view registers itself with the controller in its constructor. Where this block is not
    // compiled in, no view is set here, and _fitWebView() returns early on a null webView_.
    auto* embedded = new EmbeddedWebView(controller_.get());
    webView_ = embedded;
    body->addWidget(embedded);
#endif
    loader_ = Widgets::loaderBox(body, false);
    setUpFrame({.title = QStringLiteral("Verifizierung der Identität")}, loader_);
    errorBar_ = new ErrorMessageSnackBar(this);

    if (controller_) {
        connect(controller_.get(), &KeyManagerPageController::changed, this,
                &KeyManagerPage::_redraw);
    }
    // Chooses the first card without waiting for a change signal. It uses the loader, the error
    // bar and the buttons, so all of them must exist by now.
    _redraw();
}

QCoro::Task<bool> KeyManagerPage::onWillPop() {
    // The answer is the controller's alone; the page adds no condition of its own.
    co_return controller_->onWillPop();
}

void KeyManagerPage::onFirstFrame() {
    if (controller_) {
        controller_->startRegistration();
    }
}

QWidget* KeyManagerPage::_card(const QString& objectName, const QString& title, const QString& text,
                               QWidget* buttons) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (!text.isEmpty()) {
        column->addWidget(IdentityWidgets::text(text));
    }
    column->addWidget(buttons);
    auto* card = new CardWidget({.title = title, .gap = true, .child = content});
    card->setObjectName(objectName);
    return card;
}

ButtonSub* KeyManagerPage::_rowButton(const QString& objectName, const QString& text,
                                      std::function<void(KeyManagerPageController*)> action) {
    auto* button = new ButtonSub(text);
    button->setObjectName(objectName);
    // The page owns its controller; its widgets go before it.
    KeyManagerPageController* controller = controller_.get();
    // Turns an action on a controller into the callback without arguments that the button expects.
    button->setAction([controller, action = std::move(action)] { action(controller); });
    return button;
}

QWidget* KeyManagerPage::_row(const QList<QWidget*>& buttons) const {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Equal stretches on both sides keep the buttons in the middle, also when _redraw() hides some
    // of them.
    layout->addStretch(1);
    for (QWidget* button : buttons) {
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return row;
}

QWidget* KeyManagerPage::_centred(const QString& objectName, const QString& text,
                                  std::function<void(KeyManagerPageController*)> action) {
    // The page owns its controller; its widgets go before it.
    KeyManagerPageController* controller = controller_.get();
    return IdentityWidgets::centredButton(
        objectName, text, [controller, action = std::move(action)] { action(controller); });
}

// Empty when no card is shown, which is the case while the web view has the screen.
QString KeyManagerPage::shownInfo() const {
    for (const QWidget* card : cards_) {
        // isHidden() rather than !isVisible(): a card chosen by _redraw() counts as shown even
        // while the page itself is not on the screen yet.
        if (!card->isHidden()) {
            return card->objectName();
        }
    }
    return {};
}

QStringList KeyManagerPage::shownButtons() const {
    QStringList texts;
    for (const QWidget* card : cards_) {
        if (card->isHidden()) {
            continue;
        }
        // The search goes through all levels below the card, since the buttons sit inside rows and
        // wrappers. Each is tested by itself, because a button such as goButton_ can be hidden in
        // a shown card.
        for (const QPushButton* button : card->findChildren<QPushButton*>()) {
            if (!button->isHidden()) {
                texts << button->text();
            }
        }
    }
    return texts;
}

void KeyManagerPage::_redraw() {
    KeyManagerPageController& c = *controller_;
    loader_->setBusy(c.serverResponse.busy);
    const bool waiting = c.waitingForOpenWindowClick();
    QString shown;
    // `shown` stays empty while the web view is open and no click is awaited; no card has an empty
    // name, so the loop below then hides them all. With showWebView and `waiting` both true, a
    // card is chosen after all.
    if (!(c.showWebView && !waiting)) {
        Log::d(c.tag, QStringLiteral("regStatus: ") + regStatusName(c.regStatus));
        // The order sets the priority. A finished process or one registering its keys comes before
        // an awaited click, and that click comes before an error or a cancellation: with `waiting`
        // true and status error, the open-window card is shown if an external window is used,
        // otherwise the error card. Any status not named here falls through to the verifying card.
        if (c.regStatus == RegStatus::finish) {
            shown = kSuccess;
        } else if (c.regStatus == RegStatus::registerKeys) {
            shown = kRegisterKeys;
        } else if (waiting && KeyManagerPageController::useExternalWebView) {
            shown = kOpenWindow;
        } else if (c.regStatus == RegStatus::error) {
            shown = kError;
        } else if (c.regStatus == RegStatus::canceled) {
            shown = kCanceled;
        } else {
            shown = kVerifying;
        }
    }
    for (QWidget* card : cards_) {
        card->setVisible(card->objectName() == shown);
    }
    // Updated on every redraw whichever card is shown, so the error card has the right buttons
    // when it appears.
    goButton_->setVisible(c.redirect.has_value());
    for (ButtonSub* button : keyDataButtons_) {
        button->setVisible(c.keyData.has_value());
    }
    // showWebView may have changed since the last redraw, and the view's height depends on it.
    _fitWebView();
    errorBar_->setError(c.serverResponse);
}

void KeyManagerPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    // The height is computed from the window's height and would otherwise keep its old value until
    // the next redraw.
    _fitWebView();
}

void KeyManagerPage::_fitWebView() {
    if (webView_ == nullptr || !controller_) {
        return;
    }
    // The view keeps its place while hidden, but takes no room.
    const int barHeight = appBar() != nullptr ? appBar()->height() : MyAppBar::preferredHeight;
    // With a window 800 pixels high and a bar of 56, the view gets 800 - 56 - 55 = 689. A window
    // only 100 high would give -11, which max() raises to 0, as a height must not be negative.
    const int height =
        controller_->showWebView ? std::max(0, window()->height() - barHeight - kWebViewMargin) : 0;
    webView_->setFixedHeight(height);
}
