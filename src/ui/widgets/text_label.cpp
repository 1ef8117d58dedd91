/*
 * Stacks a caption over a left-packed row of buttons. The caption comes from `formatLabel`, which
 * is static so that other code can make the same label without the row.
 */
#include "ui/widgets/text_label.h"

#include "ui/widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kCaptionSize = 15;
constexpr int kSpaceAfter = 12;

}  // namespace

TextLabel::TextLabel(const QString& text, const QList<QWidget*>& buttons, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, kSpaceAfter);
    layout->setSpacing(4);
    layout->addWidget(formatLabel(text));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (QWidget* button : buttons) {
        row->addWidget(button);
    }
    // Takes up the spare width, so the buttons stay together at the start of the row.
    row->addStretch(1);
    layout->addLayout(row);
}

QLabel* TextLabel::formatLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(kCaptionSize, true));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::labelGrey)));
    return label;
}
