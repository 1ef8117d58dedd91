#include "ui/widgets/error_message_snack_bar.h"

#include "controllers/error_bar/error_message_snack_bar_controller.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/platform_actions.h"
#include "ui/widgets/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kCloseBox = 20;
constexpr double kMessageScale = 1.2;
// The bar never covers more than this share of the screen; its content
// scrolls beyond that.
constexpr double kMaxShare = 0.4;

}  // namespace

ErrorMessageSnackBar::ErrorMessageSnackBar(QWidget* screen, std::chrono::milliseconds duration)
    : QFrame(screen), screen_(screen), duration_(duration) {
    setObjectName(QStringLiteral("ErrorMessageSnackBar"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(Theme::snackBarBackground));
    setPalette(palette);

    message_ = new QLabel;
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message_->setFont(Theme::font(qRound(Theme::bodySize * kMessageScale)));
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::error)));
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    close_ = new QToolButton;
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setAutoRaise(true);
    close_->setFixedSize(kCloseBox, kCloseBox);
    close_->setIconSize(QSize(kCloseBox, kCloseBox));
    close_->setIcon(Icons::closeCircle(QColor::fromRgba(Theme::white54)));
    close_->setCursor(Qt::PointingHandCursor);
    close_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    close_->setAccessibleName(QStringLiteral("Schließen"));
    connect(close_, &QToolButton::clicked, this, &ErrorMessageSnackBar::closeBar);

    copy_ = new ButtonSub(QStringLiteral("Fehlermeldung in die Zwischenablage kopieren"));
    copy_->setAction([this] { copyToClipboard(); });

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 14, 16, 14);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->addWidget(message_, 1);
    row->addWidget(close_, 0, Qt::AlignTop | Qt::AlignRight);
    column->addLayout(row);
    column->addWidget(copy_, 0, Qt::AlignLeft);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &ErrorMessageSnackBar::hideUnlessInUse);

    screen_->installEventFilter(this);
    hide();
}

ErrorMessageSnackBar::~ErrorMessageSnackBar() = default;

// The registry may have been cleared under the bar (end of run, tests); the
// bar then takes the controller registered by now, or registers a new one.
ErrorMessageSnackBarController* ErrorMessageSnackBar::controller() {
    if (!controller_) {
        controller_ = ControllerLease<ErrorMessageSnackBarController>();
    }
    return controller_.get();
}

void ErrorMessageSnackBar::setError(std::optional<ServerResponse> serverResponse,
                                    std::optional<ErrorMessage> errorMessage,
                                    std::function<void()> onCloseCallback) {
    controller()->initController(serverResponse, errorMessage);
    serverResponse_ = std::move(serverResponse);
    errorMessage_ = std::move(errorMessage);
    onCloseCallback_ = std::move(onCloseCallback);
    // The bar comes up after the screen has finished drawing, never while
    // it builds; several redraws in one go make one show step.
    if (!showPending_) {
        showPending_ = true;
        QTimer::singleShot(0, this, [this] {
            showPending_ = false;
            showStep();
        });
    }
}

void ErrorMessageSnackBar::showStep() {
    // Screens that share a controller redraw together; one hidden under the
    // screen the user sees must not use up the error's one showing.
    if (!screen_->isVisible()) {
        return;
    }
    const std::optional<QString> text = controller()->messageToShow(serverResponse_, errorMessage_);
    if (!text) {
        return;
    }
    shownMessage_ = *text;
    message_->setText(*text + u'\n');
    setAccessibleName(*text);
    place();
    show();
    raise();
    hideTimer_.start(duration_ + readingTimePerCharacter * text->size());
    // Screen readers read a notification out when it comes up (the show
    // event above); the alert event is for those that wait for one.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Q_EMIT barShown();
}

void ErrorMessageSnackBar::hideUnlessInUse() {
    if (underMouse() || isAncestorOf(QApplication::focusWidget())) {
        // Looked at again once the user has left it.
        hideTimer_.start(duration_);
        return;
    }
    hide();
}

QString ErrorMessageSnackBar::message() const {
    return shownMessage_;
}

void ErrorMessageSnackBar::copyToClipboard() {
    PlatformActions::copyToClipboard(
        ErrorMessageSnackBarController::clipboardText(serverResponse_, errorMessage_));
}

void ErrorMessageSnackBar::closeBar() {
    hideTimer_.stop();
    hide();
    // A copy: the callback clears the screen's error, which may redraw it.
    if (const auto callback = onCloseCallback_) {
        callback();
    }
}

void ErrorMessageSnackBar::place() {
    const int width = screen_->width();
    QWidget* content = scroll_->widget();
    // Styles and the new message must be in place before the content is measured.
    content->ensurePolished();
    content->layout()->activate();
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                    : content->sizeHint().height();
    const int height = std::min(wanted, int(screen_->height() * kMaxShare));
    setGeometry(0, screen_->height() - height, width, height);
}

bool ErrorMessageSnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == screen_ && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}
