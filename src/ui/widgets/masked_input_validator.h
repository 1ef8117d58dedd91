#pragma once
// Puts a MaskedInputFormatter into a line edit: every edit of the field is
// formatted after the mask before the field shows it, with the caret after
// the character just typed. One validator belongs to one field.

#include "core/utils/masked_input_formatter.h"

#include <QValidator>

class MaskedInputValidator : public QValidator {
    Q_OBJECT
public:
    explicit MaskedInputValidator(const QString& mask, QObject* parent = nullptr);

    // The line edit hands in the text after the edit and the caret; both come
    // back formatted, and the result is always taken.
    State validate(QString& input, int& pos) const override;

private:
    // validate() is const by the toolkit's contract, but the formatter keeps
    // the text of the previous edit to tell typing from deleting.
    mutable MaskedInputFormatter formatter_;
    mutable QString previous_;
};
