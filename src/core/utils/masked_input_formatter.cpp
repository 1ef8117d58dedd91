/*
 * Reformats a field's text after the mask at each edit and works out where the caret goes.
 * formatEditUpdate runs the old and the new text through applyMask, then compares their separator
 * counts to shift the caret. The separator list is built from the mask on first use, and
 * lastValue_ carries the previous result from one edit to the next.
 */
#include "core/utils/masked_input_formatter.h"

#include <algorithm>
#include <utility>

MaskedInputFormatter::MaskedInputFormatter(QString mask) : mask_(std::move(mask)) {}

void MaskedInputFormatter::_prepareMask() {
    if (!separators_.empty()) {
        return;
    }
    for (int index = 0; index < mask_.size(); ++index) {
        const QChar ch = mask_.at(index);
        if (ch != anyCharMarker_ && ch != digitMarker_) {
            separators_.push_back({ch, index});
        }
    }
}

// Matches by character and not by place, so a typed character equal to a separator is dropped
// wherever it stands.
bool MaskedInputFormatter::isSeparator(QChar ch) const {
    return std::any_of(separators_.begin(), separators_.end(),
                       [ch](const Separator& separator) { return separator.value == ch; });
}

// Only the ASCII digits count: a full-width or Arabic-Indic digit is no digit
// of a participation code.
bool MaskedInputFormatter::isDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

QString MaskedInputFormatter::_removeSeparators(const QString& text) const {
    QString clean;
    clean.reserve(text.size());
    for (const QChar ch : text) {
        if (!isSeparator(ch)) {
            clean.append(ch);
        }
    }
    return clean;
}

int MaskedInputFormatter::_countSeparators(const QString& text) {
    _prepareMask();
    return int(
        std::count_if(text.begin(), text.end(), [this](QChar ch) { return isSeparator(ch); }));
}

std::optional<MaskedInputFormatter::Separator> MaskedInputFormatter::_getSeparatorForIndex(
    int index) const {
    const auto it =
        std::find_if(separators_.begin(), separators_.end(),
                     [index](const Separator& separator) { return separator.index == index; });
    if (it == separators_.end()) {
        return std::nullopt;
    }
    return *it;
}

FormattedValue MaskedInputFormatter::applyMask(const QString& text) {
    _prepareMask();
    const QString clean = _removeSeparators(text);
    // Compares the raw text with the result of the last edit, so lastValue_ must still hold the
    // previous value here.
    const bool isErasing = text.size() < lastValue_.size();

    // Separators are written ahead of the characters they follow, but only the
    // positions up to the last placed character are emitted: a trailing
    // separator would put the caret behind a character the user never typed.
    QString out;
    // The output grows in step with the mask, so j + 1 is its length after a placed character.
    // With "####-####", "12345" gives "1234-5" and a count of 6; "1234" gets the "-" appended too,
    // but is cut back to 4.
    int count = 0;
    int i = 0;
    for (int j = 0; j < mask_.size(); ++j) {
        if (const auto separator = _getSeparatorForIndex(j)) {
            out.append(separator->value);
            continue;
        }
        if (i >= clean.size()) {
            break;
        }
        const QChar ch = clean.at(i);
        // A wrong character at a digit place ends the result: it and everything after it are
        // dropped.
        if (mask_.at(j) == digitMarker_ && !isDigit(ch)) {
            break;
        }
        out.append(ch);
        count = j + 1;
        ++i;
    }
    out.truncate(count);
    return {out, isErasing};
}

TextEditingValue MaskedInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                        const TextEditingValue& newValue) {
    const FormattedValue oldFormatted = applyMask(oldValue.text);
    const FormattedValue newFormatted = applyMask(newValue.text);
    const int before = _countSeparators(oldFormatted.text);
    const int after = _countSeparators(newFormatted.text);
    // Set after both applyMask calls, since each reads the previous value.
    lastValue_ = newFormatted.text;

    int offset = newValue.selectionEnd;
    // Typing 5 after "1234" puts the raw caret at 5; the new text has one separator more, so it
    // moves to 6, the end of "1234-5".
    if (!newFormatted.isErasing) {
        offset += after - before;
    }
    // Erasing the 5 of "1234-5" leaves "1234-" with the caret at 5, but the formatted text is
    // "1234", so the caret is held at 4.
    offset = std::clamp(offset, 0, int(newFormatted.text.size()));
    return {newFormatted.text, offset, offset};
}
