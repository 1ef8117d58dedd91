/*
 * Checks two encrypted formats: values stored under a password, and message fields exchanged
 * between two X25519 key pairs. Both are compared with fixed vectors, taken through a round trip
 * with fresh random input, and then damaged piece by piece to see which check refuses them. A
 * stored value is a 16-byte nonce, a 32-byte MAC and AES-CBC ciphertext; a message field is base64
 * IV, a colon and base64 ciphertext. The helpers at the top read the vectors and supply the common
 * password.
 */
#include "core/crypt/my_aes_crypt.h"

#include "core/utils/log.h"
#include "support/vectors.h"

#include <QByteArrayList>

#include <gtest/gtest.h>
#include "support/log_capture.h"

namespace {

const QString file = QStringLiteral("crypto-and-store.yaml");
// Damaged data and a wrong password both end in this one text, so the error alone does not tell
// them apart.
const QString macError = QStringLiteral("SecretBox has wrong message authentication code (MAC)");

QString vecText(const char* section, const char* key) {
    return vectors::text(file, QString::fromLatin1(section), QString::fromLatin1(key));
}
QByteArray vecHex(const char* section, const char* key) {
    return vectors::hex(file, QString::fromLatin1(section), QString::fromLatin1(key));
}

PwdBytes password() {
    return pwdBytesFromText(QStringLiteral("Geheim-Passwort 1"));
}

// A function that returns a value cannot use ASSERT, so a failure is only recorded here and the
// test runs on.
QByteArray encrypted(QByteArrayView clear) {
    auto stored = MyAesCrypt::encryptKey(clear, password());
    EXPECT_TRUE(stored.ok()) << stored.error().toStdString();
    return std::move(stored).value();
}

// Collects log lines for the life of the object.

TEST(KeyAtRest, ReadsAndWritesTheVectorByteForByte) {
    const QByteArray stored =
        QByteArray::fromBase64(vecText("key_at_rest", "stored_base64").toLatin1());
    const QByteArray clear = vecHex("key_at_rest", "clear_hex");
    const PwdBytes pwd = pwdBytesFromText(vecText("key_at_rest", "password"));

    const auto decrypted = MyAesCrypt::decryptKey(stored, pwd);
    ASSERT_TRUE(decrypted.ok()) << decrypted.error().toStdString();
    EXPECT_EQ(decrypted->view(), clear);

    // encryptKey picks its own nonce, so its output differs from call to call. Taking the nonce
    // from the vector's first 16 bytes makes the result repeatable and comparable byte for byte.
    const auto again = MyAesCrypt::encryptKeyWithNonce(clear, pwd, stored.first(16));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->toBase64(), stored.toBase64());
}

TEST(KeyAtRest, RoundTripsWithAFreshNonceAndTheExpectedSize) {
    const QByteArray key32(32, char(0xA5));
    const QByteArray id16("participant-0042");
    const QByteArray first = encrypted(key32);
    const QByteArray second = encrypted(key32);
    // Padding adds 1 to 16 bytes, so 32 clear bytes become 48 of ciphertext, and 16 + 32 + 48 =
    // 96. In the same way 16 clear bytes give 80, and empty input still gives one full block and
    // 64.
    EXPECT_EQ(first.size(), 96);
    EXPECT_EQ(first.toBase64().size(), 128);
    EXPECT_EQ(encrypted(id16).size(), 80);
    EXPECT_EQ(encrypted(QByteArray()).size(), 64);
    EXPECT_NE(first.first(16), second.first(16));

    for (const QByteArray& stored : {first, second}) {
        EXPECT_EQ(MyAesCrypt::decryptKey(stored, password()).value().view(), key32);
    }
    EXPECT_EQ(MyAesCrypt::decryptKey(encrypted(id16), password()).value().view(), id16);
}

TEST(KeyAtRest, AnyChangedMacOrCiphertextByteFailsTheMac) {
    const QByteArray stored = encrypted(QByteArray(32, char(0x11)));
    // Starts at 16 because the MAC covers the ciphertext and not the nonce: bytes 16 to 47 are the
    // MAC itself, 48 to 95 the ciphertext.
    for (qsizetype i = 16; i < stored.size(); ++i) {
        QByteArray damaged = stored;
        damaged[i] = char(damaged[i] ^ 0x01);
        EXPECT_EQ(MyAesCrypt::decryptKey(damaged, password()).error(), macError) << "byte " << i;
    }
    // One letter in another case gives another key, and as the MAC is checked with that key, this
    // fails before anything is decrypted.
    EXPECT_EQ(MyAesCrypt::decryptKey(stored, pwdBytesFromText(QStringLiteral("geheim-Passwort 1")))
                  .error(),
              macError);
}

// CBC XORs the nonce into the first decrypted block, so a flipped bit in nonce byte 5 flips the
// same bit in clear byte 5 and leaves the MAC and the other bytes as they were.
TEST(KeyAtRest, AChangedNonceByteChangesOnlyTheFirstBlock) {
    const QByteArray clear = vecHex("key_at_rest", "clear_hex");
    QByteArray stored = encrypted(clear);
    stored[5] = char(stored[5] ^ 0x80);
    const auto decrypted = MyAesCrypt::decryptKey(stored, password());
    ASSERT_TRUE(decrypted.ok());
    QByteArray expected = clear;
    expected[5] = char(expected[5] ^ 0x80);
    EXPECT_EQ(decrypted->view(), expected);
}

TEST(KeyAtRest, MalformedStoredValuesFail) {
    const PwdBytes pwd = password();
    // The SHA-256 of the password serves as both the MAC key and the AES key, which lets the test
    // build stored values by hand.
    const SecretBytes key = MyEcCrypt::hashSha256(pwd);
    // Values with a valid MAC, so that the checks after it are reached.
    const auto withMac = [&key](const QByteArray& cipherText) {
        return QByteArray(16, '\0') + primitives::hmacSha256(key.view(), cipherText) + cipherText;
    };
    // The last byte, 0x11, is 17 and no valid pad length for 16-byte blocks. Encryption appends a
    // whole pad block of its own; first(16) cuts that off, so decryption finds 0x11 at the end.
    // The IV must equal the nonce that withMac writes.
    const QByteArray badPaddingCipher =
        primitives::aes256CbcEncrypt(key.view(), QByteArray(16, '\0'),
                                     QByteArray(15, 'x') + char(0x11))
            ->first(16);

    // One byte less than nonce and MAC need together (16 + 32 = 48), so this is refused by length
    // alone.
    EXPECT_EQ(MyAesCrypt::decryptKey(QByteArray(47, 'a'), pwd).error(),
              QStringLiteral("Invalid stored key length: 47"));
    EXPECT_EQ(MyAesCrypt::decryptKey(withMac(QByteArray(20, 'c')), pwd).error(),
              QStringLiteral("Invalid cipherText length: 20"));
    EXPECT_EQ(MyAesCrypt::decryptKey(withMac(badPaddingCipher), pwd).error(),
              QStringLiteral("Invalid or corrupted pad block"));
    // Exactly 48 bytes pass the length check with a valid MAC, yet no ciphertext means no pad
    // block, so this must fail too.
    EXPECT_FALSE(MyAesCrypt::decryptKey(withMac(QByteArray()), pwd).ok());
    EXPECT_FALSE(MyAesCrypt::encryptKeyWithNonce("k", pwd, QByteArray(15, 'n')).ok());
}

struct FieldVector {
    KeyPairX alice;
    PublicKeyX alicePublic;
    KeyPairX bob;
    PublicKeyX bobPublic;
    QString clear;
    QString field;
};

// The public keys come from the vector and are not derived from the pairs, so each side works with
// the published key of the other.
FieldVector fieldVector() {
    const char* x = "x25519_rfc7748_6_1";
    auto alice = MyEcCrypt::createKeyPairXFromSeed(vecHex(x, "alice_private"));
    auto bob = MyEcCrypt::createKeyPairXFromSeed(vecHex(x, "bob_private"));
    EXPECT_TRUE(alice.ok() && bob.ok());
    return {std::move(alice).value(),
            MyEcCrypt::createPublicKeyXFromSeed(vecHex(x, "alice_public")),
            std::move(bob).value(),
            MyEcCrypt::createPublicKeyXFromSeed(vecHex(x, "bob_public")),
            vecText("message_field", "clear"),
            vecText("message_field", "field")};
}

TEST(MessageField, ReadsAndWritesTheVectorByteForByte) {
    const FieldVector v = fieldVector();
    // Both ends of the conversation derive the same key.
    EXPECT_EQ(MyAesCrypt::decryptMessage(v.alice, v.field, v.bobPublic).value(), v.clear);
    EXPECT_EQ(MyAesCrypt::decryptMessage(v.bob, v.field, v.alicePublic).value(), v.clear);

    // The part before the first colon is the IV as base64 text; handing it back in makes the
    // encryption repeatable.
    const QString iv = v.field.section(u':', 0, 0);
    EXPECT_EQ(MyAesCrypt::encryptMessageWithIv(iv, v.alice, v.clear, v.bobPublic).value(), v.field);
}

TEST(MessageField, EncryptedByOnePartyDecryptsAtTheOther) {
    const auto a = MyEcCrypt::createKeyPairX();
    const auto b = MyEcCrypt::createKeyPairX();
    ASSERT_TRUE(a && b);
    const QString clear = QStringLiteral("Grüße: Lot-Code ABCD-EFGH-6");
    const auto field = MyAesCrypt::encryptMessage(*a, clear, b->publicKey());
    ASSERT_TRUE(field.ok());
    EXPECT_EQ(MyAesCrypt::decryptMessage(*b, *field, a->publicKey()).value(), clear);
    EXPECT_NE(MyAesCrypt::encryptMessage(*a, clear, b->publicKey()).value(), *field);

    const auto shortField = MyAesCrypt::encryptMessage(*a, QStringLiteral("12345"), b->publicKey());
    ASSERT_TRUE(shortField.ok());
    // The 16-byte IV gives 24 base64 characters, and five clear bytes are padded to one block,
    // which gives 24 more after the colon.
    EXPECT_EQ(shortField->size(), 24 + 1 + 24);
    EXPECT_EQ(shortField->indexOf(u':'), 24);
    EXPECT_TRUE(shortField->left(24).endsWith(QStringLiteral("==")));
    EXPECT_EQ(MyAesCrypt::aesCreateIV().size(), 24);
}

TEST(MessageField, UndecryptableFieldsFailWithAWarningThatHidesTheSecrets) {
    const FieldVector v = fieldVector();
    // A fixed seed keeps the outcome of decrypting with the wrong key the same in each run.
    const auto stranger = MyEcCrypt::createKeyPairXFromSeed(QByteArray(32, char(0x07)));
    ASSERT_TRUE(stranger.ok());
    const QString iv = v.field.section(u':', 0, 0);
    const QString cipher = v.field.section(u':', 1);
    // Right key and padding, but the clear bytes are not UTF-8.
    const SecretBytes key =
        MyEcCrypt::hashSha256(MyEcCrypt::sharedSecretWithKeyPairX(v.alice, v.bobPublic).value());
    // 0xFF and 0xFE occur in no UTF-8 text, so decryption and padding succeed and only the text
    // conversion fails. The readable ABCD in front is what the log is searched for below.
    const QString notUtf8 =
        iv + u':' +
        QString::fromLatin1(primitives::aes256CbcEncrypt(
                                key.view(), QByteArray::fromBase64(iv.toLatin1()), "ABCD\xff\xfe")
                                ->toBase64());

    const struct {
        const char* what;
        QString field;
        KeyPairX own;
    } cases[] = {
        {"wrong key", v.field, *stranger},
        {"no colon", cipher, v.alice},
        {"bad base64 iv", QStringLiteral("EBESExQVF*hcYGRobHB0eHw==:") + cipher, v.alice},
        {"short iv", QStringLiteral("EBESExQVFhcYGRobHB0e:") + cipher, v.alice},
        {"bad base64 cipher", iv + QStringLiteral(":CZrx0X0o*lxF8am8WMHbzCg=="), v.alice},
        {"cipher not a block multiple", iv + QStringLiteral(":CZrx0X0olxF8am8WMHbz"), v.alice},
        {"not utf-8", notUtf8, v.alice},
        {"empty cipher", iv + u':', v.alice},
        {"empty field", QString(), v.alice},
    };
    for (const auto& c : cases) {
        // Created inside the loop, so that each case counts its own lines and must produce exactly
        // one warning.
        LogCapture log;
        const auto clear = MyAesCrypt::decryptMessage(c.own, c.field, v.bobPublic);
        EXPECT_FALSE(clear.ok()) << c.what;
        ASSERT_EQ(log.rawLines.size(), 1) << c.what;
        EXPECT_TRUE(log.rawLines[0].contains("MyAesCrypt -  [WARNING]"))
            << log.rawLines[0].constData();
        EXPECT_TRUE(log.rawLines[0].contains("_aesDecryptWithEc")) << log.rawLines[0].constData();
        EXPECT_FALSE(log.rawLines[0].contains("ABCD")) << log.rawLines[0].constData();
    }
}

}  // namespace
