/*
 * Shows a ballot receipt for reading: form rows for its data, the server's answer as text, and the
 * verdict below. The receipt is verified once, while the dialog is constructed, and the verdict's
 * text, colour and property all come from that stored result. The receipt itself is not kept, so
 * later changes to it do not show.
 */
#include "ui/voting/receipt_dialog.h"

#include "core/objects/receipt_store.h"
#include "ui/widgets/theme.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kAnswerLines = 12;

// Makes a label whose text can be selected and copied. Plain text matters because titles and
// addresses come from the receipt and must not be read as markup.
QLabel* valueLabel(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

ReceiptDialog::ReceiptDialog(const BallotReceipt& receipt, QWidget* parent)
    : QDialog(parent), verdict_(receipt.verify()) {
    setObjectName(QStringLiteral("receiptDialog"));
    setWindowTitle(QStringLiteral("Quittung"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Abstimmung"),
                 valueLabel(receipt.votingTitle, QStringLiteral("receiptVoting")));
    form->addRow(QStringLiteral("Zeit"), valueLabel(ReceiptStore::acceptedLine(receipt.acceptedAt),
                                                    QStringLiteral("receiptTime")));
    form->addRow(QStringLiteral("Server"),
                 valueLabel(receipt.serverUrl, QStringLiteral("receiptServer")));
    QLabel* digest = valueLabel(receipt.ballotSha256(), QStringLiteral("receiptSha256"));
    digest->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    form->addRow(QStringLiteral("SHA-256 des Stimmzettels"), digest);

    // Shown with plain line breaks; the kept answer keeps the ones it came with.
    answer_ = new QPlainTextEdit(
        QString(receipt.answer).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    answer_->setObjectName(QStringLiteral("receiptAnswer"));
    answer_->setReadOnly(true);
    // Each line of the answer stays one line on screen; long ones scroll sideways.
    answer_->setLineWrapMode(QPlainTextEdit::NoWrap);
    answer_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Measured after the font is set, since the height depends on it: at 15 pixels a line, 12
    // lines give 180.
    answer_->setMinimumHeight(answer_->fontMetrics().lineSpacing() * kAnswerLines);

    verdictLabel_ = valueLabel(ReceiptStore::verdictLines(verdict_).join(u'\n'),
                               QStringLiteral("receiptVerdict"));
    verdictLabel_->setFont(Theme::font(Theme::bodySize, true));
    verdictLabel_->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(Theme::css(verdict_.valid() ? Theme::primaryDark : Theme::error)));
    // Lets other code read the outcome from the label without parsing its text or colour.
    verdictLabel_->setProperty("valid", verdict_.valid());

    close_ = new QPushButton(QStringLiteral("Schließen"));
    close_->setObjectName(QStringLiteral("receiptClose"));
    close_->setDefault(true);
    // Ends the dialog the same way as Escape does; there is nothing here to accept.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Signierte Antwort des Servers")));
    // The stretch gives the answer the height left over when the dialog grows.
    layout->addWidget(answer_, 1);
    layout->addWidget(verdictLabel_);
    layout->addWidget(close_, 0, Qt::AlignRight);
    resize(760, 520);
}
