/*
 * Shows a centred message, an optional cause under it and one button that ends the program. The
 * constructor builds the whole page, and the button is its only way to act. The exit itself goes
 * through a replaceable static function.
 */
#include "ui/home/index_error_page.h"

#include "core/services/main_controller.h"
#include "core/utils/log.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

// QCoreApplication::exit() only tells the event loop to stop and then returns, so code after the
// call still runs.
std::function<void(int)> IndexErrorPage::exitProgram = [](int status) {
    QCoreApplication::exit(status);
};

IndexErrorPage::IndexErrorPage(const QString& message, const QString& cause, QWidget* parent)
    : Page(parent) {
    auto* text = new QLabel(message.isEmpty() ? MainController::storeInUseText() : message);
    text->setObjectName(QStringLiteral("instanceText"));
    // Plain text keeps characters such as < in a message from being read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(Theme::font(qRound(Theme::bodySize * 1.3)));

    auto* causeText = new QLabel(cause);
    causeText->setObjectName(QStringLiteral("causeText"));
    causeText->setTextFormat(Qt::PlainText);
    causeText->setWordWrap(true);
    causeText->setAlignment(Qt::AlignCenter);
    causeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    causeText->setFont(Theme::font(Theme::bodySize));
    causeText->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black54)));
    // A hidden label takes no room or spacing in the layout, so the button moves up under the
    // message.
    causeText->setVisible(!cause.isEmpty());

    close_ = new ButtonSub(QStringLiteral("App schliessen"));
    close_->setObjectName(QStringLiteral("closeAppButton"));
    // The function is looked up at the click, so a replacement set after the page was built still
    // takes effect.
    close_->setAction([] {
        Log::d(QStringLiteral("IndexErrorPage"), QStringLiteral("App schliessen"));
        exitProgram(0);
    });

    QVBoxLayout* layout = setUpFrame({.title = QStringLiteral("Trelvo Vote")}, nullptr);
    // Equal stretches above and below keep the block in the vertical middle.
    layout->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(24, 0, 24, 0);
    middle->setSpacing(16);
    middle->addWidget(text);
    middle->addWidget(causeText);
    middle->addWidget(close_, 0, Qt::AlignHCenter);
    layout->addLayout(middle);
    layout->addStretch(1);
}
