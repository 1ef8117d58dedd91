#pragma once
// Thin RAII wrappers over OpenSSL's libcrypto for the standard primitives the
// program builds on: secure random, SHA-256, MD5, HMAC-SHA256 and AES-256-CBC
// with PKCS#7 padding. Everything above uses these; nothing else calls OpenSSL
// for these primitives.

#include "core/utils/result.h"
#include "core/utils/secret_bytes.h"

#include <QByteArray>
#include <QByteArrayView>

namespace primitives {

// Bytes from the operating system's cryptographically secure random source.
[[nodiscard]] QByteArray randomBytes(qsizetype count);
[[nodiscard]] SecretBytes randomSecret(qsizetype count);

[[nodiscard]] SecretBytes sha256(QByteArrayView data);
[[nodiscard]] QByteArray md5(QByteArrayView data);
[[nodiscard]] QByteArray hmacSha256(QByteArrayView key, QByteArrayView data);

// Compares in time that depends only on the lengths.
[[nodiscard]] bool constantTimeEquals(QByteArrayView a, QByteArrayView b);

// AES-256-CBC; the key must be 32 bytes and the IV 16 bytes.
[[nodiscard]] Result<QByteArray> aes256CbcEncrypt(QByteArrayView key, QByteArrayView iv,
                                                  QByteArrayView clear);
// Fails with "Invalid cipherText length: N" when the length is not a positive
// multiple of 16, and with "Invalid or corrupted pad block" for bad padding.
[[nodiscard]] Result<SecretBytes> aes256CbcDecrypt(QByteArrayView key, QByteArrayView iv,
                                                   QByteArrayView cipherText);

}  // namespace primitives
