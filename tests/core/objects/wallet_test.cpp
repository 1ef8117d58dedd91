/*
 * Checks the profile: its text form, its unlocking by password, and the filing of servers and
 * accounts in it. Wallet::fromYaml reads a text without needing the password, and toYaml must give
 * the same text back. After that decryptAccounts opens the keys and keeps the password bytes in
 * the wallet, which decryptAccountsUserId then needs to read the participant ids. Filing a new
 * account needs those bytes too, so it works only on an unlocked wallet. The helpers supply a
 * stored vector, a profile with fixed texts, and a profile with freshly made keys.
 */
#include "core/objects/wallet.h"
#include "core/objects/api_server.h"
#include "support/profile_test_support.h"
#include "support/vectors.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The profile in the vector file is unlocked with this password as well, so changing it here
// breaks that test.
const QString kPassword = QStringLiteral("Anna-2026!");

// The profile text of the vector file: everything after its line of dashes.
QString vectorProfileText() {
    const QByteArray file = vectors::fileBytes(QStringLiteral("profile-text.txt"));
    const qsizetype dashes = file.indexOf("# ------");
    // The search for the line end starts at the dashes, so the text begins right after that line.
    const qsizetype start = file.indexOf('\n', dashes) + 1;
    return QString::fromUtf8(file.mid(start));
}

// Joins 32 bytes of the first value and 32 of the second. The 64 bytes make 88 Base64 characters,
// the last two of them padding.
QString keyTextOf(char ed, char x) {
    return QString::fromLatin1((QByteArray(32, ed) + QByteArray(32, x)).toBase64());
}

// QTime ends at milliseconds, so the microseconds beyond them are passed separately: ms 250 with
// micro 5 is written as .250005.
ProfileTime at(int h, int m, int s, int ms, int micro = 0) {
    return ProfileTime(QDate(2024, 5, 3), QTime(h, m, s, ms), micro);
}

// A profile with one server holding one event account, with fixed texts in
// place of the encrypted values so that the whole text is known.
std::shared_ptr<Wallet> fixedProfile() {
    auto wallet = std::make_shared<Wallet>();
    auto own = std::make_shared<Account>(Mode::wallet);
    own->privateKeyXEnc = QStringLiteral("WFg=");
    own->privateKeyEdEnc = QStringLiteral("RUQ=");
    own->userId = QStringLiteral("p-1");
    own->name = QStringLiteral("Anna Maria");
    own->dateC = at(14, 7, 9, 250);
    own->dateU = at(14, 7, 9, 250, 5);
    wallet->walletAccount = own;

    // The capital letter in the host is deliberate: the written URL keeps it, while the server
    // name derived from it is in lower case.
    auto server = std::make_shared<ApiServer>(QStringLiteral("https://Demo.example/alpha"));
    server->shortCode = QStringLiteral("ALPHA");
    server->community = QStringLiteral("Alpha: Gemeinschaft");
    server->publicKeyConcatB64 = keyTextOf('\1', '\2');
    auto event = std::make_shared<Account>(Mode::event);
    event->userIdEnc = QStringLiteral("VUlE");
    event->privateKeyXEnc = QStringLiteral("WEVuYw==");
    event->privateKeyEdEnc = QStringLiteral("RURFbmM=");
    event->dateC = at(14, 7, 9, 0);
    event->lotCodeHash = QStringLiteral("SGFzaA==");
    event->eventId = QStringLiteral("e-1");
    // "7" is in the list because a text that looks like a number must be written in quotes to be
    // read back as a text.
    event->votings = {QStringLiteral("v1"), QStringLiteral("7")};
    // The account is put into the list directly, because addAccount would refuse a wallet that was
    // never unlocked.
    server->accounts->push_back(event);
    wallet->servers.push_back(server);
    return wallet;
}

// Three servers of one event account each, with real keys.
QString threeServerProfileText() {
    auto wallet = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
    for (int i = 1; i <= 3; ++i) {
        auto server = std::make_shared<ApiServer>(QStringLiteral("https://s%1.example").arg(i));
        // Each server gets its own key bytes, 2 and 12 for the second one, so that a test can find
        // and damage the key text of a single server.
        server->publicKeyConcatB64 = keyTextOf(char(i), char(10 + i));
        auto account = std::make_shared<Account>(Mode::event);
        account->userId = QStringLiteral("p-%1").arg(i);
        account->eventId = QStringLiteral("e-%1").arg(i);
        EXPECT_TRUE(account->createNewKeys());
        // This files the server as well, since the wallet does not know it yet.
        EXPECT_TRUE(wallet->addAccount(server, account));
    }
    return wallet->toYaml();
}

}  // namespace

TEST(ProfileText, IndependentVectorReadsUnlocksAndIsWrittenBackByteForByte) {
    const QString text = vectorProfileText();
    ASSERT_TRUE(text.startsWith(QStringLiteral("WALLET:\n")));
    std::shared_ptr<Wallet> wallet = Wallet::fromYaml(text);
    ASSERT_TRUE(wallet);
    // The text is compared while the wallet is still locked, so the encrypted values must survive
    // reading and writing without being opened.
    EXPECT_EQ(wallet->toYaml(), text);

    // This has to come before the participant ids are read: only a successful unlock leaves the
    // password bytes that decryptAccountsUserId takes below.
    ASSERT_TRUE(wallet->decryptAccounts(pwdBytesFromText(kPassword)));
    EXPECT_EQ(wallet->walletAccount->walledId(),
              QStringLiteral("79ea34eab3fa807f8ba65426b0e74640"));
    EXPECT_EQ(wallet->walletAccount->name, QStringLiteral("Anna"));
    EXPECT_EQ(wallet->walletAccount->mode, Mode::wallet);
    // The wallet's own record in the vector has no participant id, and a missing id must stay
    // absent.
    EXPECT_FALSE(wallet->walletAccount->userId.has_value());

    ASSERT_EQ(wallet->servers.size(), 1u);
    const auto& server = wallet->servers.front();
    EXPECT_EQ(server->url, QStringLiteral("https://demo.example/beta"));
    EXPECT_EQ(server->community, QStringLiteral("Beta-Gemeinschaft"));
    EXPECT_TRUE(server->publicKeyX && server->publicKeyEd);
    ASSERT_EQ(server->accounts->size(), 1u);
    const auto& account = server->accounts->front();
    server->decryptAccountsUserId(*wallet->pwdBytes);
    EXPECT_EQ(account->userId, QStringLiteral("participant-9"));
    // The two codes differ only in their last character, so a near match must not pass.
    EXPECT_TRUE(account->compareLotCode(QStringLiteral("K7QM-2XPA-5")));
    EXPECT_FALSE(account->compareLotCode(QStringLiteral("K7QM-2XPA-6")));
    EXPECT_EQ(account->eventId, QStringLiteral("g2/e9"));
    EXPECT_EQ(account->votings, (QStringList{QStringLiteral("a"), QStringLiteral("7")}));
    EXPECT_TRUE(account->keyPairX && account->keyPairEd);
    EXPECT_EQ(account->dateU->toIso(), QStringLiteral("2026-02-02T18:05:59.250"));

    // Unlocking and reading the ids changes nothing in the text.
    EXPECT_EQ(wallet->toYaml(), text);
}

TEST(ProfileText, OneServerWithOneEventAccountHasTheFixedLineLayout) {
    const QString key = keyTextOf('\1', '\2');
    // The expected text fixes the order of keys, the indentation and the quoting. The community is
    // quoted for its colon followed by a space. A time has three decimals, or six when there are
    // microseconds, and a missing time leaves its key bare. The event account holds its id in
    // encrypted form, which is written under USER_ID~ instead of USER_ID.
    const QString expected = QStringLiteral(
                                 "WALLET:\n"
                                 "  PRIVATE_KEY_X_ENC: WFg=\n"
                                 "  PRIVATE_KEY_ED_ENC: RUQ=\n"
                                 "  USER_ID: p-1\n"
                                 "  NAME: Anna Maria\n"
                                 "  DATE_C: 2024-05-03T14:07:09.250\n"
                                 "  DATE_U: 2024-05-03T14:07:09.250005\n"
                                 "  MODE: Mode.wallet\n"
                                 "SERVER:\n"
                                 "  - URL: https://Demo.example/alpha\n"
                                 "    NAME: demo.example\n"
                                 "    SHORT_CODE: ALPHA\n"
                                 "    COMMUNITY: \"Alpha: Gemeinschaft\"\n"
                                 "    PUBLIC_KEY_CONCAT_B64: %1\n"
                                 "    ACCOUNTS:\n"
                                 "      - USER_ID~: VUlE\n"
                                 "        PRIVATE_KEY_X_ENC: WEVuYw==\n"
                                 "        PRIVATE_KEY_ED_ENC: RURFbmM=\n"
                                 "        DATE_C: 2024-05-03T14:07:09.000\n"
                                 "        DATE_U:\n"
                                 "        MODE: Mode.event\n"
                                 "        LOT_CODE_HASH: SGFzaA==\n"
                                 "        EVENT_ID: e-1\n"
                                 "        VOTINGS:\n"
                                 "          - v1\n"
                                 "          - \"7\"\n")
                                 .arg(key);
    EXPECT_EQ(fixedProfile()->toYaml(), expected);

    // Reading the expected text and writing it again shows that no value of this layout is lost or
    // changed on the way.
    std::shared_ptr<Wallet> read = Wallet::fromYaml(expected);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toYaml(), expected);
    const auto& account = read->servers.front()->accounts->front();
    EXPECT_FALSE(account->dateU.has_value());
    // The microseconds are kept apart from the milliseconds: .250005 gives 5 here, not 250005.
    EXPECT_EQ(read->walletAccount->dateU->microsecond(), 5);
}

TEST(ProfileText, EmptyValuesAreWrittenAsBareKeysAndReadBackAsAbsent) {
    auto wallet = fixedProfile();
    wallet->servers.clear();
    // An empty name and an absent id look the same in the text, as bare keys. Reading tells them
    // apart by field: the name comes back as an empty text, the id as no value.
    wallet->walletAccount->name.clear();
    wallet->walletAccount->userId.reset();
    const QString text = wallet->toYaml();
    EXPECT_TRUE(text.contains(QStringLiteral("\n  USER_ID:\n  NAME:\n")));
    // The SERVER key is written even with no server to list, and nothing follows it.
    EXPECT_TRUE(text.endsWith(QStringLiteral("  MODE: Mode.wallet\nSERVER:\n")));

    std::shared_ptr<Wallet> read = Wallet::fromYaml(text);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->servers.empty());
    EXPECT_EQ(read->walletAccount->name, QString());
    EXPECT_FALSE(read->walletAccount->userId.has_value());
    EXPECT_EQ(read->toYaml(), text);
}

TEST(ProfileText, DamagedSecondServerEntryKeepsTheProfileAndTheFirstServer) {
    const QString text = threeServerProfileText();
    // Shows that the undamaged text gives all three servers, so the single server left further
    // down is due to the damage.
    ASSERT_EQ(Wallet::fromYaml(text)->servers.size(), 3u);
    // Base64 text can contain + and /, and a plus sign has a meaning in a pattern, so the key is
    // escaped. Byte 12 is 10 + 2, as threeServerProfileText sets it for the second server.
    const QString secondKey = QRegularExpression::escape(keyTextOf('\2', char(12)));
    // These lines tie the time pattern to the account of event e-2; without them it would match
    // the times of the other records too. The group puts the lines back through \1 in the
    // replacement.
    const QString secondRecordEnd = QStringLiteral(
        "(\n        MODE: Mode.event\n        LOT_CODE_HASH:\n        EVENT_ID: e-2)");
    // Each case damages only the second server entry or its account. For the short key, 43
    // characters and one padding sign decode to 32 bytes, half of the 64 needed.
    const struct {
        const char* name;
        QString pattern;
        QString replacement;
    } damages[] = {
        {"no key text", QStringLiteral("    PUBLIC_KEY_CONCAT_B64: ") + secondKey + u'\n',
         QString()},
        {"key text of 32 bytes", secondKey, keyTextOf('\2', char(12)).left(43) + u'='},
        {"key text not Base64", secondKey, QStringLiteral("not*base64")},
        {"account time not a time", QStringLiteral("DATE_U: [^\n]*") + secondRecordEnd,
         QStringLiteral("DATE_U: yesterday\\1")},
        {"event id a list", QStringLiteral("EVENT_ID: e-2\n"),
         QStringLiteral("EVENT_ID:\n          - e-2\n")},
        {"no URL", QStringLiteral("  - URL: https://s2.example\n    NAME"),
         QStringLiteral("  - NAME")},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        const QRegularExpression pattern(damage.pattern);
        // Without a match the replacement would do nothing, so a change in the written layout
        // shows up here and not as a puzzling server count.
        ASSERT_TRUE(pattern.match(text).hasMatch());
        // QString::replace changes the string it is called on, so each case works on a fresh copy.
        const QString damaged = QString(text).replace(pattern, damage.replacement);
        std::shared_ptr<Wallet> wallet = Wallet::fromYaml(damaged);
        ASSERT_TRUE(wallet);
        // Reading keeps the servers before the damaged entry. The third one is whole but comes
        // after it, and is gone as well.
        ASSERT_EQ(wallet->servers.size(), 1u);
        EXPECT_EQ(wallet->servers.front()->url, QStringLiteral("https://s1.example"));
        EXPECT_EQ(wallet->walletAccount->name, QStringLiteral("Anna"));
    }
}

TEST(ProfileText, TextsWithoutAReadableWalletRecordGiveNoProfile) {
    // Unlike a damaged server entry, a missing or unreadable wallet record costs the whole
    // profile. The record must be a map, and a bad time in it is enough to fail.
    for (const char* text : {"", "just text", "WALLET: Anna\n", "SERVER:\n", "- a\n- b\n",
                             "WALLET:\n  DATE_C: never\n", "WALLET: [unclosed\n"}) {
        EXPECT_FALSE(Wallet::fromYaml(QString::fromUtf8(text))) << text;
    }
}

TEST(ProfileText, IdsWrittenWithoutQuotesByAnotherProgramReadAsTexts) {
    std::shared_ptr<Wallet> wallet =
        Wallet::fromYaml(QStringLiteral("WALLET:\n  USER_ID: 4711\n  NAME: 2024\nSERVER:\n"));
    // Plain YAML takes 4711 and 2024 as numbers, but both fields are texts and must not be refused
    // or lost for that. Writing adds the quotes, so the next reader sees texts.
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->walletAccount->userId, QStringLiteral("4711"));
    EXPECT_EQ(wallet->walletAccount->name, QStringLiteral("2024"));
    EXPECT_TRUE(
        wallet->toYaml().contains(QStringLiteral("  USER_ID: \"4711\"\n  NAME: \"2024\"\n")));
}

TEST(ProfileText, ModeReadsAsEventUnlessItIsExactlyTheWalletMode) {
    // The last case leaves the MODE line out, so a missing mode gives the event mode just as an
    // unknown one does.
    const struct {
        const char* line;
        Mode mode;
    } cases[] = {
        {"MODE: Mode.wallet\n", Mode::wallet},
        {"MODE: Mode.event\n", Mode::event},
        {"MODE: Mode.admin\n", Mode::event},
        {"MODE: wallet\n", Mode::event},
        {"MODE: 3\n", Mode::event},
        {"", Mode::event},
    };
    for (const auto& c : cases) {
        const QString line = QLatin1String(c.line);
        // The line goes into two records of different depth. The wallet record needs two spaces,
        // and the account inside the server list needs six more, eight in all. An empty line must
        // stay empty, or stray spaces would end up in the text.
        const QString indented = line.isEmpty() ? QString() : QStringLiteral("  ") + line;
        const QString text =
            QStringLiteral("WALLET:\n  NAME: Anna\n") + indented +
            QStringLiteral(
                "SERVER:\n  - URL: https://a.example\n"
                "    PUBLIC_KEY_CONCAT_B64: %1\n"
                "    ACCOUNTS:\n      - EVENT_ID: e\n%2")
                .arg(keyTextOf('\1', '\2'),
                     line.isEmpty() ? QString() : QStringLiteral("      ") + indented);
        std::shared_ptr<Wallet> wallet = Wallet::fromYaml(text);
        ASSERT_TRUE(wallet) << c.line;
        ASSERT_EQ(wallet->servers.size(), 1u) << c.line;
        EXPECT_EQ(wallet->walletAccount->mode, c.mode) << c.line;
        EXPECT_EQ(wallet->servers.front()->accounts->front()->mode, c.mode) << c.line;
    }
}

TEST(ProfileUnlock, RightPasswordOpensEveryAccountWrongOneFailsAndChangesNothing) {
    const QString text = threeServerProfileText();
    {
        std::shared_ptr<Wallet> wallet = Wallet::fromYaml(text);
        ASSERT_TRUE(wallet);
        // A wrong-code marker has no keys to open.
        auto marker = std::make_shared<Account>(Mode::event);
        marker->userId = QStringLiteral("1714738029000");
        // The marker goes into the list directly, next to the account that has real keys, so one
        // pass of unlocking meets both kinds.
        wallet->servers.front()->accounts->push_back(marker);

        // The password differs from the right one only in the case of its first letter.
        EXPECT_FALSE(wallet->decryptAccounts(pwdBytesFromText(QStringLiteral("anna-2026!"))));
        // A failed attempt must leave no password bytes and no opened key behind, neither in the
        // wallet record nor in the event accounts.
        EXPECT_FALSE(wallet->pwdBytes.has_value());
        EXPECT_FALSE(wallet->walletAccount->keyPairX.isHeld());
        EXPECT_FALSE(wallet->walletAccount->keyPairEd.isHeld());
        for (const auto& server : wallet->servers) {
            for (const auto& account : *server->accounts) {
                EXPECT_FALSE(account->keyPairX.isHeld() || account->keyPairEd.isHeld());
            }
        }

        // The same object is used again on purpose: a failed attempt must not prevent a later one
        // with the right password. The marker without keys must not make the unlock fail either.
        ASSERT_TRUE(wallet->decryptAccounts(pwdBytesFromText(kPassword)));
        EXPECT_TRUE(wallet->pwdBytes.has_value());
        EXPECT_EQ(wallet->walletAccount->walledId().size(), 32);
        EXPECT_FALSE(marker->keyPairX || marker->keyPairEd);
        int opened = 0;
        for (const auto& server : wallet->servers) {
            server->decryptAccountsUserId(*wallet->pwdBytes);
            for (const auto& account : *server->accounts) {
                if (account == marker) {
                    continue;
                }
                EXPECT_TRUE(account->keyPairX && account->keyPairEd);
                // 88 characters are the Base64 form of 64 bytes, that is two public keys of 32
                // bytes each.
                EXPECT_EQ(account->publicKeysConcat().size(), 88);
                ++opened;
            }
        }
        // Without this count the loop could pass without having looked at a single account.
        EXPECT_EQ(opened, 3);
        EXPECT_EQ(wallet->servers[1]->accounts->front()->userId, QStringLiteral("p-2"));
    }
    // The keys opened are the keys written: the same profile text comes out.
    std::shared_ptr<Wallet> again = Wallet::fromYaml(text);
    ASSERT_TRUE(again->decryptAccounts(pwdBytesFromText(kPassword)));
    EXPECT_EQ(again->toYaml(), text);
    EXPECT_EQ(again->pwdForStringsHashed()->size(), 32u);
}

TEST(ProfileServers, AddServerGetServerByUrlAndAccountForEvent) {
    auto wallet = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
    auto server = std::make_shared<ApiServer>(QStringLiteral("https://a.example"));
    server->publicKeyConcatB64 = keyTextOf('\1', '\2');
    EXPECT_TRUE(wallet->addServer(server));
    // A different object with the same URL counts as the same server and is refused.
    EXPECT_FALSE(wallet->addServer(std::make_shared<ApiServer>(server->url)));
    EXPECT_EQ(wallet->servers.size(), 1u);
    EXPECT_EQ(wallet->getServerByUrl(QStringLiteral("https://a.example")), server);
    // URLs are compared as they stand, so a slash at the end already makes another server.
    EXPECT_FALSE(wallet->getServerByUrl(QStringLiteral("https://a.example/")));
    EXPECT_FALSE(wallet->getServerByUrl(QStringLiteral("  ")));

    auto marker = std::make_shared<Account>(Mode::event);
    marker->userId = QStringLiteral("1714738029000");
    marker->eventId = QStringLiteral("e");
    marker->lotCode = QStringLiteral("iv:cipher");
    // The order in the list matters for the lookups below: the marker stands first and the account
    // without an id second, both ahead of the real one.
    server->accounts->push_back(marker);
    auto withoutId = std::make_shared<Account>(Mode::event);
    withoutId->eventId = QStringLiteral("e");
    server->accounts->push_back(withoutId);
    auto real = std::make_shared<Account>(Mode::event);
    real->userId = QStringLiteral("p-1");
    real->eventId = QStringLiteral("e");
    ASSERT_TRUE(real->createNewKeys());
    ASSERT_TRUE(wallet->addAccount(server, real));

    // Without the third argument the first account of the event is returned, even a marker. With
    // it, the marker and the account without an id are both passed over.
    EXPECT_EQ(wallet->accountForEvent(*server, QStringLiteral("e")), marker);
    EXPECT_EQ(wallet->accountForEvent(*server, QStringLiteral("e"), true), real);
    EXPECT_FALSE(wallet->accountForEvent(*server, QStringLiteral("other")));

    // An account filed again stays one record.
    ASSERT_TRUE(wallet->addAccount(server, real));
    // The three are the marker, the account without an id and the real one.
    EXPECT_EQ(server->accounts->size(), 3u);
}

TEST(ProfileServers, AccountForAServerThatChangedItsKeysIsFiledUnderItsUrl) {
    auto wallet = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
    auto stored = std::make_shared<ApiServer>(QStringLiteral("https://a.example"));
    stored->publicKeyConcatB64 = keyTextOf('\1', '\2');
    // The key objects are made before filing, so the stored server holds old keys that the later
    // call has to replace.
    stored->createPublicKeysFromConcat();
    auto first = std::make_shared<Account>(Mode::event);
    first->userId = QStringLiteral("p-1");
    ASSERT_TRUE(first->createNewKeys());
    ASSERT_TRUE(wallet->addAccount(stored, first));

    // The same server with its new keys, as a fresh details request gives it.
    auto current = std::make_shared<ApiServer>(QStringLiteral("https://a.example"));
    current->publicKeyConcatB64 = keyTextOf('\3', '\4');
    current->createPublicKeysFromConcat();
    auto second = std::make_shared<Account>(Mode::event);
    second->userId = QStringLiteral("p-2");
    ASSERT_TRUE(second->createNewKeys());
    // The wallet finds the stored server by its URL, adds the account there and takes over the new
    // keys. The object passed in does not become a second entry.
    ASSERT_TRUE(wallet->addAccount(current, second));

    ASSERT_EQ(wallet->servers.size(), 1u);
    EXPECT_EQ(*stored->accounts, (AccountList{first, second}));
    EXPECT_EQ(stored->publicKeyConcatB64, current->publicKeyConcatB64);
    // The key text alone is not enough: the key object made from it has to change along with it,
    // or the two would disagree.
    EXPECT_EQ(stored->publicKeyX, current->publicKeyX);

    // Written and read again, the profile must still hold one server with both accounts and the
    // new key text.
    std::shared_ptr<Wallet> read = Wallet::fromYaml(wallet->toYaml());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->servers.size(), 1u);
    EXPECT_EQ(read->servers.front()->accounts->size(), 2u);
    EXPECT_EQ(read->servers.front()->publicKeyConcatB64, current->publicKeyConcatB64);
}

TEST(ProfileServers, AddAccountNeedsAnUnlockedProfile) {
    auto wallet = newUnlockedWallet(QStringLiteral("Anna"), kPassword);
    // Dropping the password bytes locks the profile again. The account has its keys, so the
    // refusal does not come from missing ones.
    wallet->pwdBytes.reset();
    auto account = std::make_shared<Account>(Mode::event);
    ASSERT_TRUE(account->createNewKeys());
    EXPECT_FALSE(
        wallet->addAccount(std::make_shared<ApiServer>(QStringLiteral("https://a")), account));
    // The refusal comes before anything is filed, so no server is left behind without its account.
    EXPECT_TRUE(wallet->servers.empty());
}
