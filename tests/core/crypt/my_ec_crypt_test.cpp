/*
 * Checks the key handling of MyEcCrypt: Ed25519 signatures, X25519 key agreement, the text form of
 * a public key pair, SHA-256 and the profile id, and at the end the UUIDs of SUtil. Published
 * vectors pin the exact bytes; random pairs cover round trips and tampering. The tests also hold
 * the line between two kinds of failure: a well-formed signature that does not match gives a
 * result of false, while input of the wrong form gives an error.
 */
#include "core/crypt/my_ec_crypt.h"

#include "core/crypt/s_util.h"
#include "support/vectors.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString file = QStringLiteral("crypto-and-store.yaml");

QByteArray vec(const char* section, const char* key) {
    return vectors::hex(file, QString::fromLatin1(section), QString::fromLatin1(key));
}

// Unwraps the result for tests that need a pair; a failed creation is recorded with its error
// text. xPair does the same for X25519.
KeyPairEd edPair(const QByteArray& seed) {
    auto pair = MyEcCrypt::createKeyPairEdFromSeed(seed);
    EXPECT_TRUE(pair.ok()) << pair.error().toStdString();
    return std::move(pair).value();
}

KeyPairX xPair(const QByteArray& seed) {
    auto pair = MyEcCrypt::createKeyPairXFromSeed(seed);
    EXPECT_TRUE(pair.ok()) << pair.error().toStdString();
    return std::move(pair).value();
}

// The parameter is the name of a vector section, so a further vector needs only its name in the
// list of values below.
class Rfc8032Test : public ::testing::TestWithParam<const char*> {};

TEST_P(Rfc8032Test, DerivesSignsAndVerifiesLikeThePublishedVector) {
    const char* section = GetParam();
    const KeyPairEd pair = edPair(vec(section, "seed"));
    EXPECT_EQ(pair.publicKey().bytes.toHex(), vec(section, "public").toHex());
    // An Ed25519 pair gives its seed back unchanged, unlike an X25519 pair, which holds the
    // clamped form.
    EXPECT_EQ(pair.seed().view(), vec(section, "seed"));

    // Signing takes text and not bytes, so a vector's message must be valid UTF-8 to come through
    // this conversion unchanged.
    const QString message = QString::fromUtf8(vec(section, "message"));
    const auto signature = MyEcCrypt::createSignatureString(message, pair);
    ASSERT_TRUE(signature.ok());
    EXPECT_EQ(QByteArray::fromBase64(signature->toLatin1()).toHex(),
              vec(section, "signature").toHex());
    // A signature has 64 bytes, which base64 writes as 88 characters with two padding signs.
    EXPECT_EQ(signature->size(), 88);

    const auto valid = MyEcCrypt::verifySignature(
        message, QString::fromLatin1(vec(section, "signature").toBase64()),
        MyEcCrypt::createPublicKeyEdFromSeed(vec(section, "public")));
    // Two questions in turn: ok() says that the check could be carried out, the value says whether
    // the signature matches.
    ASSERT_TRUE(valid.ok());
    EXPECT_TRUE(*valid);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Rfc8032Test,
                         ::testing::Values("ed25519_rfc8032_test1", "ed25519_rfc8032_test2"));

TEST(MyEcCrypt, SignsTheUtf8BytesOfTheText) {
    // Made by an independent Ed25519 implementation over the UTF-8 bytes.
    const KeyPairEd pair = edPair(vec("ed25519_rfc8032_test1", "seed"));
    const auto signature =
        MyEcCrypt::createSignatureString(QStringLiteral("Grüße, Wähler\n"), pair);
    ASSERT_TRUE(signature.ok());
    // Ed25519 signatures are deterministic, so a fixed text can be expected. The umlauts take two
    // bytes each in UTF-8; signing Latin-1 or UTF-16 bytes would give another signature.
    EXPECT_EQ(*signature, QStringLiteral("OuD1Uw3yIa1johuZtXYCiLM9B1zN7afaNh2JtILGtE8vgU8xz+4MvprI"
                                         "eeFl8qJW4Kqn+WYLpCnjvOESFOh5BA=="));
}

TEST(MyEcCrypt, VerifyRejectsEveryTampering) {
    const auto pair = MyEcCrypt::createKeyPairEd();
    const auto other = MyEcCrypt::createKeyPairEd();
    ASSERT_TRUE(pair && other);
    const QString text = QStringLiteral("Signature-Text: a\nFrom: 7@demo.example");
    const auto signature = MyEcCrypt::createSignatureString(text, *pair);
    ASSERT_TRUE(signature.ok());

    EXPECT_TRUE(MyEcCrypt::verifySignature(text, *signature, pair->publicKey()).value());

    const QByteArray sigBytes = QByteArray::fromBase64(signature->toLatin1());
    QByteArray flippedR = sigBytes;
    // The first 32 bytes of a signature are R and the last 32 are S, so byte 3 lies in R.
    flippedR[3] = char(flippedR[3] ^ 0x01);
    QByteArray hugeS = sigBytes;  // S far above the group order
    // S is stored with its lowest byte first, so byte 63 is the highest and 0xFF there makes S
    // larger than the group order.
    hugeS[63] = char(0xFF);
    const struct {
        const char* what;
        QString text;
        QString signature;
        PublicKeyEd key;
    } tampered[] = {
        {"one character changed", QStringLiteral("Signature-Text: b\nFrom: 7@demo.example"),
         *signature, pair->publicKey()},
        {"trailing line break", text + u'\n', *signature, pair->publicKey()},
        {"another key", text, *signature, other->publicKey()},
        {"R changed", text, QString::fromLatin1(flippedR.toBase64()), pair->publicKey()},
        {"S not below L", text, QString::fromLatin1(hugeS.toBase64()), pair->publicKey()},
    };
    for (const auto& t : tampered) {
        const auto valid = MyEcCrypt::verifySignature(t.text, t.signature, t.key);
        // Each of these inputs has the right form and lengths, so the check must run to its end
        // and answer false, not fail.
        ASSERT_TRUE(valid.ok()) << t.what << ": " << valid.error().toStdString();
        EXPECT_FALSE(*valid) << t.what;
    }
}

TEST(MyEcCrypt, VerifyFailsOnMalformedInput) {
    const auto pair = MyEcCrypt::createKeyPairEd();
    ASSERT_TRUE(pair);
    const QString text = QStringLiteral("x");
    const QString signature = MyEcCrypt::createSignatureString(text, *pair).value();
    // Valid base64 of 63 bytes, so decoding succeeds and the length check is the one that refuses
    // it.
    const QString shortSignature = QString::fromLatin1(QByteArray(63, 'a').toBase64());
    const PublicKeyEd shortKey = MyEcCrypt::createPublicKeyEdFromSeed(QByteArray(31, 'k'));

    const struct {
        const char* what;
        QString signature;
        PublicKeyEd key;
        // Empty where only the failure matters and not its text. An empty signature is named as a
        // wrong length, since it decodes to zero bytes without a base64 error.
        QString error;
    } cases[] = {
        {"not base64", QStringLiteral("not*base64!"), pair->publicKey(), QString()},
        {"non latin-1 character", signature.left(80) + QStringLiteral("€AA=="), pair->publicKey(),
         QString()},
        {"key of 31 bytes", signature, shortKey, QStringLiteral("Invalid public key length")},
        {"signature of 63 bytes", shortSignature, pair->publicKey(),
         QStringLiteral("Invalid signature length")},
        {"empty signature", QString(), pair->publicKey(),
         QStringLiteral("Invalid signature length")},
    };
    for (const auto& c : cases) {
        const auto valid = MyEcCrypt::verifySignature(text, c.signature, c.key);
        ASSERT_FALSE(valid.ok()) << c.what;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(valid.error(), c.error) << c.what;
        }
    }
}

TEST(MyEcCrypt, X25519MatchesThePublishedVector) {
    const char* s = "x25519_rfc7748_6_1";
    const KeyPairX alice = xPair(vec(s, "alice_private"));
    const KeyPairX bob = xPair(vec(s, "bob_private"));
    EXPECT_EQ(alice.publicKey().bytes.toHex(), vec(s, "alice_public").toHex());
    EXPECT_EQ(bob.publicKey().bytes.toHex(), vec(s, "bob_public").toHex());

    // Each side combines its own private key with the other's public key and must reach the same
    // secret; the second call takes the published key, not the derived one.
    const auto ab = MyEcCrypt::sharedSecretWithKeyPairX(alice, bob.publicKey());
    const auto ba = MyEcCrypt::sharedSecretWithKeyPairX(
        bob, MyEcCrypt::createPublicKeyXFromSeed(vec(s, "alice_public")));
    ASSERT_TRUE(ab.ok() && ba.ok());
    EXPECT_EQ(ab->view().toByteArray().toHex(), vec(s, "shared").toHex());
    EXPECT_EQ(ba->view(), ab->view());
}

// Clamping clears the three lowest bits of the first byte, clears the top bit of the last byte and
// sets the bit below it. From all 0xFF the ends become f8 and 7f; from all zero only the last byte
// changes, to 40.
TEST(MyEcCrypt, XPairHoldsTheClampedSeed) {
    const KeyPairX ones = xPair(QByteArray(32, char(0xFF)));
    EXPECT_EQ(ones.privateKey().view().toByteArray().toHex(),
              "f8" + QByteArray(30, char(0xFF)).toHex() + "7f");
    const KeyPairX zeros = xPair(QByteArray(32, '\0'));
    EXPECT_EQ(zeros.privateKey().view().toByteArray().toHex(), QByteArray(31, '\0').toHex() + "40");

    // The RFC key 77..2a becomes 70..6a; its public key does not change.
    const KeyPairX alice = xPair(vec("x25519_rfc7748_6_1", "alice_private"));
    QByteArray clamped = vec("x25519_rfc7748_6_1", "alice_private");
    // 0x77 without its three lowest bits is 0x70, and 0x2a with bit 0x40 set is 0x6a.
    clamped[0] = char(0x70);
    clamped[31] = char(0x6a);
    EXPECT_EQ(alice.privateKey().view(), clamped);
    // Clamping a clamped key changes nothing, so a stored private key can be used as a seed again
    // and gives the same public key.
    EXPECT_EQ(xPair(clamped).publicKey(), alice.publicKey());
}

// Lengths next to 32 catch an off-by-one check, and 64 shows that a seed with something appended
// is not cut to size. The two error texts differ slightly in wording and are compared exactly.
TEST(MyEcCrypt, SeedsOfTheWrongLengthFail) {
    for (const qsizetype length : {0, 31, 33, 64}) {
        const QByteArray seed(length, 'a');
        EXPECT_EQ(MyEcCrypt::createKeyPairEdFromSeed(seed).error(),
                  QStringLiteral("Seed must have 32 bytes"));
        EXPECT_EQ(MyEcCrypt::createKeyPairXFromSeed(seed).error(),
                  QStringLiteral("Seed must be 32 bytes"));
    }
}

TEST(MyEcCrypt, RandomPairsAreFreshAndRebuildFromTheirPrivateBytes) {
    const auto ed1 = MyEcCrypt::createKeyPairEd();
    const auto ed2 = MyEcCrypt::createKeyPairEd();
    const auto x1 = MyEcCrypt::createKeyPairX();
    const auto x2 = MyEcCrypt::createKeyPairX();
    ASSERT_TRUE(ed1 && ed2 && x1 && x2);
    EXPECT_NE(ed1->seed(), ed2->seed());
    EXPECT_NE(x1->privateKey(), x2->privateKey());
    // The seed alone is enough to rebuild an Ed25519 pair, as the public key is derived from it.
    EXPECT_EQ(edPair(ed1->seed().view().toByteArray()).publicKey(), ed1->publicKey());
    // Already clamped, so rebuilding keeps the bytes.
    const KeyPairX rebuilt = xPair(x1->privateKey().view().toByteArray());
    EXPECT_EQ(rebuilt.privateKey(), x1->privateKey());
    EXPECT_EQ(rebuilt.publicKey(), x1->publicKey());
}

// Two different refusals: a key of 31 bytes fails the length check with its own text, while 32
// zero bytes pass that check and fail in the agreement itself.
TEST(MyEcCrypt, SharedSecretRejectsBadRemoteKeys) {
    const auto own = MyEcCrypt::createKeyPairX();
    ASSERT_TRUE(own);
    EXPECT_EQ(MyEcCrypt::sharedSecretWithKeyPairX(
                  *own, MyEcCrypt::createPublicKeyXFromSeed(QByteArray(31, 'a')))
                  .error(),
              QStringLiteral("Invalid public key length"));
    // A small-order point would give the all-zero secret.
    EXPECT_FALSE(MyEcCrypt::sharedSecretWithKeyPairX(
                     *own, MyEcCrypt::createPublicKeyXFromSeed(QByteArray(32, '\0')))
                     .ok());
}

TEST(MyEcCrypt, PublicKeyPairTextRoundTrips) {
    const char* s = "x25519_rfc7748_6_1";
    const PublicKeyEd ed =
        MyEcCrypt::createPublicKeyEdFromSeed(vec("ed25519_rfc8032_test1", "public"));
    const PublicKeyX x = MyEcCrypt::createPublicKeyXFromSeed(vec(s, "alice_public"));
    // The Ed25519 key comes first and the X25519 key second, 64 bytes together and so 88 base64
    // characters. The order is part of the format, as both keys have the same length and could not
    // be told apart.
    const QString text = MyEcCrypt::concatPublicKeys(ed, x);
    EXPECT_EQ(text.size(), 88);
    EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()),
              vec("ed25519_rfc8032_test1", "public") + vec(s, "alice_public"));

    // Takes the decoded bytes and not the text, so the caller has to undo the base64 first.
    const auto pair =
        MyEcCrypt::createPublicKeysFromConcat(QByteArray::fromBase64(text.toLatin1()));
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pair->ed, ed);
    EXPECT_EQ(pair->x, x);

    // 31 bytes do not even fill the first key.
    EXPECT_FALSE(MyEcCrypt::createPublicKeysFromConcat(QByteArray(31, 'a')).ok());
}

TEST(MyEcCrypt, ProfileIdIsTheLowercaseMd5OfTheXKey) {
    const PublicKeyX x =
        MyEcCrypt::createPublicKeyXFromSeed(vec("x25519_rfc7748_6_1", "alice_public"));
    // The id depends on the X25519 key alone, so the same key gives the same profile id whatever
    // the Ed25519 key is.
    EXPECT_EQ(MyEcCrypt::hashFromPublicKeyX(x), QStringLiteral("69de8e4a2794186d690dfaf09c2135e4"));
}

TEST(MyEcCrypt, Sha256TakesTheLowByteOfEveryElement) {
    const QByteArray abc = vectors::topLevel(file, QStringLiteral("sha256_abc")).toLatin1();
    const auto hex = [](const SecretBytes& digest) { return digest.view().toByteArray().toHex(); };

    EXPECT_EQ(hex(MyEcCrypt::hashSha256(QByteArray("abc"))), abc);
    EXPECT_EQ(hex(MyEcCrypt::hashSha256(QByteArrayView("abc"))), abc);
    EXPECT_EQ(hex(MyEcCrypt::hashSha256(QStringLiteral("abc"))), abc);
    EXPECT_EQ(hex(MyEcCrypt::hashSha256(pwdBytesFromText(QStringLiteral("abc")))), abc);
    EXPECT_EQ(hex(MyEcCrypt::hashSha256(std::vector<int>{0x61, 0x62, 0x63})), abc);
    // Each element is cut to its low byte: 0x161 becomes 0x61, 0x262 becomes 0x62 and 0x7063
    // becomes 0x63, which is abc again.
    EXPECT_EQ(hex(MyEcCrypt::hashSha256(std::vector<int>{0x161, 0x262, 0x7063})), abc);

    EXPECT_EQ(MyEcCrypt::hashSha256(std::vector<int>{0x141}),
              MyEcCrypt::hashSha256(std::vector<int>{0x41}));
    // "Ł" is U+0141: a password character counts with its low byte only.
    EXPECT_EQ(MyEcCrypt::hashSha256(pwdBytesFromText(QStringLiteral("Ł"))),
              MyEcCrypt::hashSha256(QByteArray("A")));

    const QString b64 = MyEcCrypt::hashSha256AsB64(QStringLiteral("abc"));
    // 32 bytes give 44 base64 characters, the last of them one padding sign.
    EXPECT_EQ(b64.size(), 44);
    EXPECT_TRUE(b64.endsWith(u'='));
    EXPECT_EQ(QByteArray::fromBase64(b64.toLatin1()).toHex(), abc);
}

TEST(SUtil, CreatesVersion4Uuids) {
    // The 4 that opens the third group is the version, and the fourth group must open with 8, 9, a
    // or b for the standard variant.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 64; ++i) {
        const QString uuid = SUtil::createUuid();
        EXPECT_TRUE(shape.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    // The set drops duplicates, so its size is 64 only if no UUID came twice.
    EXPECT_EQ(seen.size(), 64);
}

}  // namespace
