/*
 * Sets up a small outlined button whose colours match the default look of ButtonMain, but with
 * less padding and no minimum height.
 */
#include "ui/widgets/button_sub.h"

#include "ui/widgets/button_text.h"
#include "ui/widgets/theme.h"

ButtonSub::ButtonSub(const QString& text, QWidget* parent) : ActionButton(parent) {
    setText(buttonText(text));
    // Fixed in both directions, so a layout leaves the button at its size hint instead of
    // stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // %5 colours only the disabled text; no QLabel rules are needed, as the button holds no label.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 4px; padding: 4px 10px; }"
                                 "QPushButton:hover { background: #F5F5F5; }"
                                 "QPushButton:pressed { background: #E8E8E8; }"
                                 "QPushButton:focus { border-color: %4; }"
                                 "QPushButton:disabled { color: %5; border-color: #E0E0E0; }")
                      .arg(Theme::css(Theme::cardBackground), Theme::css(Theme::black87),
                           Theme::css(Theme::outline), Theme::css(Theme::blueAccent),
                           Theme::css(0x61000000)));
}
