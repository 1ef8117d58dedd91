/*
 * Tests the record store against the bytes it leaves on disk. Writes and deletions are appended as
 * frames, each with its length in front and a checksum at the end. Opening reads the frames back,
 * and the latest one of a key wins. Compaction rewrites the file with only the valid frames. The
 * tests therefore often follow the same path: write, close, look at or damage the file, and open
 * again. Closing in between matters, because a store that is still open is shared within the
 * process and would not be read from disk again.
 */
#include "core/storage/record_store.h"

#include "core/utils/checksum.h"
#include "core/utils/log.h"
#include "support/print_qstring.h"
#include "support/vectors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

const QString kVectorFile = QStringLiteral("crypto-and-store.yaml");
// The lock test passes the folder and the expected outcome to its second process through these two
// environment variables.
const QString kProbeFolderVariable = QStringLiteral("TRELVO_STORE_PROBE_DIR");
const QString kProbeExpectVariable = QStringLiteral("TRELVO_STORE_PROBE_EXPECT");

// Counts upwards from first, so keyBytes(32, 100) holds 100 to 131. Another start value gives
// another key of the same length.
SecretBytes keyBytes(int length, int first = 0) {
    SecretBytes key;
    for (int i = 0; i < length; ++i) {
        key.push_back(std::uint8_t(first + i));
    }
    return key;
}

StoreKey textKey(const char* text) {
    return StoreKey(QString::fromUtf8(text));
}
StoreValue textValue(const char* text) {
    return StoreValue(QString::fromUtf8(text));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing file reads as empty, just like an empty one. Tests that care about the difference
    // ask QFile::exists.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Builds the expected bytes with the store's own encoder, without encryption. No value means the
// frame of a deletion.
QByteArray frameOf(const StoreKey& key, const std::optional<StoreValue>& value) {
    auto frame = RecordStore::encodeFrame(key, value);
    EXPECT_TRUE(frame.ok()) << frame.error().toStdString();
    return frame.ok() ? *frame : QByteArray();
}

class RecordStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The sink keeps a pointer to this fixture and has to be taken away in TearDown, or later
        // log lines would be written into a destroyed list.
        Log::setSink([this](const QByteArray& line) { log_.append(QString::fromUtf8(line)); });
    }
    void TearDown() override { Log::setSink({}); }

    // Opens in the test's folder and counts a failure as a test failure. It still returns null
    // then, so callers have to assert the pointer before using it. Tests that expect a refusal
    // call RecordStore::open directly.
    std::shared_ptr<RecordStore> open(const QString& name = QStringLiteral("box"),
                                      std::optional<SecretBytes> key = std::nullopt) {
        auto opened = RecordStore::open(name, dir_.path(), std::move(key));
        EXPECT_TRUE(opened.ok()) << opened.error().toStdString();
        return opened.ok() ? *opened : nullptr;
    }

    // Takes the name as it is on disk. The store puts its file names in lower case, so a test that
    // opens a name with capitals has to pass the lower-case form here.
    QString storeFile(const QString& name = QStringLiteral("box")) const {
        return dir_.filePath(name + QStringLiteral(".tvstore"));
    }

    [[nodiscard]] bool logged(const QString& text) const {
        return std::any_of(log_.begin(), log_.end(),
                           [&text](const QString& line) { return line.contains(text); });
    }

    QTemporaryDir dir_;
    QStringList log_;
};

TEST_F(RecordStoreTest, PlainFrameMatchesIndependentVector) {
    const QByteArray expected =
        vectors::hex(kVectorFile, QStringLiteral("plain_store_frame"), QStringLiteral("frame_hex"));
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->put(textKey("k"), textValue("ab")).ok());

    const QByteArray file = readFile(storeFile());
    // Eighteen bytes: 4 for the length, 1 for the key type, 1 for the key's length, 1 for "k", 1
    // for the value type, 6 for the text value and 4 for the checksum.
    ASSERT_EQ(file.size(), 18);
    // The length is little-endian and counts the whole frame, itself included: hex 12 is 18.
    EXPECT_EQ(file.first(4), QByteArray::fromHex("12000000"));
    EXPECT_EQ(file.toHex(), expected.toHex());
    EXPECT_EQ(frameOf(textKey("k"), textValue("ab")).toHex(), expected.toHex());
}

TEST_F(RecordStoreTest, EncryptedFrameIsReadAndWrittenByteForByte) {
    const QString section = QStringLiteral("encrypted_store_frame");
    const SecretBytes key(vectors::hex(kVectorFile, section, QStringLiteral("store_key_hex")));
    const QByteArray expected = vectors::hex(kVectorFile, section, QStringLiteral("frame_hex"));
    const StoreKey url(vectors::text(kVectorFile, section, QStringLiteral("key")));
    // The IV is handed in, as an encrypted frame can only be compared byte for byte if the IV is
    // known beforehand.
    const QByteArray iv = QByteArray::fromHex("303132333435363738393a3b3c3d3e3f");

    auto written = RecordStore::encodeFrame(url, textValue("grp-1"), key, iv);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(written->toHex(), expected.toHex());

    // The file is in lower case while the store is opened as "userBox-x", which also shows that
    // the two meet.
    writeFile(storeFile(QStringLiteral("userbox-x")), expected);
    auto store = open(QStringLiteral("userBox-x"), key);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get(url), textValue("grp-1"));
    EXPECT_EQ(store->length(), 1);
    // Opening and reading must not rewrite a sound file.
    EXPECT_EQ(readFile(storeFile(QStringLiteral("userbox-x"))), expected);
}

TEST_F(RecordStoreTest, FlagTrueIsWrittenAsTypeThreeAndOne) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->put(textKey("AppBoxEnum.slowMachine"), StoreValue(true)).ok());
    const QByteArray file = readFile(storeFile());
    // The value sits right before the four checksum bytes.
    EXPECT_EQ(file.sliced(file.size() - 6, 2), QByteArray::fromHex("0301"));
}

// Every value kind and both key kinds survive a reopen, plain and encrypted.
class RecordStoreRoundTrip : public RecordStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordStoreRoundTrip, ValuesSurviveReopen) {
    // The test parameter chooses the run: true with a 32-byte key, false in clear.
    const std::optional<SecretBytes> key = GetParam() ? std::optional(keyBytes(32)) : std::nullopt;
    // Holds the edges of each kind: the lowest and highest 32-bit integer key, a negative number,
    // 2 to the power of 53, an empty text and characters of two to four UTF-8 bytes. The first
    // record has an empty value, which is still a record and not a deletion.
    const std::vector<std::pair<StoreKey, StoreValue>> records = {
        {StoreKey(0u), StoreValue()},
        {StoreKey(0xFFFFFFFFu), StoreValue(std::int64_t(-5))},
        {textKey("big"), StoreValue(std::int64_t(1) << 53)},
        {textKey("real"), StoreValue(2.5)},
        {textKey("no"), StoreValue(false)},
        {textKey("yes"), StoreValue(true)},
        {textKey("empty"), textValue("")},
        {textKey("schlüssel ✓"), textValue("Grüße, 世界 🎉")},
    };
    {
        auto store = open(QStringLiteral("box"), key);
        ASSERT_TRUE(store);
        for (const auto& [k, v] : records) {
            ASSERT_TRUE(store->put(k, v).ok());
        }
        ASSERT_TRUE(store->flush().ok());
        // Without the close, the open below would return this same object and the values would
        // come from memory.
        store->close();
    }
    auto store = open(QStringLiteral("box"), key);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->length(), qsizetype(records.size()));
    // Each key was written once, so reading the file back must not count any replaced frame.
    EXPECT_EQ(store->deletedEntries(), 0);
    for (const auto& [k, v] : records) {
        EXPECT_EQ(store->get(k), std::optional(v));
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, RecordStoreRoundTrip, ::testing::Bool());

TEST_F(RecordStoreTest, IntegerKeysSortBeforeTextKeys) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->put(textKey("b"), textValue("4")).ok());
    ASSERT_TRUE(store->put(StoreKey(7u), textValue("2")).ok());
    ASSERT_TRUE(store->put(textKey("B"), textValue("3")).ok());
    ASSERT_TRUE(store->put(StoreKey(3u), textValue("1")).ok());

    // Integer keys come first, by number, then text keys. "B" stands before "b" because its
    // character code is lower, 66 against 98.
    const QList<StoreKey> expectedKeys = {StoreKey(3u), StoreKey(7u), textKey("B"), textKey("b")};
    EXPECT_EQ(store->keys(), expectedKeys);
    // The values follow the order of their keys, not the order of writing, which was 4, 2, 3, 1.
    const QList<StoreValue> expectedValues = {textValue("1"), textValue("2"), textValue("3"),
                                              textValue("4")};
    EXPECT_EQ(store->values(), expectedValues);
}

TEST_F(RecordStoreTest, CompactionKeepsOnlyTheLatestFrameOfAKey) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->put(textKey("k"), textValue("first")).ok());
    ASSERT_TRUE(store->put(textKey("k"), textValue("second")).ok());
    // The frame with "first" is still in the file and counts as deleted since the second put
    // replaced it.
    EXPECT_EQ(store->deletedEntries(), 1);

    ASSERT_TRUE(store->compact().ok());
    EXPECT_EQ(store->deletedEntries(), 0);
    // The file is exactly one frame, so nothing of the old value is left.
    EXPECT_EQ(readFile(storeFile()), frameOf(textKey("k"), textValue("second")));
    // The compaction writes to a file named like the store with a "c" added and then puts it in
    // the store's place, so it must not remain.
    EXPECT_FALSE(QFile::exists(storeFile() + QLatin1Char('c')));

    // Writes after a compaction land behind the new content.
    ASSERT_TRUE(store->put(textKey("n"), textValue("next")).ok());
    store->close();
    store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get(textKey("k")), textValue("second"));
    EXPECT_EQ(store->get(textKey("n")), textValue("next"));
}

TEST_F(RecordStoreTest, DeletionAppendsAnEmptyFrameAndCompactionDropsTheKey) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->put(textKey("gone"), textValue("x")).ok());
    ASSERT_TRUE(store->put(textKey("kept"), textValue("y")).ok());
    // The size before the removal marks where the new frame begins.
    const qint64 before = readFile(storeFile()).size();

    ASSERT_TRUE(store->remove(textKey("gone")).ok());
    const QByteArray file = readFile(storeFile());
    EXPECT_EQ(file.sliced(before), frameOf(textKey("gone"), std::nullopt));
    // Fourteen bytes: length, key type, key length, the four letters of "gone" and the checksum.
    // There is no value part, and that is how a reader knows a deletion.
    EXPECT_EQ(file.size() - before, 4 + 1 + 1 + 4 + 4);
    EXPECT_FALSE(store->containsKey(textKey("gone")));
    EXPECT_EQ(store->deletedEntries(), 1);
    // Removing a key that is not there writes nothing.
    ASSERT_TRUE(store->remove(textKey("never")).ok());
    EXPECT_EQ(readFile(storeFile()).size(), file.size());

    ASSERT_TRUE(store->compact().ok());
    // Both frames of the deleted key are gone, the one with its value and the one that removed it.
    EXPECT_EQ(readFile(storeFile()), frameOf(textKey("kept"), textValue("y")));
    store->close();
    store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->keys(), QList<StoreKey>{textKey("kept")});
}

TEST_F(RecordStoreTest, ManyReplacementsCompactByThemselves) {
    auto store = open();
    ASSERT_TRUE(store);
    // The first write replaces nothing, so 61 writes leave 60 replaced frames.
    for (int i = 0; i < 61; ++i) {
        ASSERT_TRUE(store->put(textKey("k"), StoreValue(std::int64_t(i))).ok());
    }
    EXPECT_EQ(store->deletedEntries(), 60);
    // The sixty-first replacement tips the balance: the store compacts within this put, and the
    // count is back at zero.
    ASSERT_TRUE(store->put(textKey("k"), StoreValue(std::int64_t(61))).ok());
    EXPECT_EQ(store->deletedEntries(), 0);
    EXPECT_EQ(readFile(storeFile()), frameOf(textKey("k"), StoreValue(std::int64_t(61))));
}

// A write cut off at any byte of its frame costs that record only, and the
// store goes on writing where the damage began.
class RecordStoreTornWrite : public RecordStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordStoreTornWrite, EveryCutInsideTheLastFrameIsRecovered) {
    const std::optional<SecretBytes> key =
        GetParam() ? std::optional(keyBytes(32, 7)) : std::nullopt;
    // The size after two records is the place where the third frame begins, and so the point to
    // which each recovery has to return.
    qint64 lastStart = 0;
    {
        auto store = open(QStringLiteral("box"), key);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->put(textKey("a"), textValue("alpha")).ok());
        ASSERT_TRUE(store->put(StoreKey(2u), StoreValue(true)).ok());
        lastStart = readFile(storeFile()).size();
        ASSERT_TRUE(store->put(textKey("c"), textValue("last one")).ok());
        store->close();
    }
    const QByteArray full = readFile(storeFile());
    ASSERT_GT(full.size(), lastStart);

    // Runs from no byte of the last frame to all of them but one. The whole frame is left out, as
    // it would be valid.
    for (qint64 cut = lastStart; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Cleared in each round, otherwise the recovery message of an earlier cut would satisfy
        // the check below.
        log_.clear();
        // Each round starts again from the full content, so the record written in the round before
        // has no influence.
        writeFile(storeFile(), full.first(cut));
        {
            auto store = open(QStringLiteral("box"), key);
            ASSERT_TRUE(store);
            // A cut exactly at the start of the last frame leaves a file that ends on a whole
            // frame. There is nothing to recover, and no message may appear.
            EXPECT_EQ(logged(QStringLiteral("Recovering corrupted box.")), cut > lastStart);
            EXPECT_EQ(store->length(), 2);
            EXPECT_EQ(store->get(textKey("a")), textValue("alpha"));
            EXPECT_EQ(store->get(StoreKey(2u)), StoreValue(true));
            EXPECT_FALSE(store->containsKey(textKey("c")));
            // The remains are cut off the file during the open. If they stayed, the next put would
            // land behind them and be lost at the following open.
            EXPECT_EQ(readFile(storeFile()).size(), lastStart);
            ASSERT_TRUE(store->put(textKey("d"), textValue("after")).ok());
            store->close();
        }
        auto store = open(QStringLiteral("box"), key);
        ASSERT_TRUE(store);
        // The two sound records and "d", which now stands where the torn frame began.
        EXPECT_EQ(store->length(), 3);
        EXPECT_EQ(store->get(textKey("a")), textValue("alpha"));
        EXPECT_EQ(store->get(textKey("d")), textValue("after"));
        EXPECT_EQ(store->deletedEntries(), 0);
        store->close();
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, RecordStoreTornWrite, ::testing::Bool());

TEST_F(RecordStoreTest, EncryptedStoreHidesValuesAndNeedsItsKey) {
    const SecretBytes key = keyBytes(32, 100);
    {
        auto store = open(QStringLiteral("secret"), key);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->put(textKey("https://server.example"), textValue("group-4711")).ok());
        store->close();
    }
    const QByteArray file = readFile(storeFile(QStringLiteral("secret")));
    EXPECT_FALSE(file.contains("group-4711"));
    EXPECT_TRUE(file.contains("https://server.example"));  // keys stay readable

    // Differs from the right key in every byte but has the valid length, so the refusal comes from
    // the content of the file and not from the length check.
    auto other = RecordStore::open(QStringLiteral("secret"), dir_.path(), keyBytes(32, 101));
    ASSERT_FALSE(other.ok());
    EXPECT_TRUE(other.error().contains(QStringLiteral("encryption key does not match")))
        << other.error().toStdString();
    // A wrong key must not be taken for a torn write. The recovery would cut the records away, so
    // the file has to stay byte for byte as it was.
    EXPECT_EQ(readFile(storeFile(QStringLiteral("secret"))), file);

    auto store = open(QStringLiteral("secret"), key);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get(textKey("https://server.example")), textValue("group-4711"));
}

TEST_F(RecordStoreTest, KeyOfWrongLengthIsRefused) {
    const QString expected =
        QStringLiteral("The encryption key has to be a 32 byte (256 bit) array.");
    // Length 0 is refused as well: an empty key is an error and does not mean an unencrypted
    // store. 31 and 33 lie just beside the valid 32.
    for (const int length : {0, 16, 31, 33, 64}) {
        SCOPED_TRACE(length);
        auto opened = RecordStore::open(QStringLiteral("box"), dir_.path(), keyBytes(length));
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error(), expected);
        EXPECT_EQ(RecordStore::encodeFrame(textKey("k"), textValue("v"), keyBytes(length)).error(),
                  expected);
    }
    // The key is checked before any file is made.
    EXPECT_FALSE(QFile::exists(storeFile()));
}

TEST_F(RecordStoreTest, CompactionLeftoverLosesNothing) {
    {
        auto store = open();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->put(textKey("a"), textValue("1")).ok());
        ASSERT_TRUE(store->put(textKey("b"), textValue("2")).ok());
        store->close();
    }
    // Kept for the comparison at the end, which shows that the restored file is the same as the
    // one before the crash.
    const QByteArray content = readFile(storeFile());
    const QString compaction = storeFile() + QLatin1Char('c');

    // Crash while the compaction file was being written: the store file is whole.
    writeFile(compaction, content.first(content.size() / 2));
    {
        auto store = open();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->length(), 2);
        // As long as the store file exists it is the one that counts, and the half-written copy is
        // removed without being read back.
        EXPECT_FALSE(QFile::exists(compaction));
        EXPECT_FALSE(logged(QStringLiteral("Restoring compacted file.")));
        store->close();
    }

    // Crash between dropping the store file and renaming the finished copy.
    ASSERT_TRUE(QFile::rename(storeFile(), compaction));
    // Now only the compaction file exists. The open takes it as the finished copy and gives it the
    // store's name again.
    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(logged(QStringLiteral("Restoring compacted file.")));
    EXPECT_EQ(store->get(textKey("a")), textValue("1"));
    EXPECT_EQ(store->get(textKey("b")), textValue("2"));
    EXPECT_FALSE(QFile::exists(compaction));
    EXPECT_EQ(readFile(storeFile()), content);
}

TEST_F(RecordStoreTest, TextKeyAbove255BytesIsRefusedWithoutWriting) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->put(textKey("a"), textValue("1")).ok());
    const QByteArray before = readFile(storeFile());

    // The key's length has to fit into one byte, so 255 is the limit. It counts UTF-8 bytes and
    // not characters: 128 umlauts make 256 bytes and are refused although they are far fewer
    // characters.
    const QString ascii256(256, QLatin1Char('x'));
    const QString umlauts128(128, QChar(0xE4));  // two UTF-8 bytes each
    for (const QString& key : {ascii256, umlauts128}) {
        const Status put = store->put(StoreKey(key), textValue("v"));
        ASSERT_FALSE(put.ok());
        EXPECT_TRUE(put.error().contains(QStringLiteral("255"))) << put.error().toStdString();
    }
    // The key is refused before anything reaches the file, and the records in memory stay as they
    // were too.
    EXPECT_EQ(readFile(storeFile()), before);
    EXPECT_EQ(store->length(), 1);

    // The longest key that fits. It is read back after a reopen, so its length byte of 255 is
    // understood by the reader as well.
    const QString ascii255(255, QLatin1Char('y'));
    ASSERT_TRUE(store->put(StoreKey(ascii255), textValue("fits")).ok());
    store->close();
    store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get(StoreKey(ascii255)), textValue("fits"));
}

TEST_F(RecordStoreTest, FramesWithSoundChecksumButUnknownTypesFailTheOpen) {
    // A frame that passed its checksum was written like that on purpose; the
    // store refuses it instead of cutting it and everything after it away.
    const QByteArray good = frameOf(textKey("a"), textValue("1"));
    struct Case {
        const char* body;  // hex after the length field, before the checksum
        const char* error;
    };
    // The first body is a text key (01) of one byte (01), "x" (78), followed by value type 05. The
    // second starts with key type 02. Both are unknown to the store.
    const Case cases[] = {
        {"01017805", "Unsupported value type 5."},
        {"0201780401000000", "Unsupported key type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Four zero bytes keep the place of the length until the size of the frame is known.
        QByteArray frame = QByteArray(4, '\0') + QByteArray::fromHex(c.body);
        // The added 4 stands for the checksum that follows. For the first body this gives 4 + 4 +
        // 4 = 12.
        qToLittleEndian(quint32(frame.size() + 4), frame.data());
        frame.append(4, '\0');
        // The checksum covers everything in front of it, the length field included, so it can only
        // be worked out once the length is in place.
        qToLittleEndian(crc32(frame.first(frame.size() - 4)), frame.data() + frame.size() - 4);
        // A good frame on either side shows that the store neither opens with the first one alone
        // nor drops the last one.
        const QByteArray content = good + frame + good;
        writeFile(storeFile(), content);
        auto opened = RecordStore::open(QStringLiteral("box"), dir_.path());
        ASSERT_FALSE(opened.ok());
        EXPECT_TRUE(opened.error().contains(QString::fromUtf8(c.error)))
            << opened.error().toStdString();
        EXPECT_EQ(readFile(storeFile()), content);
    }
}

TEST_F(RecordStoreTest, OpenStoreIsSharedWithinTheProcess) {
    // The folder does not exist yet and its path ends with a slash. The open has to make it and
    // must cope with both spellings.
    const QString folder = dir_.filePath(QStringLiteral("nested/deeper/"));
    auto first = RecordStore::open(QStringLiteral("MixedCase"), folder);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ((*first)->path(), dir_.filePath(QStringLiteral("nested/deeper/mixedcase.tvstore")));
    EXPECT_TRUE(QFile::exists((*first)->path()));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("nested/deeper/mixedcase.lock"))));

    // Other capitals and no slash at the end, yet the same store: the name and the folder are
    // brought to one form before the store looks for an open one.
    auto again = RecordStore::open(QStringLiteral("mixedcase"),
                                   dir_.filePath(QStringLiteral("nested/deeper")));
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    EXPECT_EQ(again->get(), first->get());

    // The store is open without a key. Asking for it with one is refused instead of handing out
    // the shared object.
    auto otherKey = RecordStore::open(QStringLiteral("mixedcase"), folder, keyBytes(32));
    EXPECT_FALSE(otherKey.ok());

    (*first)->close();
    // Both results point to one object, so closing it through the first ends it for everyone who
    // holds it. Later writes fail with an error.
    EXPECT_FALSE((*again)->isOpen());
    EXPECT_FALSE((*again)->put(textKey("k"), textValue("v")).ok());
    auto reopened = RecordStore::open(QStringLiteral("mixedcase"), folder);
    ASSERT_TRUE(reopened.ok()) << reopened.error().toStdString();
    // The closed object is still held here, so its address cannot be reused and a different
    // pointer really means a new object.
    EXPECT_NE(reopened->get(), first->get());
    EXPECT_TRUE((*reopened)->isOpen());
}

// Runs the probe below in a second process of this test program.
bool probeSucceeds(const QString& folder, const QString& expectation, QString* output) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kProbeFolderVariable, folder);
    environment.insert(kProbeExpectVariable, expectation);
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // The filter lets the second process run the probe alone. Without it the whole test program
    // would start again, this test included.
    probe.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RecordStoreProbe.OpenFromAnotherProcess")});
    // A probe that hangs is ended after a minute and counts as failed. In that case output is left
    // untouched.
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished();
        return false;
    }
    *output = QString::fromUtf8(probe.readAll());
    // The exit code alone is not enough: a skipped probe also ends with 0. The line about one
    // passed test shows that it really ran.
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0 &&
           output->contains(QStringLiteral("[  PASSED  ] 1 test"));
}

TEST_F(RecordStoreTest, SecondProcessIsRefusedWhileTheFirstHoldsTheStore) {
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->put(textKey("k"), textValue("v")).ok());
    // The second process reads the value from disk later, so it must not depend on data still
    // waiting to be written.
    ASSERT_TRUE(store->flush().ok());

    QString output;
    EXPECT_TRUE(probeSucceeds(dir_.path(), QStringLiteral("locked"), &output))
        << output.toStdString();
    // Closing gives the lock back. The same probe, refused a moment ago, must now open the store
    // and find the record.
    store->close();
    EXPECT_TRUE(probeSucceeds(dir_.path(), QStringLiteral("open"), &output))
        << output.toStdString();
}

// The second process of the test above; skipped in a normal run.
TEST(RecordStoreProbe, OpenFromAnotherProcess) {
    // Set only by the parent test, so an empty value means a normal run.
    const QString folder = qEnvironmentVariable(qPrintable(kProbeFolderVariable));
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the second process of the lock test";
    }
    auto opened = RecordStore::open(QStringLiteral("box"), folder);
    if (qEnvironmentVariable(qPrintable(kProbeExpectVariable)) == QStringLiteral("locked")) {
        // If the open worked here, two processes would hold the same file and could append over
        // each other.
        ASSERT_FALSE(opened.ok());
        EXPECT_TRUE(opened.error().contains(QStringLiteral("in use by another process")))
            << opened.error().toStdString();
        return;
    }
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    // The value written by the first process shows that the right store was opened and not a new,
    // empty one.
    EXPECT_EQ((*opened)->get(textKey("k")), textValue("v"));
}

}  // namespace
