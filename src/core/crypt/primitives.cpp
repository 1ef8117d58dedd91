/*
 * Wraps OpenSSL's random source, digests, HMAC and AES-256-CBC in functions that take Qt byte
 * views and return owned buffers. Secrets, SHA-256 digests and decrypted text come back as
 * SecretBytes, other results as QByteArray. The two AES functions check lengths first, then run
 * init, update and final on a context freed on every path, and report problems as a Result,
 * whereas a failing random source ends the process.
 */
#include "core/crypt/primitives.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <memory>

namespace primitives {
namespace {

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

const auto* u8(QByteArrayView v) {
    return reinterpret_cast<const unsigned char*>(v.data());
}

// Serves both QByteArray and SecretBytes, which must already have their final size: the existing
// bytes are overwritten in place.
template <typename Buffer>
void fillRandom(Buffer& buffer) {
    if (buffer.size() == 0) {
        return;
    }
    // A random source that fails leaves nothing safe to do: keys or nonces
    // made without it must never exist.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(buffer.data()), int(buffer.size())) != 1) {
        std::abort();
    }
}

QByteArray digest(const EVP_MD* md, QByteArrayView data) {
    // The buffer takes its size from the digest itself, 16 bytes for MD5.
    QByteArray out(EVP_MD_get_size(md), Qt::Uninitialized);
    unsigned int len = 0;
    EVP_Digest(data.data(), size_t(data.size()), reinterpret_cast<unsigned char*>(out.data()), &len,
               md, nullptr);
    return out;
}

}  // namespace

QByteArray randomBytes(qsizetype count) {
    QByteArray out(count, '\0');
    fillRandom(out);
    return out;
}

SecretBytes randomSecret(qsizetype count) {
    SecretBytes out(std::size_t(count), 0);
    fillRandom(out);
    return out;
}

SecretBytes sha256(QByteArrayView data) {
    // Hashes straight into the SecretBytes instead of going through digest, so no copy of the
    // result passes through an ordinary QByteArray.
    SecretBytes out(32, 0);
    unsigned int len = 0;
    EVP_Digest(data.data(), size_t(data.size()), out.data(), &len, EVP_sha256(), nullptr);
    return out;
}

QByteArray md5(QByteArrayView data) {
    return digest(EVP_md5(), data);
}

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data) {
    QByteArray out(32, Qt::Uninitialized);
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), u8(data), size_t(data.size()),
         reinterpret_cast<unsigned char*>(out.data()), &len);
    return out;
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Empty inputs of equal length count as equal without their data pointers being used.
    return a.isEmpty() || CRYPTO_memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

Result<QByteArray> aes256CbcEncrypt(QByteArrayView key, QByteArrayView iv, QByteArrayView clear) {
    if (key.size() != 32 || iv.size() != 16) {
        return Result<QByteArray>::failure(QStringLiteral("Invalid AES key or IV length"));
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // PKCS#7 adds 1 to 16 bytes, so 16 spare bytes are always enough. For 20 clear bytes the
    // buffer has 36: update writes 16, final writes the padded last 16, and the resize below trims
    // to 32. A clear text of 16 bytes also grows to 32, as a whole pad block is added.
    QByteArray out(clear.size() + 16, Qt::Uninitialized);
    int len1 = 0;
    int len2 = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, u8(key), u8(iv)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), dst, &len1, u8(clear), int(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), dst + len1, &len2) != 1) {
        return Result<QByteArray>::failure(QStringLiteral("AES encryption failed"));
    }
    out.resize(len1 + len2);
    return out;
}

Result<SecretBytes> aes256CbcDecrypt(QByteArrayView key, QByteArrayView iv,
                                     QByteArrayView cipherText) {
    if (key.size() != 32 || iv.size() != 16) {
        return Result<SecretBytes>::failure(QStringLiteral("Invalid AES key or IV length"));
    }
    if (cipherText.isEmpty() || cipherText.size() % 16 != 0) {
        return Result<SecretBytes>::failure(QStringLiteral("Invalid cipherText length: ") +
                                            QString::number(cipherText.size()));
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // Padding is checked by hand below so that every bad pad gives one error.
    SecretBytes out(std::size_t(cipherText.size()), 0);
    int len1 = 0;
    int len2 = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, u8(key), u8(iv)) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &len1, u8(cipherText), int(cipherText.size())) !=
            1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + len1, &len2) != 1) {
        return Result<SecretBytes>::failure(QStringLiteral("AES decryption failed"));
    }
    const std::size_t total = std::size_t(len1 + len2);
    // The last byte gives the pad length, and that many trailing bytes must all hold the same
    // value. With 16 bytes ending in five bytes of 5, the loop checks indexes 15 down to 11 and 11
    // clear bytes remain. The length check above guarantees at least 16 bytes, so the indexes
    // cannot fall below 0; a pad of 16 in a single block leaves an empty result.
    const std::uint8_t pad = out[total - 1];
    bool padOk = pad >= 1 && pad <= 16;
    for (std::size_t i = 0; padOk && i < pad; ++i) {
        padOk = out[total - 1 - i] == pad;
    }
    if (!padOk) {
        return Result<SecretBytes>::failure(QStringLiteral("Invalid or corrupted pad block"));
    }
    out.resize(total - pad);
    return out;
}

}  // namespace primitives
