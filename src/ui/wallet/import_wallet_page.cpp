/*
 * Shows a short explanation, a button to choose a file and a line for errors. The button only
 * starts loadWalletFile on the controller; the outcome comes back through changed(), on which
 * _redraw shows or hides the error line.
 */
#include "ui/wallet/import_wallet_page.h"

#include "controllers/wallet/import_controller.h"
#include "ui/widgets/button_main.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kSpacer = 20;

}  // namespace

ImportWalletPage::ImportWalletPage(QWidget* parent) : Page(parent) {
    auto* text = new QLabel(QStringLiteral(
        "Wenn Du zu einem früheren Zeitpunkt ein Benutzerprofil exportiert hast, kannst Du es an "
        "dieser Stelle wieder importieren. Klicke auf „Datei auswählen“ und wähle dann die Datei "
        "aus, die beim Export erstellt wurde."));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(Theme::font(Theme::bodySize + 1));

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("importError"));
    // Plain text keeps Qt from reading markup into a message, which the default format would do if
    // the text looked like HTML.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setFont(Theme::font(Theme::bodySize + 1));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::error)));

    auto* choose = new ButtonMain(QStringLiteral("Datei auswählen"));
    choose->setObjectName(QStringLiteral("chooseFileButton"));
    // The lease is checked at the time of the click, not when the page is built; with the
    // controller gone, a click does nothing.
    choose->setAction([this] {
        if (controller_) {
            // Runs on while the picker and the unlock screen are open.
            controller_->loadWalletFile();
        }
    });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(text);
    column->addSpacing(kSpacer);
    column->addWidget(error_);
    column->addWidget(choose);
    setUpFrame({.title = QStringLiteral("Benutzerprofil importieren")},
               new ScrollBody({new CardWidget({.child = content})}));

    connect(controller_.get(), &ImportController::changed, this, &ImportWalletPage::_redraw);
    // initController clears the message without emitting changed(), so the first _redraw is called
    // by hand. It hides the error line, which would otherwise stand empty above the button.
    controller_->initController();
    _redraw();
}

ImportController* ImportWalletPage::controller() const {
    return controller_.get();
}

ImportWalletPage::~ImportWalletPage() = default;

void ImportWalletPage::_redraw() {
    if (!controller_) {
        return;
    }
    error_->setText(controller_->errorMessage.value_or(QString()));
    // Qt layouts skip hidden widgets, so without a message the line takes up no room.
    error_->setVisible(controller_->errorMessage.has_value());
}
