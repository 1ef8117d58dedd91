#pragma once
// The program's two symmetric formats on AES-256-CBC with PKCS#7: keys at rest
// (nonce, HMAC-SHA256, ciphertext; keyed by the profile password) and message
// fields ("IV:ciphertext" in Base64; keyed by an X25519 shared secret).

#include "core/crypt/my_ec_crypt.h"
#include "core/utils/result.h"
#include "core/utils/secret_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class MyAesCrypt {
public:
    // nonce(16) || HMAC-SHA256(key, ciphertext)(32) || ciphertext, with a fresh nonce.
    [[nodiscard]] static Result<QByteArray> encryptKey(QByteArrayView clearBytes,
                                                       const PwdBytes& pwdBytes);
    // The same with a given nonce, for reproducible output in tests. Never use
    // it for real data: a repeated nonce leaks equal clear prefixes.
    [[nodiscard]] static Result<QByteArray> encryptKeyWithNonce(QByteArrayView clearBytes,
                                                                const PwdBytes& pwdBytes,
                                                                QByteArrayView nonce);
    // The MAC is checked before anything is decrypted; a wrong password fails there.
    [[nodiscard]] static Result<SecretBytes> decryptKey(QByteArrayView storedBytes,
                                                        const PwdBytes& pwdBytes);

    // "IV:ciphertext", both Base64, keyed by SHA-256 of the shared secret of
    // the own pair and the remote public key.
    [[nodiscard]] static Result<QString> encryptMessage(const KeyPairX& keyPairX,
                                                        const QString& clearText,
                                                        const PublicKeyX& remotePublicKeyX);
    // The same with a given IV text, for reproducible output in tests.
    [[nodiscard]] static Result<QString> encryptMessageWithIv(const QString& ivText,
                                                              const KeyPairX& keyPairX,
                                                              const QString& clearText,
                                                              const PublicKeyX& remotePublicKeyX);
    // Failures are logged as warnings (without key or clear text) and returned.
    [[nodiscard]] static Result<QString> decryptMessage(const KeyPairX& keyPairX,
                                                        const QString& fieldText,
                                                        const PublicKeyX& remotePublicKeyX);

    // Base64 of 16 fresh random bytes.
    [[nodiscard]] static QString aesCreateIV();

private:
    [[nodiscard]] static Result<QString> _aesEncryptWithEc(const QString& ivText,
                                                           const KeyPairX& keyPairX,
                                                           const QString& clearText,
                                                           const PublicKeyX& remotePublicKeyX);
    [[nodiscard]] static Result<QString> _aesDecryptWithEc(const QString& ivText,
                                                           const KeyPairX& keyPairX,
                                                           const QString& cipherText,
                                                           const PublicKeyX& remotePublicKeyX);
    // The key stays in wiped memory rather than travelling as Base64 text.
    [[nodiscard]] static Result<QString> _aesEncryptWithPwd(const SecretBytes& key,
                                                            const QString& ivText,
                                                            const QString& clearText);
    [[nodiscard]] static Result<QString> _aesDecryptWithPwd(const SecretBytes& key,
                                                            const QString& ivText,
                                                            const QString& cipherText);
    [[nodiscard]] static Result<SecretBytes> _messageKey(const KeyPairX& keyPairX,
                                                         const PublicKeyX& remotePublicKeyX);
};
