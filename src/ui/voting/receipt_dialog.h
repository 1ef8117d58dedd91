#pragma once
// The receipt of an accepted ballot: when and where it was accepted, the
// digest of the ballot, the server's signed answer and whether the answer's
// signature verifies against the server key the profile keeps.

#include "core/objects/ballot_receipt.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class ReceiptDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReceiptDialog(const BallotReceipt& receipt, QWidget* parent = nullptr);

    [[nodiscard]] bool signatureValid() const { return valid_; }
    [[nodiscard]] QLabel* verdictLabel() const { return verdict_; }
    [[nodiscard]] QPlainTextEdit* answerView() const { return answer_; }
    [[nodiscard]] QPushButton* closeButton() const { return close_; }

private:
    bool valid_ = false;
    QLabel* verdict_ = nullptr;
    QPlainTextEdit* answer_ = nullptr;
    QPushButton* close_ = nullptr;
};
