/*
 * Binds one text field and its two buttons to the text held by the ShortCodeController, which is
 * looked up through the home controller each time. An edit is written to that controller first and
 * refresh() then reads it back, so the controller's text is the one source for both the field and
 * the buttons. Clearing takes the same path and also has the home controller update, while
 * submitting and scanning are handed straight to it. The home controller is held weakly, and every
 * handler checks it before use.
 */
#include "ui/home/short_code_card.h"

#include "controllers/home/index_controller.h"
#include "controllers/home/short_code_controller.h"
#include "core/services/owned_task.h"
#include "ui/home/home_widgets.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kFieldMaxWidth = 550;

// Phones and tablets scan the code with the camera; desktops have no scanner.
constexpr bool kHasScanner =
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    true;
#else
    false;
#endif

}  // namespace

ShortCodeCard::ShortCodeCard(IndexController* index, QWidget* parent)
    : QWidget(parent), index_(index) {
    setObjectName(QStringLiteral("shortCodeCard"));

    auto* hint = new QLabel(
        QStringLiteral("Trage hier den Code ein, den Du für die Teilnahme an der Abstimmung "
                       "erhalten hast."));
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::PlainText);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black54)));

    QToolButton* scan = nullptr;
    // On desktops `scan` stays null and is passed on as the field's trailing widget all the same.
    if (kHasScanner) {
        scan = new QToolButton;
        scan->setAutoRaise(true);
        scan->setIcon(HomeWidgets::qrCode(QColor::fromRgba(Theme::lightGrey)));
        scan->setAccessibleName(QStringLiteral("Code scannen"));
        connect(scan, &QToolButton::clicked, this, &ShortCodeCard::onScan);
    }
    field_ = new TextFieldWidget({.labelText = QStringLiteral("Teilnahmecode"),
                                  .maxWidth = kFieldMaxWidth,
                                  .keyboardType = TextFieldWidget::KeyboardType::visiblePassword,
                                  .trailing = scan});
    field_->setObjectName(QStringLiteral("shortCodeField"));
    connect(field_, &TextFieldWidget::changed, this, &ShortCodeCard::onEdited);
    // Enter in the field acts like "weiter" when that may be pressed.
    connect(field_, &TextFieldWidget::submitted, this, [this] {
        // Read when Enter is pressed, not when the signal is connected, so it does not matter that
        // submit_ is created further down.
        if (submit_->isEnabled()) {
            onSubmit();
        }
    });

    clear_ = HomeWidgets::flatButton(QStringLiteral("Löschen"));
    connect(clear_, &QPushButton::clicked, this, &ShortCodeCard::onClear);
    submit_ = HomeWidgets::flatButton(QStringLiteral("weiter"));
    connect(submit_, &QPushButton::clicked, this, &ShortCodeCard::onSubmit);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(clear_);
    buttons->addWidget(submit_);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(hint);
    column->addWidget(field_);
    column->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CardWidget(
        {.titleRow = CardWidget::listTileTitle(nullptr, QStringLiteral("Teilnahmecode")),
         .gap = true,
         .child = content}));
    // Needs the field and both buttons, so it runs last. A new card thus starts with the
    // controller's current text.
    refresh();
}

// Null when no home controller was given and also after it is destroyed, because index_ is a
// QPointer. Callers test the result.
ShortCodeController* ShortCodeCard::codes() const {
    return index_ ? index_->shortCodeController() : nullptr;
}

void ShortCodeCard::refresh() {
    ShortCodeController* controller = codes();
    const QString text = controller ? controller->shortCodeTextController : QString();
    // While the user types, the controller already holds the field's text, so the field is left
    // alone. It is written only when the two differ, as after onClear().
    if (field_->text() != text) {
        field_->setText(text);
    }
    clear_->setVisible(!text.isEmpty());
    // Without a controller the text counts as empty, so "Löschen" is hidden and "weiter" disabled.
    submit_->setEnabled(controller != nullptr && controller->urlCodeSubmitAllowed());
}

void ShortCodeCard::onEdited(const QString& text) {
    if (ShortCodeController* controller = codes()) {
        controller->shortCodeTextController = text;
    }
    // Only this card depends on the field's text.
    refresh();
}

void ShortCodeCard::onClear() {
    if (ShortCodeController* controller = codes()) {
        controller->shortCodeTextController.clear();
    }
    refresh();
    // Unlike an edit, which concerns only this card, clearing also has the home controller update.
    if (index_) {
        index_->updateMe();
    }
}

// Does not ask again whether the code may be submitted: a click needs an enabled button, and Enter
// tests the same state.
void ShortCodeCard::onSubmit() {
    if (index_) {
        // Runs on by itself; the controller redraws.
        startFor(index_.data(), index_->tag, index_->onShortCodeSubmit());
    }
}

void ShortCodeCard::onScan() {
    if (index_) {
        index_->onShortCodeScan();
    }
}
