/*
 * Turns request text into a checked IncomingMessage and answer maps into signed text. read()
 * parses first, then for a signed message checks key, signature and address in that order, and the
 * first check that fails decides the rejection. write() is the normal way out; the two faulty
 * variants call it and then alter its finished text, while writeStrict() signs text from a
 * different YAML writer.
 */
#include "envelope.h"

#include "core/objects/api_server.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/message_date.h"
#include "core/protocol/yaml_converter.h"
#include "core/protocol/yaml_writer.h"
#include "strict_yaml.h"

namespace {

// Expects both public keys in one base64 text, 64 bytes after decoding. Stray characters make the
// decoding fail instead of being skipped.
std::optional<PublicKeyPair> readKeys(const QString& text) {
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64) {
        return std::nullopt;
    }
    Result<PublicKeyPair> keys = MyEcCrypt::createPublicKeysFromConcat(decoded.decoded);
    return std::move(keys).toOptional();
}

// "id@host" split at its last "@".
std::optional<std::pair<QString, QString>> splitSender(const QString& from) {
    // An index of 0 is refused as well, so the id is never empty: "@host" gives nothing, while
    // "a@b@host" gives "a@b" and "host".
    const qsizetype at = from.lastIndexOf(u'@');
    if (at <= 0) {
        return std::nullopt;
    }
    return std::pair{from.left(at), from.mid(at + 1)};
}

QString textOf(const Value& map, const char* key) {
    return map.contains(key) ? toQString(map[key]).trimmed() : QString();
}

}  // namespace

OrRejection<IncomingMessage> Envelope::read(const QString& text, const QString& host) {
    Result<Value> parsed = YamlConverter::_toMap(text);
    if (!parsed || !parsed->is_object()) {
        return Rejections::kMalformedMessage;
    }
    IncomingMessage message;
    message.map = std::move(*parsed);
    message.type = textOf(message.map, "Message-Type");
    if (message.type.isEmpty()) {
        return Rejections::kMalformedMessage;
    }
    const auto sender = splitSender(textOf(message.map, "From"));
    // The start of the text decides whether a message is signed, not a key in the map. An unsigned
    // message returns early, with senderKeys empty and without a check of "To".
    message.isSigned = text.trimmed().startsWith(u"Signature");
    if (!message.isSigned) {
        if (sender) {
            message.senderId = sender->first;
        }
        return message;
    }

    message.senderKeyText = textOf(message.map, "Public-Key");
    message.senderKeys = readKeys(message.senderKeyText);
    if (!message.senderKeys) {
        return Rejections::kPublicKeyMalformed;
    }
    // The client's own check of signed texts, pointed at the key the request
    // carries: the same line handling on both sides of the wire.
    ApiServer signer{QString()};
    signer.publicKeyEd = message.senderKeys->ed;
    // The check runs over the text as received, not over the parsed map, because writing the map
    // again could change bytes that the signature covers.
    if (!HttpController::_verifyResponseSignature(signer, text)) {
        return Rejections::kSignatureInvalid;
    }
    const QString to = textOf(message.map, "To").toLower();
    if (!sender || sender->first.isEmpty() || sender->second.toLower() != to ||
        to != host.toLower()) {
        return Rejections::kWrongAddress;
    }
    message.senderId = sender->first;
    return message;
}

Result<QString> Envelope::write(Value map, const KeyPairEd& key, const QString& extraLines) {
    if (!map.contains("Date")) {
        map["Date"] = messageDate();
    }
    QString text = YamlWriter::write(map).trimmed();
    if (!extraLines.isEmpty()) {
        text += u'\n' + extraLines.trimmed();
    }
    Result<QString> signedText = HttpController::_addSignatureToMessage(text, key);
    if (!signedText) {
        return signedText;
    }
    return *signedText + u'\n';
}

Result<QString> Envelope::writeStrict(const Value& map, const KeyPairEd& key) {
    Result<QString> signedText =
        HttpController::_addSignatureToMessage(StrictYaml::write(map).trimmed(), key);
    if (!signedText) {
        return signedText;
    }
    // Only the first line, the signature, loses its quotes; quotes in the body are signed content
    // and stay. The line ends become CR LF after signing, so the signature is made over text with
    // plain line feeds.
    const qsizetype firstBreak = signedText->indexOf(u'\n');
    QString text = signedText->left(firstBreak).remove(u'\'') + signedText->mid(firstBreak) + u'\n';
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

Result<QString> Envelope::writeWithBadSignature(Value map, const KeyPairEd& key) {
    // write() makes sure that there is a "Date", and the signature line stands before it, so the
    // search for a line break followed by "Date: " has something to find.
    Result<QString> text = write(std::move(map), key);
    if (!text) {
        return text;
    }
    // A changed date keeps the answer readable; only the signature fails.
    return text->replace(QStringLiteral("\nDate: "), QStringLiteral("\nDate: 1"));
}

Result<QString> Envelope::writeWithForeignSignature(Value map, const KeyPairEd& key) {
    // The map is copied here because it is needed again for the second text. That one differs only
    // in its date, which is enough to give it another signature under the same key.
    Result<QString> text = write(map, key);
    Value other = std::move(map);
    other["Date"] = "2000-01-01T00:00:00+00:00";
    Result<QString> foreign = write(std::move(other), key);
    if (!text || !foreign) {
        return text ? foreign : text;
    }
    // Joins the first line of the foreign text to everything from the first line break of the own
    // text on.
    const qsizetype ownLine = text->indexOf(u'\n');
    const qsizetype foreignLine = foreign->indexOf(u'\n');
    return foreign->left(foreignLine) + text->mid(ownLine);
}
