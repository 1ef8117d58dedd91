#pragma once
// The receipt of an accepted ballot: when and where it was accepted, the
// digest of the ballot, the server's signed answer, and the verdict: whether
// the answer's signature verifies against the server key the profile keeps,
// whether the kept ballot is still the signed one, and what the answer names.

#include "core/objects/ballot_receipt.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class ReceiptDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReceiptDialog(const BallotReceipt& receipt, QWidget* parent = nullptr);

    [[nodiscard]] const ReceiptVerdict& verdict() const { return verdict_; }
    // One line per check.
    [[nodiscard]] QLabel* verdictLabel() const { return verdictLabel_; }
    [[nodiscard]] QPlainTextEdit* answerView() const { return answer_; }
    [[nodiscard]] QPushButton* closeButton() const { return close_; }

private:
    ReceiptVerdict verdict_;
    QLabel* verdictLabel_ = nullptr;
    QPlainTextEdit* answer_ = nullptr;
    QPushButton* close_ = nullptr;
};
