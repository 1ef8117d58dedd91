/*
 * Builds a text input from a label, an editor row with a coloured line under it and an error
 * label, and hides whether the editor is a QLineEdit or a QPlainTextEdit. The constructor picks
 * one by the line limit, so exactly one of `edit_` and `box_` is set from then on, and the
 * accessors branch on that. Edits arrive through the editor's textChanged signal and leave as
 * `changed`, unless `settingText_` marks them as the program's own. Focus and clicks arrive
 * through an event filter, which recolours the line or emits `tapped`.
 */
#include "ui/widgets/text_field_widget.h"

#include "ui/widgets/icons.h"
#include "ui/widgets/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace {

constexpr int kMinWidth = 20;
constexpr int kSingleLineSize = 18;
constexpr int kTextBoxSize = 16;
constexpr int kSmallSize = 12;
constexpr QRgb kDarkText = 0xFF212121;

Qt::InputMethodHints hintsFor(TextFieldWidget::KeyboardType type) {
    switch (type) {
        case TextFieldWidget::KeyboardType::number:
            return Qt::ImhFormattedNumbersOnly;
        case TextFieldWidget::KeyboardType::multiline:
            return Qt::ImhMultiLine;
        case TextFieldWidget::KeyboardType::visiblePassword:
            // Prediction and automatic capitals would alter a password while it is typed.
            return Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
        case TextFieldWidget::KeyboardType::text:
            break;
    }
    return Qt::ImhNone;
}

}  // namespace

// The field row with the line under it: thin and grey, thick and blue while
// the field has the focus, red while an error is shown.
class TextFieldWidget::Underline : public QWidget {
public:
    explicit Underline(QWidget* parent) : QWidget(parent) {}

    void setFocused(bool focused) {
        focused_ = focused;
        update();
    }
    void setError(bool error) {
        error_ = error;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Thickness follows the focus alone, while the colour has an order of precedence: disabled
        // beats error, and error beats focus. A focused field with an error therefore shows a
        // thick red line.
        const int thickness = focused_ ? 2 : 1;
        QRgb color = focused_ ? Theme::blueAccent : Theme::lightGrey;
        if (error_) {
            color = Theme::error;
        }
        if (!isEnabled()) {
            color = 0x1F000000;
        }
        // The line is measured up from the bottom edge: at height 30 a focused line starts at y 28
        // and fills rows 28 and 29. `fromRgba` is needed because the disabled colour is
        // translucent, and QColor's plain QRgb constructor would drop its alpha.
        painter.fillRect(QRect(0, height() - thickness, width(), thickness),
                         QColor::fromRgba(color));
    }

private:
    bool focused_ = false;
    bool error_ = false;
};

// A `maxLines` of zero or less counts as 1 and so gives a line edit. The helpers called below read
// `maxLines_` and `maxLength_`, so both are set before the body runs.
TextFieldWidget::TextFieldWidget(Params params, QWidget* parent)
    : QWidget(parent), maxLines_(std::max(1, params.maxLines)), maxLength_(params.maxLength) {
    setMinimumWidth(kMinWidth);
    // A maximum below the minimum is raised to it: a `maxWidth` of 10 becomes 20.
    setMaximumWidth(std::max(kMinWidth, params.maxWidth));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);

    label_ = new QLabel(params.labelText);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(Theme::font(kSmallSize));
    label_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::lightGrey)));
    label_->setVisible(!params.labelText.isEmpty());
    layout->addWidget(label_);

    underline_ = new Underline(this);
    auto* row = new QHBoxLayout(underline_);
    // The 3 pixels at the bottom keep the editor clear of the line, which is at most 2 pixels
    // thick.
    row->setContentsMargins(0, 0, 0, 3);
    row->setSpacing(4);
    layout->addWidget(underline_);

    if (maxLines_ == 1) {
        makeLineEdit(params);
    } else {
        makeTextBox(params);
    }
    editor()->setInputMethodHints(hintsFor(params.keyboardType));
    // The label sits outside the editor's parent, where the toolkit would
    // look for it; the field says its name itself.
    editor()->setAccessibleName(params.labelText.isEmpty() ? params.hintText : params.labelText);
    editor()->installEventFilter(this);
    if (box_ != nullptr) {
        box_->viewport()->installEventFilter(this);  // where its clicks arrive
    }
    row->addWidget(editor(), 1);
    if (edit_ != nullptr) {
        label_->setBuddy(edit_);
    }

    // A trailing widget takes the place of the show/hide button. Obscured text then still starts
    // hidden, through the separate check below, but has no button to reveal it.
    if (params.trailing != nullptr) {
        row->addWidget(params.trailing, 0, Qt::AlignVCenter);
    } else if (params.obscure && edit_ != nullptr) {
        showHide_ = new QToolButton;
        showHide_->setObjectName(QStringLiteral("showHideButton"));
        showHide_->setAutoRaise(true);
        showHide_->setIconSize(QSize(22, 22));
        showHide_->setCursor(Qt::PointingHandCursor);
        // Reachable with Tab, but a click does not take the focus, so the editor keeps its caret
        // and its focused line while the text is shown or hidden.
        showHide_->setFocusPolicy(Qt::TabFocus);
        connect(showHide_, &QToolButton::clicked, this, [this] { setTextHidden(!hidden_); });
        row->addWidget(showHide_, 0, Qt::AlignVCenter);
    }
    if (params.obscure && edit_ != nullptr) {
        setTextHidden(true);
    }

    error_ = new QLabel;
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setFont(Theme::font(kSmallSize));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::error)));
    layout->addWidget(error_);
    // Needs the editor, `underline_` and `error_`, so it comes after all three are made.
    setErrorText(params.errorText);

    // Comes last so that the finished child widgets are disabled along with the field.
    setEnabled(params.enabled);
}

void TextFieldWidget::makeLineEdit(const Params& params) {
    edit_ = new QLineEdit;
    edit_->setFrame(false);
    edit_->setPlaceholderText(params.hintText);
    edit_->setFont(Theme::font(kSingleLineSize, true));
    // One style sheet, set once: a second one is not seen by the password
    // echo until the field is re-polished.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1;"
                                        " lineedit-password-character: %2; }")
                             .arg(Theme::css(kDarkText))
                             .arg(int(params.obscuringCharacter.unicode())));
    if (maxLength_ > 0) {
        // With a limit of 0 the line edit keeps Qt's own default maximum.
        edit_->setMaxLength(maxLength_);
    }
    if (params.inputFormatter != nullptr) {
        // The validator becomes a child of the line edit and is deleted with it.
        params.inputFormatter->setParent(edit_);
        edit_->setValidator(params.inputFormatter);
    }
    // Every change but the screen's own: typing, pasting, and text that an
    // assistive tool (dictation, a screen reader) sets through the field.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!settingText_) {
            Q_EMIT changed(text);
        }
    });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(edit_->text()); });
}

void TextFieldWidget::makeTextBox(const Params& params) {
    box_ = new QPlainTextEdit;
    box_->setFrameShape(QFrame::NoFrame);
    box_->setPlaceholderText(params.hintText);
    box_->setFont(Theme::font(kTextBoxSize));
    // Tab moves on to the next control instead of typing a tab character into the text.
    box_->setTabChangesFocus(true);
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    box_->document()->setDocumentMargin(2);
    connect(box_, &QPlainTextEdit::textChanged, this, [this] {
        // QPlainTextEdit has no length limit of its own, so the limit is enforced after the fact.
        // With a limit of 10, a paste that makes 14 characters with the caret at 14 is cut to the
        // first 10 and the caret goes to 10. Since setPlainText moves the caret to the start, the
        // position is saved first. The nested call made by setPlainText sets the height and
        // reports the shortened text.
        if (maxLength_ > 0 && box_->toPlainText().size() > maxLength_) {
            // Cut what a paste brought in beyond the limit, keeping the caret.
            QTextCursor cursor = box_->textCursor();
            const int position = std::min(cursor.position(), maxLength_);
            box_->setPlainText(box_->toPlainText().left(maxLength_));
            cursor = box_->textCursor();
            cursor.setPosition(position);
            box_->setTextCursor(cursor);
            return;  // setPlainText came through here again
        }
        fitTextBoxHeight();
        if (!settingText_) {
            Q_EMIT changed(box_->toPlainText());
        }
    });
    fitTextBoxHeight();
}

// Grows with its lines, from one to maxLines; beyond that it scrolls.
void TextFieldWidget::fitTextBoxHeight() {
    // Counts lines as wrapped, not paragraphs; a block that has no layout yet, or one without
    // lines, counts as one. With a limit of 3, five wrapped lines are clamped to 3, and at a line
    // spacing of 19 the height is 3 * 19 + 6 = 63, the 6 being twice the document margin of 2 plus
    // 2.
    int lines = 0;
    for (QTextBlock block = box_->document()->begin(); block.isValid(); block = block.next()) {
        lines += std::max(1, block.layout() != nullptr ? block.layout()->lineCount() : 1);
    }
    lines = std::clamp(lines, 1, maxLines_);
    const int margin = int(2 * box_->document()->documentMargin()) + 2;
    box_->setFixedHeight(lines * box_->fontMetrics().lineSpacing() + margin);
}

QWidget* TextFieldWidget::editor() const {
    return edit_ != nullptr ? static_cast<QWidget*>(edit_) : static_cast<QWidget*>(box_);
}

QString TextFieldWidget::text() const {
    return edit_ != nullptr ? edit_->text() : box_->toPlainText();
}

void TextFieldWidget::setText(const QString& text) {
    // Setting equal text again would move the caret and clear the undo history for nothing.
    if (text == this->text()) {
        return;
    }
    // Both editors emit textChanged before their setter returns, so the flag covers that signal,
    // including the nested one when the text box cuts text that is too long.
    settingText_ = true;
    if (edit_ != nullptr) {
        edit_->setText(text);
    } else {
        box_->setPlainText(text);
    }
    settingText_ = false;
}

// The message goes to the label, to assistive tools and to the line's colour together. The label
// is its only store, which `errorText` reads back; an empty string clears all three.
void TextFieldWidget::setErrorText(const QString& errorText) {
    error_->setText(errorText);
    editor()->setAccessibleDescription(errorText);
    error_->setVisible(!errorText.isEmpty());
    underline_->setError(!errorText.isEmpty());
}

QString TextFieldWidget::errorText() const {
    return error_->text();
}

// Uses `edit_` unchecked, so it may be called only on a single-line field. The button's spoken
// name tells what the next click will do, not the present state.
void TextFieldWidget::setTextHidden(bool hidden) {
    hidden_ = hidden;
    edit_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (showHide_ != nullptr) {
        showHide_->setIcon(Icons::eye(QColor::fromRgba(Theme::primaryDark), hidden));
        showHide_->setAccessibleName(hidden ? QStringLiteral("Passwort anzeigen")
                                            : QStringLiteral("Passwort verbergen"));
    }
}

bool TextFieldWidget::eventFilter(QObject* watched, QEvent* event) {
    if (box_ != nullptr && watched == box_->viewport() &&
        event->type() == QEvent::MouseButtonPress) {
        Q_EMIT tapped();
    }
    if (watched == editor()) {
        switch (event->type()) {
            case QEvent::FocusIn:
                underline_->setFocused(true);
                break;
            case QEvent::FocusOut:
                underline_->setFocused(false);
                break;
            case QEvent::MouseButtonPress:
                Q_EMIT tapped();
                break;
            case QEvent::Resize:
                if (box_ != nullptr) {
                    fitTextBoxHeight();
                }
                break;
            default:
                break;
        }
    }
    // The events are only observed: the base filter returns false, so the editor still handles
    // them itself.
    return QWidget::eventFilter(watched, event);
}
