#pragma once
// The input field of the screens: a label over the field, a hint while it is
// empty, an error under it, a line under the field that turns blue while it
// has the focus. Hidden text gets a show/hide button; one line of text is a
// line edit in bold type, more lines a box that grows up to `maxLines`.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QValidator;

class TextFieldWidget : public QWidget {
    Q_OBJECT
public:
    enum class KeyboardType { text, number, multiline, visiblePassword };

    struct Params {
        QString labelText{};
        QString hintText{};
        QString errorText{};
        int maxWidth = QWIDGETSIZE_MAX;
        bool obscure = false;
        QChar obscuringCharacter = QChar(0x2022);
        bool enabled = true;
        int maxLines = 1;
        int maxLength = 0;  // 0: no limit
        // Applied to every edit of a single-line field (a MaskedInputValidator,
        // say); the field takes it over.
        QValidator* inputFormatter = nullptr;
        KeyboardType keyboardType = KeyboardType::text;
        // Stands at the end of the field, in place of the show/hide button.
        QWidget* trailing = nullptr;
    };

    explicit TextFieldWidget(Params params, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    // Sets the text without reporting it as a change by the user.
    void setText(const QString& text);
    void setErrorText(const QString& errorText);
    [[nodiscard]] QString errorText() const;

    [[nodiscard]] bool isTextHidden() const { return hidden_; }
    [[nodiscard]] bool isMultiLine() const { return edit_ == nullptr; }
    // The editing control, for focus and tests: a QLineEdit or a QPlainTextEdit.
    [[nodiscard]] QWidget* editor() const;
    [[nodiscard]] QLineEdit* lineEdit() const { return edit_; }
    [[nodiscard]] QToolButton* showHideButton() const { return showHide_; }

Q_SIGNALS:
    // After every change the user makes.
    void changed(const QString& text);
    // The user confirmed the input (Enter in a single-line field).
    void submitted(const QString& text);
    void tapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeLineEdit(const Params& params);
    void makeTextBox(const Params& params);
    void setTextHidden(bool hidden);
    void fitTextBoxHeight();

    class Underline;
    QLabel* label_ = nullptr;
    QLabel* error_ = nullptr;
    Underline* underline_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPlainTextEdit* box_ = nullptr;
    QToolButton* showHide_ = nullptr;
    int maxLines_ = 1;
    int maxLength_ = 0;
    bool hidden_ = false;
    bool settingText_ = false;
};
