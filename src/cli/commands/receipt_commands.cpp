// receipts and receipt verify.
#include "cli/cli_failure.h"
#include "cli/cli_session.h"
#include "cli/commands/cli_command.h"
#include "cli/text_table.h"
#include "core/objects/receipt_store.h"
#include "core/services/main_controller.h"
#include "core/utils/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Lists the kept receipts of a profile, optionally writing each one shown to a file, and checks a
// single receipt file. Both commands call BallotReceipt::verify and turn the verdict into text
// and, through receiptJson, into JSON. Listing has to unlock a profile before it opens the
// ReceiptStore on the user box, whereas checking a file needs no profile. A bad verdict changes
// the exit status only when a single file is checked; in the list it is just shown in its row.
QString localTime(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// The answer's naming, or a contradiction of the kept ballot.
ReceiptVerdict::Naming overallNaming(const ReceiptVerdict& verdict) {
    // contradicts() is asked first, so a receipt whose own naming is "names" is still reported as
    // contradicting. Output that read verdict.naming directly would lose that.
    return verdict.contradicts() ? ReceiptVerdict::Naming::contradicts : verdict.naming;
}

// Gives the fixed keys used in the JSON. The contradicts case leaves the switch for the final
// return, so the function returns a key on every path, and without a default label a compiler can
// warn about a new enumerator.
const char* namingKey(ReceiptVerdict::Naming naming) {
    switch (naming) {
        case ReceiptVerdict::Naming::names:
            return "names";
        case ReceiptVerdict::Naming::namesNothing:
            return "names_nothing";
        case ReceiptVerdict::Naming::contradicts:
            break;
    }
    return "contradicts";
}

// Shared by the list and the single check, so both give a receipt the same fields. The overall
// result "valid" stands beside "signature_valid", which lets a reader see whether the signature or
// something else was the cause.
Value receiptJson(const BallotReceipt& receipt, const ReceiptVerdict& verdict) {
    Value json{{"accepted_at", str(receipt.acceptedAt.toString(Qt::ISODateWithMs))},
               {"server", str(receipt.serverUrl)},
               {"event", str(receipt.eventId)},
               {"voting", str(receipt.votingId)},
               {"title", str(receipt.votingTitle)},
               {"ballot_sha256", str(receipt.ballotSha256())},
               {"valid", verdict.valid()},
               {"signature_valid", verdict.signatureValid},
               {"naming", namingKey(overallNaming(verdict))}};
    // The key is added only if the verdict covers a ballot. When it is absent there was no ballot
    // to check, which is not the same as false.
    if (verdict.ballot) {
        json["ballot_signature_valid"] = verdict.ballot->signatureValid;
    }
    return json;
}

// "<event>_<voting>_<UTC time>.receipt", with anything but letters, digits,
// "-" and "." in the ids made "_".
QString exportName(const BallotReceipt& receipt) {
    // The last hyphen in the class is a literal one. Event "a/b", voting "7" and 2024-03-05
    // 14:07:09.123 UTC give "a_b_7_20240305-140709123.receipt". Replacing the slash matters
    // because the name is joined to a folder path.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9.-]"));
    QString name = receipt.eventId + u'_' + receipt.votingId + u'_' +
                   receipt.acceptedAt.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    name.replace(unsafe, QStringLiteral("_"));
    return name + QStringLiteral(".receipt");
}

// Creates the folder if needed, even when there are no receipts to write. The first failed write
// ends the command, and files written before it stay in place.
void exportReceipts(const std::vector<BallotReceipt>& receipts, const QString& folder) {
    if (!QFileInfo(folder).isDir()) {
        if (Status made = PrivateFiles::makeFolder(folder); !made) {
            failWith(CliStatus::kFailed, made.error());
        }
    }
    for (const BallotReceipt& receipt : receipts) {
        // The name depends only on the receipt, so exporting again to the same folder addresses
        // the same files.
        const QString path = QDir(folder).filePath(exportName(receipt));
        if (Status written = PrivateFiles::writeAtomically(path, receipt.toExportText().toUtf8());
            !written) {
            failWith(CliStatus::kFailed, written.error());
        }
    }
}

QCoro::Task<CliOutput> receipts(CliSession* session) {
    // Called for its effect, with the result unused: it has to precede userBox(), from which the
    // receipts are read.
    session->unlockProfile();
    const CliArguments& args = session->args();
    // value(0) returns an empty string when no argument was given, where at(0) would need one.
    // Empty then means no filter in the loop below.
    const QString eventId = args.positional.value(0);
    std::vector<BallotReceipt> shown;
    for (BallotReceipt& receipt : ReceiptStore(session->context().userBox()).all()) {
        if (eventId.isEmpty() || receipt.eventId == eventId) {
            shown.push_back(std::move(receipt));
        }
    }
    CliOutput printed;
    TextTable table({QStringLiteral("Zeit"), QStringLiteral("Veranstaltung"),
                     QStringLiteral("Abstimmung"), QStringLiteral("Signatur"),
                     QStringLiteral("Inhalt")});
    Value list = Value::array();
    for (const BallotReceipt& receipt : shown) {
        const ReceiptVerdict verdict = receipt.verify();
        table.addRow({localTime(receipt.acceptedAt), receipt.eventId, receipt.votingTitle,
                      ReceiptStore::validWord(verdict.signaturesValid()),
                      ReceiptStore::namingPhrase(overallNaming(verdict))});
        list.push_back(receiptJson(receipt, verdict));
    }
    printed.text = table.isEmpty() ? QStringLiteral("Keine Quittungen\n") : table.render();
    printed.json = {{"receipts", list}};
    // The export takes the receipts as filtered by event, whatever their verdict, so invalid ones
    // are written too. If it fails, the finished table is not returned either.
    if (args.exportDir) {
        exportReceipts(shown, *args.exportDir);
        // The count is filled in first and brings no marker with it, so a folder name containing
        // "%1" stays as typed.
        printed.text += QStringLiteral("%1 Quittung(en) exportiert nach %2\n")
                            .arg(shown.size())
                            .arg(*args.exportDir);
        printed.json["exported_to"] = str(*args.exportDir);
    }
    co_return printed;
}

// An unreadable file and a text that is no receipt both end with kUsage. That leaves kFailed for a
// receipt that was read but did not hold up, the distinction the usage text promises.
QCoro::Task<CliOutput> verifyReceipt(CliSession* session) {
    const QString path = session->args().positional.at(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(CliStatus::kUsage, QStringLiteral("Datei nicht lesbar: ") + path);
    }
    const Result<BallotReceipt> read = BallotReceipt::fromText(QString::fromUtf8(file.readAll()));
    if (!read) {
        failWith(CliStatus::kUsage, QStringLiteral("Keine Quittung: ") + path);
    }
    const ReceiptVerdict verdict = read->verify();
    CliOutput printed;
    printed.text =
        QStringLiteral("%1 (%2)\n%3\n%4\nBallot-SHA256: %5\n")
            .arg(read->votingTitle, read->eventId, ReceiptStore::acceptedLine(read->acceptedAt),
                 read->serverUrl, read->ballotSha256()) +
        ReceiptStore::verdictLines(verdict).join(u'\n') + u'\n';
    printed.json = receiptJson(*read, verdict);
    // An invalid receipt does not go through failWith: the details are still printed, and only the
    // status tells a script about the result.
    printed.status = verdict.valid() ? CliStatus::kOk : CliStatus::kFailed;
    co_return printed;
}

}  // namespace

// The minimum of 0 for receipts fits its use of value(0), and the minimum of 1 for receipt verify
// fits its at(0).
std::vector<CliCommand> receiptCommands() {
    return {
        {.name = QStringLiteral("receipts"),
         .minArguments = 0,
         .maxArguments = 1,
         .options = {QStringLiteral("--export")},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  receipts [EVENT] [--export DIR]  Quittungen angenommener Stimmzettel; --export\n"
             "                               schreibt je eine Datei (ohne Stimmzettel)\n"),
         .run = &receipts},
        {.name = QStringLiteral("receipt verify"),
         .minArguments = 1,
         .maxArguments = 1,
         .options = {},
         .requiredOptions = {},
         .usage = QStringLiteral(
             "  receipt verify FILE          prüft eine exportierte Quittung: Ende 0 gültig,\n"
             "                               1 ungültig oder widersprüchlich, 2 nicht lesbar\n"),
         .run = &verifyReceipt},
    };
}
