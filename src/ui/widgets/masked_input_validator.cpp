/*
 * Treats each call as a change from the text returned last, so calls must come in the order of the
 * edits; text and caret are written back in place.
 */
#include "ui/widgets/masked_input_validator.h"

MaskedInputValidator::MaskedInputValidator(const QString& mask, QObject* parent)
    : QValidator(parent), formatter_(mask) {}

QValidator::State MaskedInputValidator::validate(QString& input, int& pos) const {
    const TextEditingValue before{previous_, int(previous_.size()), int(previous_.size())};
    const TextEditingValue after = formatter_.formatEditUpdate(before, {input, pos, pos});
    input = after.text;
    pos = after.selectionEnd;
    previous_ = after.text;
    return Acceptable;
}
