/*
 * Lays a label and a busy indicator over each other inside a ButtonMain. setAllowed and setBusy
 * store their flag and call updateEnabled, which combines both with the presence of an action.
 */
#include "ui/widgets/button_submit.h"

#include "ui/widgets/widgets.h"

#include <QLabel>
#include <QStackedLayout>

ButtonSubmit::ButtonSubmit(const QString& text, Style style, QWidget* parent)
    : ButtonSubmit(new QWidget, text, style, parent) {}

ButtonSubmit::ButtonSubmit(QWidget* content, const QString& text, Style style, QWidget* parent)
    : ButtonMain(content, style, parent),
      label_(new QLabel(text, content)),
      indicator_(Widgets::loaderS(content)) {
    // Label and indicator lie on top of each other, both centred.
    auto* stack = new QStackedLayout(content);
    // By default a stacked layout shows one widget at a time; StackAll keeps the label visible
    // under the spinner.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    label_->setAlignment(Qt::AlignCenter);
    stack->addWidget(indicator_);
    stack->addWidget(label_);
    stack->setAlignment(indicator_, Qt::AlignCenter);
    setAccessibleName(text);
    indicator_->hide();
    // The call in the ActionButton constructor cannot reach this override, so the state is worked
    // out again here.
    updateEnabled();
}

void ButtonSubmit::setAllowed(bool allowed) {
    allowed_ = allowed;
    updateEnabled();
}

void ButtonSubmit::setBusy(bool busy) {
    busy_ = busy;
    indicator_->setVisible(busy);
    updateEnabled();
}

void ButtonSubmit::updateEnabled() {
    setEnabled(allowed_ && !busy_ && hasAction());
}
