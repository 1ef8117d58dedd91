/*
 * Makes Ed25519 and X25519 key pairs from 32-byte seeds and uses them to sign text, verify
 * signatures and agree on a shared secret. Creating a random pair goes through the same seed
 * function as a given seed, and both kinds read their public half back from OpenSSL with
 * rawPublicKey. The finished OpenSSL key is stored in the pair, where signing and key agreement
 * pick it up again. Failures come back as Result values, and opensslError empties the thread's
 * OpenSSL error queue as it builds their text.
 */
#include "core/crypt/my_ec_crypt.h"

#include "core/utils/log.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace {

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

constexpr qsizetype keyLength = 32;
constexpr qsizetype signatureLength = 64;

// OpenSSL takes unsigned char pointers while Qt views give char. This only changes the pointer
// type, so the viewed bytes must outlive the call.
const auto* u8(QByteArrayView v) {
    return reinterpret_cast<const unsigned char*>(v.data());
}

// The reason OpenSSL gives for its last failure, and a clean error queue.
QString opensslError(const char* what) {
    // ERR_get_error removes the earliest queued entry, and the rest are dropped so that they
    // cannot turn up in the message of a later, unrelated failure. The code is 0 when OpenSSL
    // queued nothing, for example when a pair holds no key; then the plain text stands alone.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return QString::fromLatin1(what);
    }
    char reason[256] = {};
    ERR_error_string_n(code, reason, sizeof reason);
    return QString::fromLatin1(what) + QStringLiteral(" (") + QString::fromLatin1(reason) + u')';
}

// Hands the single owner over to a shared one, so copies of a key pair refer to one OpenSSL key.
// The deleter travels inside the shared_ptr, which lets the header get by with a forward
// declaration of evp_pkey_st.
std::shared_ptr<evp_pkey_st> share(Pkey key) {
    return {key.release(), PkeyDeleter()};
}

Result<QByteArray> rawPublicKey(EVP_PKEY* key) {
    QByteArray out(keyLength, '\0');
    // Passed in as the buffer's capacity and overwritten with the number of bytes written, hence
    // the second check against 32 below.
    std::size_t len = std::size_t(out.size());
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(out.data()), &len) != 1 ||
        len != std::size_t(keyLength)) {
        return Result<QByteArray>::failure(opensslError("Cannot read the public key"));
    }
    return out;
}

}  // namespace

std::optional<KeyPairEd> MyEcCrypt::createKeyPairEd() {
    // The temporary secret lives until the end of this full expression, and the pair takes its own
    // copy of the seed, so the view does not dangle.
    auto pair = createKeyPairEdFromSeed(primitives::randomSecret(keyLength).view());
    if (!pair) {
        Log::e(QStringLiteral("MyEcCrypt"),
               QStringLiteral("createKeyPairEd; error: ") + pair.error());
        return std::nullopt;
    }
    return std::move(pair).toOptional();
}

std::optional<KeyPairX> MyEcCrypt::createKeyPairX() {
    auto pair = createKeyPairXFromSeed(primitives::randomSecret(keyLength).view());
    if (!pair) {
        Log::e(QStringLiteral("MyEcCrypt"),
               QStringLiteral("createKeyPairX; error: ") + pair.error());
        return std::nullopt;
    }
    return std::move(pair).toOptional();
}

Result<KeyPairEd> MyEcCrypt::createKeyPairEdFromSeed(QByteArrayView seed) {
    if (seed.size() != keyLength) {
        return Result<KeyPairEd>::failure(QStringLiteral("Seed must have 32 bytes"));
    }
    Pkey key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, u8(seed), std::size_t(keyLength)));
    if (!key) {
        return Result<KeyPairEd>::failure(opensslError("Cannot make the Ed25519 key"));
    }
    auto publicBytes = rawPublicKey(key.get());
    if (!publicBytes) {
        return Result<KeyPairEd>::failure(publicBytes.error());
    }
    // The seed is kept exactly as given, unlike the X25519 private key, which is stored clamped.
    return KeyPairEd(SecretBytes(seed), PublicKeyEd{std::move(publicBytes).value()},
                     share(std::move(key)));
}

Result<KeyPairX> MyEcCrypt::createKeyPairXFromSeed(QByteArrayView seed) {
    if (seed.size() != keyLength) {
        return Result<KeyPairX>::failure(QStringLiteral("Seed must be 32 bytes"));
    }
    // Clamping clears the low three bits of the first byte and the top bit of the last, then sets
    // the last byte's second-highest bit. A first byte of 0xFF becomes 0xF8; a last byte of 0x00
    // becomes 0x40 and 0xFF becomes 0x7F. Seeds differing only in these bits therefore give the
    // same pair.
    SecretBytes clamped(seed);
    clamped[0] &= 0xF8;
    clamped[31] &= 0x7F;
    clamped[31] |= 0x40;
    Pkey key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, clamped.data(), clamped.size()));
    if (!key) {
        return Result<KeyPairX>::failure(opensslError("Cannot make the X25519 key"));
    }
    auto publicBytes = rawPublicKey(key.get());
    if (!publicBytes) {
        return Result<KeyPairX>::failure(publicBytes.error());
    }
    return KeyPairX(std::move(clamped), PublicKeyX{std::move(publicBytes).value()},
                    share(std::move(key)));
}

PublicKeyEd MyEcCrypt::createPublicKeyEdFromSeed(QByteArrayView bytes) {
    return PublicKeyEd{bytes.toByteArray()};
}

PublicKeyX MyEcCrypt::createPublicKeyXFromSeed(QByteArrayView bytes) {
    return PublicKeyX{bytes.toByteArray()};
}

// Two 32-byte keys give 64 bytes and so 88 Base64 characters. The order must match
// createPublicKeysFromConcat, which splits at byte 32.
QString MyEcCrypt::concatPublicKeys(const PublicKeyEd& publicKeyEd, const PublicKeyX& publicKeyX) {
    return QString::fromLatin1((publicKeyEd.bytes + publicKeyX.bytes).toBase64());
}

Result<PublicKeyPair> MyEcCrypt::createPublicKeysFromConcat(QByteArrayView bytes) {
    // Only the first key's length is enforced. With 64 bytes both keys get 32; with 40 the X25519
    // key gets 8, which sharedSecretWithKeyPairX later refuses; with exactly 32 it is empty.
    if (bytes.size() < keyLength) {
        return Result<PublicKeyPair>::failure(
            QStringLiteral("RangeError: public key pair has %1 bytes, fewer than 32")
                .arg(bytes.size()));
    }
    return PublicKeyPair{createPublicKeyEdFromSeed(bytes.first(keyLength)),
                         createPublicKeyXFromSeed(bytes.sliced(keyLength))};
}

QString MyEcCrypt::hashFromPublicKeyX(const PublicKeyX& publicKeyX) {
    return QString::fromLatin1(primitives::md5(publicKeyX.bytes).toHex());
}

Result<QString> MyEcCrypt::createSignatureString(const QString& text, const KeyPairEd& keyPairEd) {
    const QByteArray message = text.toUtf8();
    MdCtx ctx(EVP_MD_CTX_new());
    unsigned char signature[signatureLength];
    std::size_t len = sizeof signature;
    // The digest argument is null because Ed25519 does its own hashing, and it works only through
    // the one-shot EVP_DigestSign, not through update calls. A moved-from pair has a null key_ and
    // ends here as a failure.
    if (!ctx || !keyPairEd.key_ ||
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, keyPairEd.key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &len, u8(message), std::size_t(message.size())) != 1 ||
        len != sizeof signature) {
        return Result<QString>::failure(opensslError("Ed25519 signing failed"));
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(signature), signatureLength).toBase64());
}

Result<bool> MyEcCrypt::verifySignature(const QString& text, const QString& signatureB64,
                                        const PublicKeyEd& publicKeyEd) {
    const auto decoded = QByteArray::fromBase64Encoding(
        signatureB64.toLatin1(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 maps characters outside Latin-1 to '?', which the decoder rejects.
    // Only the one canonical spelling counts (padding included, no unused bits
    // set): a signature must not stay valid under a changed character.
    if (!decoded || decoded.decoded.toBase64() != signatureB64.toLatin1()) {
        return Result<bool>::failure(QStringLiteral("FormatException: Invalid Base64 signature"));
    }
    if (publicKeyEd.bytes.size() != keyLength) {
        return Result<bool>::failure(QStringLiteral("Invalid public key length"));
    }
    const QByteArray& signature = decoded.decoded;
    if (signature.size() != signatureLength) {
        return Result<bool>::failure(QStringLiteral("Invalid signature length"));
    }
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, u8(publicKeyEd.bytes),
                                         std::size_t(keyLength)));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return Result<bool>::failure(opensslError("Ed25519 verification failed"));
    }
    const QByteArray message = text.toUtf8();
    // OpenSSL checks the point encodings and S < L and answers 0 for any
    // mismatch; there is nothing else it can fail on here.
    const int verdict = EVP_DigestVerify(ctx.get(), u8(signature), std::size_t(signature.size()),
                                         u8(message), std::size_t(message.size()));
    // A mismatch can leave entries in the queue, which would otherwise show up in the next
    // opensslError text. Any verdict other than 1 is reported as false, not as a failure.
    ERR_clear_error();
    return verdict == 1;
}

Result<SecretBytes> MyEcCrypt::sharedSecretWithKeyPairX(const KeyPairX& keyPairX,
                                                        const PublicKeyX& remotePublicKeyX) {
    if (remotePublicKeyX.bytes.size() != keyLength) {
        return Result<SecretBytes>::failure(QStringLiteral("Invalid public key length"));
    }
    Pkey remote(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, u8(remotePublicKeyX.bytes),
                                            std::size_t(keyLength)));
    // A pair without a key yields a null context, which the check below turns into a failure.
    PkeyCtx ctx(keyPairX.key_ ? EVP_PKEY_CTX_new(keyPairX.key_.get(), nullptr) : nullptr);
    SecretBytes secret(std::size_t(keyLength), 0);
    std::size_t len = secret.size();
    // OpenSSL refuses an all-zero result, which only a small-order remote key gives.
    if (!remote || !ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_derive_set_peer(ctx.get(), remote.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), secret.data(), &len) != 1 || len != secret.size()) {
        return Result<SecretBytes>::failure(opensslError("X25519 key agreement failed"));
    }
    return secret;
}
