/*
 * Encrypts two kinds of data with AES-256-CBC: key bytes under a password, and message texts under
 * a secret shared by two key pairs. The key functions produce a binary value of nonce, MAC and
 * ciphertext, and check the MAC before decrypting. The message functions produce text of the form
 * IV, colon, ciphertext, both in Base64; they derive the key in _messageKey and leave the cipher
 * work to the _aes...WithPwd pair. Errors travel back as failed results.
 */
#include "core/crypt/my_aes_crypt.h"

#include "core/crypt/primitives.h"
#include "core/utils/log.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

// These two lengths fix the layout of the stored value, so changing either makes existing values
// unreadable.
constexpr qsizetype nonceLength = 16;
constexpr qsizetype macLength = 32;

Result<QByteArray> fromBase64Strict(const QString& text, const QString& what) {
    // Decoding stops at the first invalid character instead of skipping it. A character outside
    // Latin-1 typically becomes "?" in toLatin1, which is not in the Base64 alphabet either.
    auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return Result<QByteArray>::failure(QStringLiteral("FormatException: Invalid Base64 ") +
                                           what);
    }
    return std::move(decoded.decoded);
}

Result<QByteArray> ivFromText(const QString& ivText) {
    auto iv = fromBase64Strict(ivText, QStringLiteral("IV"));
    // Only a successfully decoded IV is measured; a decoding error passes through unchanged. CBC
    // needs an IV of exactly one 16-byte block.
    if (iv && iv->size() != nonceLength) {
        return Result<QByteArray>::failure(QStringLiteral("Invalid IV length: ") +
                                           QString::number(iv->size()));
    }
    return iv;
}

// Strict: a wrong key yields garbage that is almost never valid UTF-8, and
// must not pass as a text full of replacement characters.
Result<QString> strictUtf8(const SecretBytes& bytes) {
    // ConvertInitialBom keeps a leading byte order mark as part of the text, so the message comes
    // back as it was written. Stateless makes a sequence cut off at the end an error; otherwise
    // the decoder would wait for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes.view());
    if (decoder.hasError()) {
        return Result<QString>::failure(QStringLiteral("FormatException: Invalid UTF-8 text"));
    }
    return text;
}

}  // namespace

Result<QByteArray> MyAesCrypt::encryptKey(QByteArrayView clearBytes, const PwdBytes& pwdBytes) {
    // A fresh random nonce for each call makes the same key under the same password encrypt to a
    // different value each time.
    return encryptKeyWithNonce(clearBytes, pwdBytes, primitives::randomBytes(nonceLength));
}

Result<QByteArray> MyAesCrypt::encryptKeyWithNonce(QByteArrayView clearBytes,
                                                   const PwdBytes& pwdBytes, QByteArrayView nonce) {
    if (nonce.size() != nonceLength) {
        return Result<QByteArray>::failure(QStringLiteral("Invalid nonce length: ") +
                                           QString::number(nonce.size()));
    }
    // Hashing turns a password of any length into the 32 bytes AES-256 needs; decryptKey has to
    // derive the key in the same way.
    const SecretBytes key = MyEcCrypt::hashSha256(pwdBytes);
    auto cipherText = primitives::aes256CbcEncrypt(key.view(), nonce, clearBytes);
    if (!cipherText) {
        return cipherText;
    }
    // The layout is nonce (bytes 0 to 15), MAC (16 to 47), ciphertext (from 48). A ciphertext of
    // 48 bytes thus gives 16 + 32 + 48 = 96 bytes.
    return nonce.toByteArray() + primitives::hmacSha256(key.view(), *cipherText) + *cipherText;
}

Result<SecretBytes> MyAesCrypt::decryptKey(QByteArrayView storedBytes, const PwdBytes& pwdBytes) {
    // At least 16 + 32 = 48 bytes must be there, because first() and sliced() below require ranges
    // inside the data; 47 bytes are refused.
    if (storedBytes.size() < nonceLength + macLength) {
        return Result<SecretBytes>::failure(QStringLiteral("Invalid stored key length: ") +
                                            QString::number(storedBytes.size()));
    }
    const SecretBytes key = MyEcCrypt::hashSha256(pwdBytes);
    // The three parts are views into storedBytes and copy nothing, so that buffer must stay alive
    // until the function returns.
    const QByteArrayView nonce = storedBytes.first(nonceLength);
    const QByteArrayView mac = storedBytes.sliced(nonceLength, macLength);
    const QByteArrayView cipherText = storedBytes.sliced(nonceLength + macLength);
    // Nothing is decrypted before the MAC holds, so a damaged or forged value
    // never reaches the padding check (no padding oracle).
    if (!primitives::constantTimeEquals(primitives::hmacSha256(key.view(), cipherText), mac)) {
        return Result<SecretBytes>::failure(
            QStringLiteral("SecretBox has wrong message authentication code (MAC)"));
    }
    return primitives::aes256CbcDecrypt(key.view(), nonce, cipherText);
}

Result<QString> MyAesCrypt::encryptMessage(const KeyPairX& keyPairX, const QString& clearText,
                                           const PublicKeyX& remotePublicKeyX) {
    // Each message gets its own IV, so equal texts to the same receiver do not give equal results.
    return encryptMessageWithIv(aesCreateIV(), keyPairX, clearText, remotePublicKeyX);
}

Result<QString> MyAesCrypt::encryptMessageWithIv(const QString& ivText, const KeyPairX& keyPairX,
                                                 const QString& clearText,
                                                 const PublicKeyX& remotePublicKeyX) {
    auto cipherText = _aesEncryptWithEc(ivText, keyPairX, clearText, remotePublicKeyX);
    if (!cipherText) {
        return cipherText;
    }
    // The colon cannot occur in Base64, so it separates the parts clearly. An IV from aesCreateIV
    // has 16 bytes, which is 24 characters, so the colon is then at index 24.
    return ivText + u':' + *cipherText;
}

Result<QString> MyAesCrypt::decryptMessage(const KeyPairX& keyPairX, const QString& fieldText,
                                           const PublicKeyX& remotePublicKeyX) {
    // split() returns at least one part even for an empty text, so first() and last() are valid
    // here.
    const QStringList parts = fieldText.split(u':');
    auto clear = _aesDecryptWithEc(parts.first(), keyPairX, parts.last(), remotePublicKeyX);
    if (!clear) {
        // Logged here and also returned, so the caller still has to handle the failure.
        Log::w(QStringLiteral("MyAesCrypt - "),
               QStringLiteral("decryptMessage; _aesDecryptWithEc failed; error: ") + clear.error());
    }
    return clear;
}

QString MyAesCrypt::aesCreateIV() {
    return QString::fromLatin1(primitives::randomBytes(nonceLength).toBase64());
}

Result<SecretBytes> MyAesCrypt::_messageKey(const KeyPairX& keyPairX,
                                            const PublicKeyX& remotePublicKeyX) {
    // Writer and reader each combine their own key pair with the other's public key; decryption
    // works only because both arrive at the same secret.
    auto secret = MyEcCrypt::sharedSecretWithKeyPairX(keyPairX, remotePublicKeyX);
    if (!secret) {
        return secret;
    }
    // The hash gives the 32 bytes that the AES-256 calls take as key.
    return MyEcCrypt::hashSha256(*secret);
}

Result<QString> MyAesCrypt::_aesEncryptWithEc(const QString& ivText, const KeyPairX& keyPairX,
                                              const QString& clearText,
                                              const PublicKeyX& remotePublicKeyX) {
    auto key = _messageKey(keyPairX, remotePublicKeyX);
    if (!key) {
        return Result<QString>::failure(key.error());
    }
    // The key goes in as it is: despite its name, the function called here expects a finished
    // 32-byte key and does not hash a password.
    return _aesEncryptWithPwd(*key, ivText, clearText);
}

Result<QString> MyAesCrypt::_aesDecryptWithEc(const QString& ivText, const KeyPairX& keyPairX,
                                              const QString& cipherText,
                                              const PublicKeyX& remotePublicKeyX) {
    auto key = _messageKey(keyPairX, remotePublicKeyX);
    if (!key) {
        return Result<QString>::failure(key.error());
    }
    return _aesDecryptWithPwd(*key, ivText, cipherText);
}

Result<QString> MyAesCrypt::_aesEncryptWithPwd(const SecretBytes& key, const QString& ivText,
                                               const QString& clearText) {
    // The IV is checked before the cipher runs, so a caller's own IV text must be valid Base64 of
    // 16 bytes.
    auto iv = ivFromText(ivText);
    if (!iv) {
        return Result<QString>::failure(iv.error());
    }
    // The text is encrypted as UTF-8, the encoding that _aesDecryptWithPwd expects when it reads
    // the result.
    auto cipherText = primitives::aes256CbcEncrypt(key.view(), *iv, clearText.toUtf8());
    if (!cipherText) {
        return Result<QString>::failure(cipherText.error());
    }
    return QString::fromLatin1(cipherText->toBase64());
}

Result<QString> MyAesCrypt::_aesDecryptWithPwd(const SecretBytes& key, const QString& ivText,
                                               const QString& cipherText) {
    auto iv = ivFromText(ivText);
    if (!iv) {
        return Result<QString>::failure(iv.error());
    }
    // IV and ciphertext are decoded separately, so the error text tells which of them was
    // malformed.
    auto cipherBytes = fromBase64Strict(cipherText, QStringLiteral("cipherText"));
    if (!cipherBytes) {
        return Result<QString>::failure(cipherBytes.error());
    }
    auto clear = primitives::aes256CbcDecrypt(key.view(), *iv, *cipherBytes);
    if (!clear) {
        return Result<QString>::failure(clear.error());
    }
    // The decrypted bytes stay in a SecretBytes until here; the returned QString is an ordinary
    // copy of the clear text.
    return strictUtf8(*clear);
}
