/*
 * Gives the wide button its two looks and its size. One constructor sets the button's own text,
 * the other lays a widget into the button; both end in applyStyle. The size hints then take that
 * inner layout into account, as QPushButton measures only its own text and icon.
 */
#include "ui/widgets/button_main.h"

#include "ui/widgets/button_text.h"
#include "ui/widgets/theme.h"

#include <QHBoxLayout>
#include <QLayout>

namespace {

// The outline shared with ButtonSub.
QString defaultSheet() {
    // %2 and %5 are used twice, for the button's own text and for a QLabel laid into it. The
    // label's transparent background lets the hover and pressed colours show through.
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 8px 16px; min-height: 20px; }"
               "QPushButton:hover { background: #F5F5F5; }"
               "QPushButton:pressed { background: #E8E8E8; }"
               "QPushButton:focus { border-color: %4; }"
               "QPushButton:disabled { color: %5; border-color: #E0E0E0; }"
               "QLabel { color: %2; background: transparent; }"
               "QLabel:disabled { color: %5; }")
        .arg(Theme::css(Theme::cardBackground), Theme::css(Theme::black87),
             Theme::css(Theme::outline), Theme::css(Theme::blueAccent), Theme::css(0x61000000));
}

// White bold type on the blue accent, stronger outline, rounder and taller.
QString votingSheet() {
    // When disabled, only the fill and the outline turn pale; the text stays white, on the button
    // as on a label.
    return QStringLiteral(
               "QPushButton { background: %1; color: white; font-weight: bold; font-size: 20px;"
               " border: 2px solid #2962FF; border-radius: 12px; padding: 12px 24px;"
               " min-height: 36px; }"
               "QPushButton:hover { background: #5C97FF; }"
               "QPushButton:pressed { background: #2962FF; }"
               "QPushButton:focus { border-color: #0D47A1; }"
               "QPushButton:disabled { background: #B3CDFF; border-color: #B3CDFF; }"
               "QLabel { color: white; font-weight: bold; font-size: 20px; background: "
               "transparent; }")
        .arg(Theme::css(Theme::blueAccent));
}

}  // namespace

ButtonMain::ButtonMain(const QString& text, Style style, QWidget* parent)
    : ActionButton(parent), style_(style) {
    setText(buttonText(text));
    applyStyle();
}

ButtonMain::ButtonMain(QWidget* content, Style style, QWidget* parent)
    : ActionButton(parent), style_(style) {
    // Only this constructor installs a layout, and the size hints tell the two kinds of button
    // apart by it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(content, 0, Qt::AlignCenter);
    // Clicks on the content are clicks on the button.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyStyle();
}

void ButtonMain::applyStyle() {
    // With a fixed vertical policy the height is exactly that of sizeHint, so the hint has to
    // cover the content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(style_ == styleVoting ? votingSheet() : defaultSheet());
}

// A button with content is as large as its content needs.
QSize ButtonMain::sizeHint() const {
    QSize hint = ActionButton::sizeHint();
    if (layout() != nullptr) {
        // Width and height are compared separately: 40x38 expanded to 120x30 gives 120x38.
        hint = hint.expandedTo(layout()->sizeHint());
    }
    return hint;
}

QSize ButtonMain::minimumSizeHint() const {
    // Keeps a tight parent layout from squeezing the button below what its content needs.
    QSize hint = ActionButton::minimumSizeHint();
    if (layout() != nullptr) {
        hint = hint.expandedTo(layout()->minimumSize());
    }
    return hint;
}
