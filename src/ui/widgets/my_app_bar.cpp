/*
 * Lays out a horizontal bar in the order back button slot, logo, title, actions. Both public
 * constructors first run the private one, which builds the part in front of the title, and then
 * append the rest through addTitle(). Because the layout is filled strictly from left to right,
 * that order must be kept. The back slot is created hidden, and setBackButtonVisible() changes its
 * visibility later.
 */
#include "ui/widgets/my_app_bar.h"

#include "ui/widgets/heading.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/theme.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace {

constexpr int kLogoMargin = 12;
constexpr int kTitleSpacing = 16;
constexpr int kIconSize = 24;

QLabel* makeLogo() {
    const QPixmap logo = MyAppBar::logo();
    if (logo.isNull()) {
        // The constructor then adds neither logo nor margins, and the title moves to the edge.
        return nullptr;
    }
    // 56 - 2 * 12 = 32, so the logo is a square of 32.
    const int side = MyAppBar::preferredHeight - 2 * kLogoMargin;
    auto* label = new QLabel;
    label->setAccessibleName(QStringLiteral("Trelvo Vote"));
    label->setFixedSize(side, side);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(logo.scaled(QSize(side, side) * label->devicePixelRatioF(),
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return label;
}

}  // namespace

MyAppBar::MyAppBar(bool isStartPage, QWidget* parent)
    : QFrame(parent), isStartPage_(isStartPage), layout_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("MyAppBar"));
    setFixedHeight(preferredHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The bar paints its background from the palette's Window colour, so this and the palette
    // below belong together.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(Theme::appBarBackground));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(Theme::black87));
    setPalette(palette);

    layout_->setContentsMargins(0, 0, 8, 0);
    layout_->setSpacing(0);

    back_ =
        actionButton(Icons::arrowBack(QColor::fromRgba(Theme::black54)), QStringLiteral("Zurück"));
    connect(back_, &QToolButton::clicked, this, &MyAppBar::backRequested);
    // The 48 wide button sits centred in a box of 56, which leaves 4 on each side. Hiding the box
    // instead of the button makes the layout give up the whole width.
    backSlot_ = new QWidget;
    backSlot_->setFixedSize(preferredHeight, preferredHeight);
    auto* slotLayout = new QHBoxLayout(backSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(back_, 0, Qt::AlignCenter);
    backSlot_->hide();
    layout_->addWidget(backSlot_);

    // The leading slot (back button or logo) is 56 wide; the title keeps 16
    // from it, or from the edge when the slot is empty.
    if (QLabel* logo = isStartPage_ ? makeLogo() : nullptr) {
        // 12 + 32 + 12 = 56, the same width as the back slot.
        layout_->addSpacing(kLogoMargin);
        layout_->addWidget(logo);
        layout_->addSpacing(kLogoMargin);
    }
    layout_->addSpacing(kTitleSpacing);
}

// This is where titleLabel_ gets set; with a title widget it stays null, and setTitle() then does
// nothing.
MyAppBar::MyAppBar(const QString& title, const QList<QWidget*>& actions, bool isStartPage,
                   QWidget* parent)
    : MyAppBar(isStartPage, parent) {
    titleLabel_ = new HeadingLabel(title);
    titleLabel_->setFont(Theme::font(Theme::titleSize));
    // Keeps a title that contains markup from being rendered as rich text.
    titleLabel_->setTextFormat(Qt::PlainText);
    addTitle(titleLabel_, actions);
}

MyAppBar::MyAppBar(QWidget* title, const QList<QWidget*>& actions, bool isStartPage,
                   QWidget* parent)
    : MyAppBar(isStartPage, parent) {
    addTitle(title, actions);
}

void MyAppBar::addTitle(QWidget* title, const QList<QWidget*>& actions) {
    // The title gives way to the actions when the window is narrow.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The title is the one item with a stretch, so it takes the free width and pushes the actions
    // to the trailing edge.
    layout_->addWidget(title, 1);
    for (QWidget* action : actions) {
        layout_->addWidget(action);
    }
}

void MyAppBar::setTitle(const QString& title) {
    if (titleLabel_ != nullptr) {
        titleLabel_->setText(title);
    }
}

void MyAppBar::setBackButtonVisible(bool visible) {
    backSlot_->setVisible(visible && !isStartPage_);
}

QToolButton* MyAppBar::actionButton(const QIcon& icon, const QString& toolTip) {
    auto* button = new QToolButton;
    button->setIcon(icon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setAutoRaise(true);
    button->setFixedSize(48, 48);
    // The radius of 24 is half the button's side, which makes the highlight a circle. The state
    // rules have equal weight, so the later one wins: pressed over focus, focus over hover.
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 24px; }"
                       "QToolButton:hover { background: rgba(0,0,0,20); }"
                       "QToolButton:focus { background: rgba(0,0,0,31); }"
                       "QToolButton:pressed { background: rgba(0,0,0,41); }"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    if (!toolTip.isEmpty()) {
        button->setToolTip(toolTip);
        button->setAccessibleName(toolTip);
    }
    return button;
}

QPixmap MyAppBar::logo() {
    QImageReader reader(QStringLiteral(":/assets/images/logo_app.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImageReader(&reader);
}
