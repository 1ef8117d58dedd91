#pragma once
// Formats the text of an input field while the user types, after a mask such
// as "####-####": "#" takes any character, "0" one digit, every other mask
// character is a separator that is put in at exactly its place.

#include <QString>

#include <optional>
#include <vector>

// A text with its selection, as an input field holds it. A collapsed
// selection is the caret.
struct TextEditingValue {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;

    friend bool operator==(const TextEditingValue&, const TextEditingValue&) = default;
};

// The text after the mask, and whether the raw input was shorter than the
// last formatted text (the user deletes).
struct FormattedValue {
    QString text;
    bool isErasing = false;
};

class MaskedInputFormatter {
public:
    struct Separator {
        QChar value;
        int index = 0;
    };

    explicit MaskedInputFormatter(QString mask);

    // Called for every edit of the field: the new value, formatted, with the
    // caret after the character just typed.
    [[nodiscard]] TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                                    const TextEditingValue& newValue);
    [[nodiscard]] FormattedValue applyMask(const QString& text);

    [[nodiscard]] const QString& mask() const { return mask_; }
    [[nodiscard]] const QString& lastValue() const { return lastValue_; }

private:
    void _prepareMask();
    [[nodiscard]] int _countSeparators(const QString& text);
    [[nodiscard]] QString _removeSeparators(const QString& text) const;
    [[nodiscard]] std::optional<Separator> _getSeparatorForIndex(int index) const;
    [[nodiscard]] bool isSeparator(QChar ch) const;
    [[nodiscard]] static bool isDigit(QChar ch);

    QString mask_;
    const QChar anyCharMarker_ = u'#';
    const QChar digitMarker_ = u'0';
    std::vector<Separator> separators_;
    QString lastValue_;
};
