#pragma once
// The program's public-key operations and digests: Ed25519 signing key pairs,
// X25519 key agreement, the public key pair text carried in messages, and the
// SHA-256 and MD5 digests that keys and identifiers derive from.

#include "core/crypt/primitives.h"
#include "core/utils/result.h"
#include "core/utils/secret_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>

struct evp_pkey_st;

// A public key is its raw bytes; the two kinds are distinct types so that an
// X25519 key can never be handed where an Ed25519 key is expected.
struct PublicKeyEd {
    QByteArray bytes;
    bool operator==(const PublicKeyEd&) const = default;
};

struct PublicKeyX {
    QByteArray bytes;
    bool operator==(const PublicKeyX&) const = default;
};

// The two public keys of an account or server, as read from its public key pair text.
struct PublicKeyPair {
    PublicKeyEd ed;
    PublicKeyX x;
};

// An Ed25519 signing pair: the 32-byte private seed and its public key. The
// prepared OpenSSL key is kept so that signing does not derive the public key
// again on every call.
class KeyPairEd {
public:
    [[nodiscard]] const SecretBytes& seed() const { return seed_; }
    [[nodiscard]] const PublicKeyEd& publicKey() const { return publicKey_; }

private:
    friend class MyEcCrypt;
    KeyPairEd(SecretBytes seed, PublicKeyEd publicKey, std::shared_ptr<evp_pkey_st> key)
        : seed_(std::move(seed)), publicKey_(std::move(publicKey)), key_(std::move(key)) {}
    SecretBytes seed_;
    PublicKeyEd publicKey_;
    std::shared_ptr<evp_pkey_st> key_;
};

// An X25519 key-agreement pair; the private key is held clamped.
class KeyPairX {
public:
    [[nodiscard]] const SecretBytes& privateKey() const { return privateKey_; }
    [[nodiscard]] const PublicKeyX& publicKey() const { return publicKey_; }

private:
    friend class MyEcCrypt;
    KeyPairX(SecretBytes privateKey, PublicKeyX publicKey, std::shared_ptr<evp_pkey_st> key)
        : privateKey_(std::move(privateKey)),
          publicKey_(std::move(publicKey)),
          key_(std::move(key)) {}
    SecretBytes privateKey_;
    PublicKeyX publicKey_;
    std::shared_ptr<evp_pkey_st> key_;
};

class MyEcCrypt {
public:
    // New pairs from the secure random source; failures are logged and give none.
    [[nodiscard]] static std::optional<KeyPairEd> createKeyPairEd();
    [[nodiscard]] static std::optional<KeyPairX> createKeyPairX();

    [[nodiscard]] static Result<KeyPairEd> createKeyPairEdFromSeed(QByteArrayView seed);
    // The seed is copied and clamped; the pair holds the clamped bytes.
    [[nodiscard]] static Result<KeyPairX> createKeyPairXFromSeed(QByteArrayView seed);

    // Wrap public key bytes as they are; their length is checked where they are used.
    [[nodiscard]] static PublicKeyEd createPublicKeyEdFromSeed(QByteArrayView bytes);
    [[nodiscard]] static PublicKeyX createPublicKeyXFromSeed(QByteArrayView bytes);

    // Base64 of the Ed25519 key bytes followed by the X25519 key bytes.
    [[nodiscard]] static QString concatPublicKeys(const PublicKeyEd& publicKeyEd,
                                                  const PublicKeyX& publicKeyX);
    // `bytes` is the decoded public key pair text: bytes 0..31 are the Ed25519
    // key, the rest the X25519 key.
    [[nodiscard]] static Result<PublicKeyPair> createPublicKeysFromConcat(QByteArrayView bytes);

    // MD5 of the key bytes as 32 lowercase hexadecimal digits (the profile id).
    [[nodiscard]] static QString hashFromPublicKeyX(const PublicKeyX& publicKeyX);

    // SHA-256 over one byte per element: the element's low 8 bits. Takes byte
    // buffers as well as UTF-16 units (PwdBytes, QString) and integer lists.
    template <std::ranges::contiguous_range Units>
    [[nodiscard]] static SecretBytes hashSha256(const Units& units);
    template <std::ranges::contiguous_range Units>
    [[nodiscard]] static QString hashSha256AsB64(const Units& units) {
        return QString::fromLatin1(hashSha256(units).view().toByteArray().toBase64());
    }

    // Pure Ed25519 over the UTF-8 bytes of `text`, as Base64 with padding.
    [[nodiscard]] static Result<QString> createSignatureString(const QString& text,
                                                               const KeyPairEd& keyPairEd);
    // False for a well-formed signature that does not match; an error for a
    // signature text that is not Base64 or keys and signatures of the wrong length.
    [[nodiscard]] static Result<bool> verifySignature(const QString& text,
                                                      const QString& signatureB64,
                                                      const PublicKeyEd& publicKeyEd);

    [[nodiscard]] static Result<SecretBytes> sharedSecretWithKeyPairX(
        const KeyPairX& keyPairX, const PublicKeyX& remotePublicKeyX);

private:
    template <typename Unit>
    static std::uint8_t _lowByte(Unit unit) {
        if constexpr (std::is_same_v<Unit, QChar>) {
            return std::uint8_t(unit.unicode() & 0xFF);
        } else {
            return std::uint8_t(unit & 0xFF);
        }
    }
};

template <std::ranges::contiguous_range Units>
SecretBytes MyEcCrypt::hashSha256(const Units& units) {
    using Unit = std::remove_cv_t<std::ranges::range_value_t<Units>>;
    if constexpr (sizeof(Unit) == 1) {
        return primitives::sha256(
            QByteArrayView(reinterpret_cast<const char*>(std::ranges::data(units)),
                           qsizetype(std::ranges::size(units))));
    } else {
        // Wider units may be password characters: the narrowed copy is wiped too.
        SecretBytes low;
        low.reserve(std::size_t(std::ranges::size(units)));
        for (const auto& unit : units) {
            low.push_back(_lowByte<Unit>(unit));
        }
        return primitives::sha256(low.view());
    }
}
