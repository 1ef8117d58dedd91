// The demo server as the client's peer, over real HTTPS with the client's
// own HttpController: signed requests, participation codes, key submission,
// ballots, results, the directory answers and the verification service.

#include "core/crypt/my_aes_crypt.h"
#include "core/crypt/my_ec_crypt.h"
#include "core/objects/account.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/key_submission.h"
#include "core/protocol/message_type/lot_code_request.h"
#include "core/protocol/message_type/lot_request.h"
#include "core/protocol/message_type/participant_details_request.h"
#include "core/protocol/message_type/server_details_request.h"
#include "core/protocol/yaml_converter.h"
#include "core/protocol/yaml_writer.h"
#include "core/utils/checksum.h"
#include "support/demo_server.h"
#include "support/scoped_env.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Names from the demo server's own data: two of its servers, then events of the group "verein".
// The tests rely on the contents of these events, such as their votings and code patterns.
const QString kAlpha = QStringLiteral("alpha");
const QString kBeta = QStringLiteral("beta");
const QString kMeeting = QStringLiteral("verein/mv2025");
const QString kFestival = QStringLiteral("verein/sommerfest");
const QString kRetreat = QStringLiteral("verein/klausur");

// Makes new key pairs on every call, so two accounts with the same user id are still different
// signers. The tests for foreign keys depend on that.
std::shared_ptr<Account> newAccount(std::optional<QString> userId) {
    auto account = std::make_shared<Account>();
    account->userId = std::move(userId);
    account->keyPairEd = MyEcCrypt::createKeyPairEd();
    account->keyPairX = MyEcCrypt::createKeyPairX();
    return account;
}

// A missing body or key gives an empty string, so callers can compare the result or test isEmpty()
// without looking at bodyMap first.
QString text(const ServerResponse& response, const char* key) {
    return response.bodyMap && response.bodyMap->contains(key)
               ? toQString((*response.bodyMap)[key]).trimmed()
               : QString();
}

// The same code with its last character before the check digits changed and
// the check digits made right again: well formed, never issued.
QString unissuedTwin(const QString& code) {
    // For a code of 14 characters such as ABCD-EFGH-JKL7, `body` is 12: the L becomes A, and the
    // character at 13 is replaced by the last decimal digit of the CRC-32 over the 13 characters
    // before it. The code needs at least two characters.
    QString twin = code;
    const qsizetype body = twin.size() - 2;
    // An A turns into B and everything else into A, so the twin differs from the code whatever
    // stood there.
    twin[body] = twin[body] == u'A' ? u'B' : u'A';
    // Has to follow the change above, since the checksum covers the changed character.
    twin[twin.size() - 1] = QString::number(crc32(twin.left(twin.size() - 1).toUtf8())).back();
    return twin;
}

// Each test gets a server of its own, so redeemed codes, ballots and changed voting statuses do
// not carry over from one test to the next.
class DemoServerProtocol : public ::testing::Test {
protected:
    // The server has to run before its CA file can be named, and the variable has to be set before
    // the first HTTPS request. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        demo_ = std::make_unique<DemoServer>();
        ASSERT_TRUE(demo_->isRunning()) << demo_->startError().toStdString();
        ca_ = std::make_unique<ScopedEnv>("TRELVO_CA_FILE", demo_->caFile().toUtf8());
        auto alpha = demo_->peer(kAlpha);
        ASSERT_TRUE(alpha);
        alpha_ = *alpha;
    }

    // The answer's signature is checked with the key in peer.server, so a test can pass a peer
    // with a wrong or missing key and see how the client takes it.
    static ServerResponse sendSigned(const std::shared_ptr<Account>& account, Value map,
                                     const DemoServer::Peer& peer) {
        return QCoro::waitFor(HttpController().serverRequestSigned(
            account, std::move(map), peer.server, QStringLiteral("test")));
    }
    // Without an account the request names no sender; with one, the server can tell which profile
    // is asking, as the event list with deposited codes shows.
    static ServerResponse sendUnsigned(Value map, const DemoServer::Peer& peer,
                                       const std::shared_ptr<Account>& account = nullptr) {
        return QCoro::waitFor(HttpController().serverRequest(std::move(map), account, peer.server));
    }
    // Sends the text exactly as given, without the steps that add sender, key and signature. This
    // is how changed or unsigned messages get to the server.
    static ServerResponse sendText(const QString& body, const DemoServer::Peer& peer) {
        return QCoro::waitFor(HttpController().sendToServer(peer.server->url, body));
    }
    // The key comes from the account's private X key and the server's public one. A ciphertext is
    // therefore tied to the account that made it: the same credential has to be encrypted anew for
    // another account or another server.
    static QString encrypt(const Account& account, const QString& clear,
                           const DemoServer::Peer& peer) {
        return *MyAesCrypt::encryptMessage(*account.keyPairX, clear, peer.keys.x);
    }

    // The lot request as a client's temporary account sends it.
    static ServerResponse requestLot(const QString& eventId, const QString& code,
                                     const std::shared_ptr<Account>& temporary,
                                     const DemoServer::Peer& peer) {
        // The code is encrypted with the keys of the account that also signs the request; the two
        // must be the same, or the server could not open it with the sender's key.
        return sendSigned(temporary, lotRequest(eventId, encrypt(*temporary, code, peer)), peer);
    }

    // Redeems a code and submits the keys of a new event account, as a client
    // does; the account on success.
    static std::shared_ptr<Account> redeem(const QString& eventId, const QString& code,
                                           const DemoServer::Peer& peer) {
        // The temporary account only fetches the lot. For a code that starts with ABCD its id is
        // tmp-ABCD; the event account made further down has new keys and the id that the server
        // assigns.
        const auto temporary = newAccount(QStringLiteral("tmp-") + code.left(4));
        ServerResponse lot = requestLot(eventId, code, temporary, peer);
        EXPECT_TRUE(lot.isOk(QStringLiteral("test"))) << lot.errorMessage()->toStdString();
        // The reverse of encrypt(): the lot is opened with the temporary account's private key and
        // the server's public key, so only the account that sent the code can read it.
        const Result<QString> content = MyAesCrypt::decryptMessage(
            *temporary->keyPairX, text(lot, "Lot-Content~"), peer.keys.x);
        EXPECT_TRUE(content.ok());
        // Callers wrap the result in ASSERT_TRUE or EXPECT_TRUE, so a null pointer ends or fails
        // their test with the reason already reported by the lines above.
        if (!content) {
            return nullptr;
        }
        // Read the way the client reads it: the credential stays text.
        const Value fields = YamlConverter::toMap(QString(*content).replace(
            QStringLiteral("credential: "), QStringLiteral("credential: A")));
        // Takes off the A that was put in front. A credential made of digits, say 0012, could be
        // read as a number and lose its zeros; A0012 stays text, and mid(1) gives back 0012.
        const QString credential = toQString(fields["credential"]).mid(1);
        auto account = newAccount(toQString(fields["participant_id"]));
        // The credential proves that the sender redeemed a code, while the signature shows which
        // keys are to be registered for the participant id.
        ServerResponse keys =
            sendSigned(account, keySubmission(encrypt(*account, credential, peer), eventId), peer);
        EXPECT_TRUE(keys.isOk(QStringLiteral("test"))) << keys.errorMessage()->toStdString();
        return account;
    }

    static Value ballot(const QString& eventId, const QString& votingId, Value votes,
                        std::optional<QString> comment = std::nullopt) {
        Value map{{"Message-Type", "ballot"},
                  {"Event-Id", eventId.toStdString()},
                  {"Voting-Id", votingId.toStdString()},
                  {"Votes", std::move(votes)}};
        // Without a comment the key is left out altogether, which is not the same as an empty
        // comment; the replaced ballot further down is expected to be stored with null.
        if (comment) {
            map["Comment"] = comment->toStdString();
        }
        return map;
    }

    // Declared before ca_, so the variable is restored before the server that owns the CA file
    // ends.
    std::unique_ptr<DemoServer> demo_;
    std::unique_ptr<ScopedEnv> ca_;
    DemoServer::Peer alpha_;
};

TEST_F(DemoServerProtocol, SignedExchangeFromCodeToRegisteredKeys) {
    // value(0) gives an empty string when the list is empty, so the next line catches a server
    // that made no code.
    const QString code = demo_->newLotCodes(kAlpha, kMeeting).value(0);
    ASSERT_FALSE(code.isEmpty());
    const auto account = redeem(kMeeting, code, alpha_);
    ASSERT_TRUE(account);

    // The answers were signed: a server whose key is wrong sees them fail.
    ServerResponse details =
        sendSigned(account, participantDetailsRequest(*account->userId), alpha_);
    ASSERT_TRUE(details.isOk(QStringLiteral("test")));
    const Value data = (*details.bodyMap)["Participant-Data"];
    // The keys that the server stored are those of the event account, not those of the temporary
    // account that fetched the lot.
    EXPECT_EQ(toQString(data["public_key"]), account->publicKeysConcat());
    EXPECT_EQ(toQString(data["event_id"]), kMeeting);

    // The copy still shares its server object with alpha_. It gets a new ApiServer before the key
    // is changed, because setting the key through the shared pointer would change alpha_ as well.
    DemoServer::Peer impostor = alpha_;
    impostor.server = std::make_shared<ApiServer>(alpha_.server->url);
    impostor.server->publicKeyEd = MyEcCrypt::createKeyPairEd()->publicKey();
    // The same request as before with only the expected key exchanged, so the failure can come
    // from the signature check alone.
    ServerResponse forged =
        sendSigned(account, participantDetailsRequest(*account->userId), impostor);
    EXPECT_TRUE(forged.signatureFailed);
    EXPECT_FALSE(forged.isOk(QStringLiteral("test")));

    // Nothing secret reached the server's log.
    const QString log = demo_->log();
    // The code was encrypted on its way, yet the server has seen it in clear. The next check makes
    // sure that the log has entries with something cut out; an empty log would pass this one.
    EXPECT_FALSE(log.contains(code));
    EXPECT_TRUE(log.contains(QStringLiteral("characters redacted")));
}

TEST_F(DemoServerProtocol, BadSignaturesAndForeignKeysAreRejected) {
    const auto owner = redeem(kMeeting, demo_->newLotCodes(kAlpha, kMeeting).value(0), alpha_);
    ASSERT_TRUE(owner);
    // The same name twice with different keys: a message can then claim one's key and carry the
    // other's signature while the sender's name fits both.
    const auto signer = newAccount(QStringLiteral("someone"));
    const auto other = newAccount(QStringLiteral("someone"));

    Value details = participantDetailsRequest(*owner->userId);
    details["To"] = "127.0.0.1";
    // The text that HttpController::createServerRequest makes.
    const auto signedText = [&](const std::shared_ptr<Account>& account, Value map) {
        // Sender and public key go in before the text is written and signed, since the signature
        // covers just what is in the text by then. `map` is a copy, so `details` can be used again
        // for the next case.
        HttpController::_addSenderToMessage(map, *account, *alpha_.server);
        map["Public-Key"] = account->publicKeysConcat().toStdString();
        return *HttpController::_addSignatureToMessage(YamlWriter::write(map).trimmed(),
                                                       *account->keyPairEd);
    };
    // A valid text whose signed part was changed afterwards.
    QString tampered = signedText(signer, details);
    // Adds the line "X: 1" after signing. The message stays readable YAML and keeps its old
    // signature, so it is refused for the signature and not for its form.
    tampered.replace(QStringLiteral("Message-Type: participant-details-request"),
                     QStringLiteral("Message-Type: participant-details-request\nX: 1"));
    // Signed with one key, naming another as its own.
    Value claimed = details;
    // Sender and key are written by hand here, because signedText() would put in the public key
    // that belongs to the signing pair.
    claimed["From"] = "someone@127.0.0.1";
    claimed["Public-Key"] = other->publicKeysConcat().toStdString();
    const QString foreignKey = *HttpController::_addSignatureToMessage(
        YamlWriter::write(claimed).trimmed(), *signer->keyPairEd);
    // The owner's participant id, spoken with keys it never registered.
    const auto impostor = newAccount(owner->userId);
    Value wrongHost = details;
    // Replaced before signing, so the signature is valid and only the address is wrong.
    wrongHost["To"] = "example.org";

    // Each body is wrong in one respect, so that the code shows which check refused it: 3 for the
    // signature, 4 for the registered keys, 5 for the address, 6 for a missing signature.
    const struct {
        const char* name;
        QString body;
        int code;
    } cases[] = {
        {"changed after signing", tampered, 3},
        {"foreign Public-Key", foreignKey, 3},
        {"registered participant with other keys", signedText(impostor, details), 4},
        {"addressed to another host", signedText(signer, wrongHost), 5},
        {"lot request unsigned", YamlWriter::write(lotRequest(kMeeting, QStringLiteral("x:y"))), 6},
    };
    QSet<QString> reasons;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerResponse response = sendText(c.body, alpha_);
        // A refusal is not an HTTP error: it comes with status 200 as a rejection-notice, and the
        // reason is in the message.
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(text(response, "Message-Type"), QStringLiteral("rejection-notice"));
        EXPECT_EQ(response.rejectionCode, c.code);
        EXPECT_FALSE(response.rejectionReason.isEmpty());
        reasons.insert(response.rejectionReason);
    }
    // Four reasons for five cases, since the two signature cases share code 3 and its text.
    EXPECT_EQ(reasons.size(), 4);
}

TEST_F(DemoServerProtocol, LotCodeRedeemsOnceAndEachRefusalHasItsReason) {
    // The first code is used up at once. The second serves as the pattern for the wrong digit and
    // for the twin, and must still be redeemable at the end.
    const QStringList codes = demo_->newLotCodes(kAlpha, kMeeting, 2);
    const QString festivalCode = demo_->newLotCodes(kAlpha, kFestival).value(0);
    ASSERT_EQ(codes.size(), 2);
    QString wrongDigit = codes[1];
    // Moves the check digit on by one and wraps round, so 7 becomes 8 and 9 becomes 0. It stays a
    // digit and is never the right one.
    wrongDigit.back() = QChar(u'0' + (wrongDigit.back().digitValue() + 1) % 10);

    const auto temporary = newAccount(QStringLiteral("tmp-1"));
    ServerResponse first = requestLot(kMeeting, codes[0], temporary, alpha_);
    EXPECT_TRUE(first.isOk(QStringLiteral("test")));
    EXPECT_FALSE(text(first, "Lot-Content~").isEmpty());

    // The first case needs the redemption above to have happened. ABCD-EFGH has two groups of four
    // where the meeting's pattern asks for three, so it fails on its form before it could be
    // looked up.
    const struct {
        const char* name;
        QString code;
        int rejection;
    } cases[] = {
        {"second redemption", codes[0], 25},
        {"wrong check digit", wrongDigit, 21},
        {"code of another event", festivalCode, 23},
        {"not the event's pattern", QStringLiteral("ABCD-EFGH"), 22},
        {"well formed, never issued", unissuedTwin(codes[1]), 24},
    };
    QSet<QString> reasons;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new account for each try, so that no refusal can come from what an earlier request did
        // with the same keys.
        ServerResponse response =
            requestLot(kMeeting, c.code, newAccount(QStringLiteral("t")), alpha_);
        EXPECT_EQ(response.rejectionCode, c.rejection);
        reasons.insert(response.rejectionReason);
    }
    EXPECT_EQ(reasons.size(), 5);
    // The refused codes used up nothing: the one with the right digit still works.
    EXPECT_TRUE(requestLot(kMeeting, codes[1], temporary, alpha_).isOk(QStringLiteral("test")));

    // The codes the server printed are real: the first listed one redeems.
    static const QRegularExpression listed(QStringLiteral(R"(^\s+(\S+)\s+\S+@mv2025\.alpha$)"),
                                           QRegularExpression::MultilineOption);
    // The expression takes only codes of mv2025 on alpha. match() stops at the first of them, and
    // captured(1) is empty when there is none, which the next line catches.
    const QString printed = listed.match(demo_->codeListing()).captured(1);
    ASSERT_FALSE(printed.isEmpty());
    // Three groups of four and two hyphens make 14 characters, the last of them the single check
    // digit.
    EXPECT_TRUE(crcPass(1, 14, printed));
    // By the event part of its short code, as a short code names it.
    EXPECT_TRUE(redeem(QStringLiteral("'#MV2025'"), printed, alpha_));
}

TEST_F(DemoServerProtocol, BallotsAreCheckedAgainstTypeAndRulesAndReplaced) {
    // Both are properly registered, but for different events, so the outsider's ballot below can
    // fail only for belonging elsewhere.
    const auto voter = redeem(kMeeting, demo_->newLotCodes(kAlpha, kMeeting).value(0), alpha_);
    const auto outsider = redeem(kFestival, demo_->newLotCodes(kAlpha, kFestival).value(0), alpha_);
    ASSERT_TRUE(voter && outsider);
    // No comment leaves the key out, while "" sends an empty one. The cases need both: the voting
    // that demands a comment has to refuse the empty text too.
    const auto vote = [](const char* id, Value value, std::optional<const char*> comment = {}) {
        Value entry{{"id", id}, {"vote", std::move(value)}};
        if (comment) {
            entry["comment"] = *comment;
        }
        return entry;
    };

    ServerResponse accepted = sendSigned(
        voter,
        ballot(kMeeting, QStringLiteral("satzung"), {vote("1", 1)}, QStringLiteral("Gut so")),
        alpha_);
    ASSERT_TRUE(accepted.isOk(QStringLiteral("test"))) << accepted.errorMessage()->toStdString();
    // Votes 0 after 1 and leaves out the comment. The server takes it as a new ballot in place of
    // the old one and says so with Replaced.
    ServerResponse again =
        sendSigned(voter, ballot(kMeeting, QStringLiteral("satzung"), {vote("1", 0)}), alpha_);
    ASSERT_TRUE(again.isOk(QStringLiteral("test")));
    EXPECT_EQ((*again.bodyMap)["Replaced"], true);

    // 201 characters, for the voting whose option comments have a maximum length.
    const QString longText(201, u'x');
    // The refused ballots for "satzung" must not touch the stored one, which the end of this test
    // looks up. Code 52 appears twice because both cases send a value outside the range of their
    // voting type.
    const struct {
        const char* name;
        std::shared_ptr<Account> account;
        Value map;
        int rejection;
    } cases[] = {
        {"yes/no takes 0, 1 or -100", voter,
         ballot(kMeeting, QStringLiteral("satzung"), {vote("1", 2)}), 52},
        {"unknown option", voter, ballot(kMeeting, QStringLiteral("satzung"), {vote("9", 1)}), 53},
        {"single choice of two", voter,
         ballot(kMeeting, QStringLiteral("vorstand"), {vote("1", 1), vote("2", 1)}), 54},
        {"three of multiple-choice-2", voter,
         ballot(kMeeting, QStringLiteral("beirat"), {vote("1", 1), vote("2", 1), vote("3", 1)}),
         54},
        {"option comment where only the voting takes one", voter,
         ballot(kMeeting, QStringLiteral("satzung"), {vote("1", 1, "Nein")}), 55},
        {"comment beyond max_length", voter,
         ballot(kMeeting, QStringLiteral("termin"), {vote("1", 1, longText.toUtf8().constData())}),
         56},
        {"strongest resistance needs a comment", voter,
         ballot(kMeeting, QStringLiteral("haushalt"), {vote("1", 2, "")}), 57},
        {"option twice", voter,
         ballot(kMeeting, QStringLiteral("ort"), {vote("1", 3), vote("1", 4)}), 58},
        {"consensus-10 stops at 10", voter,
         ballot(kMeeting, QStringLiteral("ort"), {vote("1", 11)}), 52},
        {"voting not open", voter, ballot(kMeeting, QStringLiteral("ehrenamt"), {vote("1", 1)}),
         50},
        {"participant of another event", outsider,
         ballot(kMeeting, QStringLiteral("satzung"), {vote("1", 1)}), 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendSigned(c.account, c.map, alpha_).rejectionCode, c.rejection);
    }
    // The voter learns which option still needs its comment.
    EXPECT_EQ(sendSigned(voter,
                         ballot(kMeeting, QStringLiteral("haushalt"),
                                {vote("1", 0, "Gut"), vote("2", 2, "  ")}),
                         alpha_)
                  .rejectionReason,
              QStringLiteral("Kommentar erforderlich für die Option „Entwurf B (ausgeglichen)“"));

    // A ballot as the client writes it: options without a vote, empty comments, abstention.
    ServerResponse consensus =
        sendSigned(voter,
                   ballot(kMeeting, QStringLiteral("haushalt"),
                          {vote("1", 2, "Zu teuer"), vote("2", -100, ""), vote("3", Value(), "")},
                          QStringLiteral("Insgesamt gut")),
                   alpha_);
    // The comment is needed only for the option with the vote 2. The abstention (-100) and the
    // option without a vote (null) pass with empty ones.
    EXPECT_TRUE(consensus.isOk(QStringLiteral("test"))) << consensus.errorMessage()->toStdString();

    // The server received exactly the last ballot per voting.
    const Value stored = demo_->ballots(kAlpha);
    // Counts the voter's ballots for "satzung": two were accepted, and only the later one may
    // remain.
    int satzung = 0;
    for (const Value& each : stored) {
        // The list covers the whole server, so ballots of other participants are passed over.
        if (toQString(each["participant_id"]) != *voter->userId) {
            continue;
        }
        if (toQString(each["voting_id"]) == u"satzung") {
            ++satzung;
            // The vote of the second ballot. Its comment is null although the first ballot had
            // one, so a ballot is replaced as a whole and not merged.
            EXPECT_EQ(each["votes"][0]["vote"], 0);
            EXPECT_TRUE(each["comment"].is_null());
        }
        if (toQString(each["voting_id"]) == u"haushalt") {
            // Votes keep the order in which they were sent: index 1 is option 2 with its
            // abstention, and index 2 is option 3, stored as null and not as 0.
            EXPECT_EQ(each["votes"][1]["vote"], -100);
            EXPECT_TRUE(each["votes"][2]["vote"].is_null());
            EXPECT_EQ(toQString(each["comment"]), QStringLiteral("Insgesamt gut"));
        }
    }
    EXPECT_EQ(satzung, 1);
}

TEST_F(DemoServerProtocol, FinishedVotingsCarrySeededResultsPlusBallots) {
    const auto voter = redeem(kMeeting, demo_->newLotCodes(kAlpha, kMeeting).value(0), alpha_);
    ASSERT_TRUE(voter);
    const Value votes{{{"id", "1"}, {"vote", 3}}, {{"id", "2"}, {"vote", -100}}};
    // The ballot has to be in before the voting is finished, because afterwards it would be
    // refused with 50, as the last check shows.
    ASSERT_TRUE(sendSigned(voter, ballot(kMeeting, QStringLiteral("ort"), votes), alpha_)
                    .isOk(QStringLiteral("test")));
    ASSERT_TRUE(demo_->setVotingStatus(kAlpha, kMeeting, QStringLiteral("ort"),
                                       QStringLiteral("finished")));

    // Asks for the voting anew on each call and returns a copy of its data, so the result outlives
    // the answer it was read from.
    const auto votingData = [&](const char* votingId) {
        ServerResponse response = sendSigned(voter,
                                             Value{{"Message-Type", "voting-details-request"},
                                                   {"Event-Id", kMeeting.toStdString()},
                                                   {"Voting-Id", votingId},
                                                   {"Include-Subgroups", true}},
                                             alpha_);
        EXPECT_TRUE(response.isOk(QStringLiteral("test")));
        return (*response.bodyMap)["Voting-Data"];
    };
    const Value ort = votingData("ort");
    EXPECT_EQ(toQString(ort["status"]), QStringLiteral("finished"));
    const Value& result = ort["voting_result"];
    // Lower bounds, since the seeded numbers are added to this one ballot. The ballot itself
    // guarantees at least one participant, one vote of 3 for option 1 and one abstention for
    // option 2.
    EXPECT_GE(result["participants"].get<int>(), 1);
    EXPECT_GE(result["options"]["option:1"]["vote:3"].get<int>(), 1);
    EXPECT_GE(result["options"]["option:2"]["vote:-100"].get<int>(), 1);
    EXPECT_EQ(result["options"]["option:1"].size(), 12u);  // 0 to 10 and the abstention

    // Nobody votes on "logo" in this test, so its seeded numbers can be compared exactly. The
    // result is copied here, as the data it comes from ends with this statement.
    const Value logo = votingData("logo")["voting_result"];
    EXPECT_EQ(logo["participants"], 28);
    EXPECT_EQ(logo["options"]["option:2"]["vote:2"], 7);
    // A finished voting takes no ballots.
    EXPECT_EQ(
        sendSigned(voter, ballot(kMeeting, QStringLiteral("ort"), votes), alpha_).rejectionCode,
        50);
}

TEST_F(DemoServerProtocol, DirectoryAnswersAsTheClientReadsThem) {
    ServerResponse list =
        QCoro::waitFor(HttpController().sendToServer(demo_->serverListUrl(), QString()));
    ASSERT_TRUE(list.isOk(QStringLiteral("test")));
    const Value servers = (*list.bodyMap)["Server-List"];
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(QStringLiteral("https://") + toQString(servers[0]["name"]), demo_->serverUrl(kAlpha));
    EXPECT_FALSE(toQString(servers[0]["key_manager"]).isEmpty());
    // The second server offers no verification, and its entry shows this by leaving the key out
    // rather than by an empty value.
    EXPECT_FALSE(servers[1].contains("key_manager"));

    // Server details: the key that the answer is signed with comes with it.
    const auto newcomer = newAccount(QStringLiteral("new"));
    // A peer whose server has an address but no public key yet, as for a client at its first
    // contact. It needs an ApiServer of its own, since alpha_ shares its object with every copy.
    DemoServer::Peer unknownKey = alpha_;
    unknownKey.server = std::make_shared<ApiServer>(alpha_.server->url);
    ServerResponse details = sendSigned(newcomer, serverDetailsRequest(), unknownKey);
    ASSERT_TRUE(details.isOk(QStringLiteral("test")));
    // The key found in the answer must be the one alpha really has; the answer's signature alone
    // would only show that it fits the key sent along.
    EXPECT_EQ(text(details, "Public-Key"), alpha_.publicKeysConcat);
    EXPECT_EQ((*details.bodyMap)["Groups"].size(), 2u);

    ServerResponse events = sendUnsigned(Value{{"Message-Type", "event-list-request"},
                                               {"Group-Id", "verein"},
                                               {"Include-Voting-Count", true},
                                               {"Include-Open-Votings", true},
                                               {"Include-Admin-Info", false}},
                                         alpha_);
    ASSERT_TRUE(events.isOk(QStringLiteral("test")));
    const Value meeting = (*events.bodyMap)["Events"][0];
    EXPECT_EQ(toQString(meeting["id"]), kMeeting);
    // The count and the list of open votings come from separate options of the request and have to
    // agree.
    EXPECT_EQ(meeting["voting_count"]["open"], 7);
    EXPECT_EQ(meeting["open_votings"].size(), 7u);
    EXPECT_EQ(toQString(meeting["lot_code_rules"]["pattern"]), QStringLiteral("####-####-####"));

    // An event named by a short code's event part, as the client asks for it.
    ServerResponse byReference = sendUnsigned(
        Value{{"Message-Type", "event-details-request"}, {"Event-Id", "'#mv2025'"}}, alpha_);
    // The single quotes belong to the value that is sent: in YAML a bare # would start a comment
    // and leave the id empty. The reference is in lower case here and in capitals where a code is
    // redeemed, and both find the event.
    ASSERT_TRUE(byReference.isOk(QStringLiteral("test")));
    const Value eventData = (*byReference.bodyMap)["Event-Data"];
    EXPECT_EQ(toQString(eventData["id"]), kMeeting);
    // Display data is an inner YAML text; markdown keeps its blank lines.
    const Value clientData = YamlConverter::toMap(toQString(eventData["client_data"]));
    EXPECT_TRUE(toQString(clientData["description"]).contains(QStringLiteral("\n\nWillkommen")));
    EXPECT_EQ(clientData["voting-sort-order"][0], "satzung");
    // All votings of the meeting, whereas the event list above counts only the seven open ones.
    EXPECT_EQ((*byReference.bodyMap)["Votings"].size(), 12u);

    // Filled in a lambda that is called on the spot, so the set can be const.
    const QSet<QString> types = [&] {
        QSet<QString> all;
        for (const Value& voting : (*byReference.bodyMap)["Votings"]) {
            all.insert(toQString(voting["type"]));
        }
        return all;
    }();
    for (const char* type : {"yes-no-rating", "single-choice", "multiple-choice-2",
                             "multiple-choice-all", "consensus-3", "consensus-5", "consensus-10"}) {
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;
    }

    // Asked with the demo server's plain request and not through HttpController; the body is YAML
    // all the same.
    const DemoServer::Reply index = demo_->request(
        "GET", demo_->updateUrl() + QStringLiteral("revision/index.yaml.php?appClient=linux"));
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(toQString(YamlConverter::toMap(QString::fromUtf8(index.body))["App-Revision"]),
              QStringLiteral("0.1.0r"));
}

TEST_F(DemoServerProtocol, VerificationRegistersTheProfileAndOpensDepositedCodes) {
    // The arguments after the range mean no callback and no exceptions, so a body that is not JSON
    // does not throw but shows up in the checks that follow.
    const auto json = [](const DemoServer::Reply& reply) {
        return Value::parse(reply.body.constData(), reply.body.constData() + reply.body.size(),
                            nullptr, false);
    };
    const QString keyManager = demo_->serverUrl(kAlpha) + QStringLiteral("/verify");
    // One call opens a session and names two addresses: `login` for the user's browser, and
    // `status`, which the client asks again until the login is done.
    const Value start = json(demo_->request("GET", keyManager));
    const QString login = toQString(start["redirect"]);
    const QString status = toQString(start["url_status"]);
    ASSERT_TRUE(login.startsWith(keyManager));
    EXPECT_FALSE(json(demo_->request("GET", status)).contains("profile"));

    const DemoServer::Reply page = demo_->request("GET", login);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("Benutzername"));
    // The session id stands in the query of the login address. The form sends it back in its body,
    // to the same address without the query.
    const QString session = QUrlQuery(QUrl(login)).queryItemValue(QStringLiteral("session"));
    const auto post = [&](const char* user, const char* password) {
        return demo_->request("POST", QUrl(login).adjusted(QUrl::RemoveQuery).toString(),
                              QStringLiteral("session=%1&username=%2&password=%3")
                                  .arg(session, QLatin1String(user), QLatin1String(password))
                                  .toUtf8(),
                              "application/x-www-form-urlencoded");
    };
    // A wrong password is answered with 401 but does not end the session: the next try uses the
    // same id and succeeds.
    EXPECT_EQ(post("anna", "falsch").status, 401);
    const DemoServer::Reply loggedIn = post("anna", "demo");
    // 303 sends the browser on to a page with success=1. The redirect is not followed by itself,
    // so the test fetches that page in a separate request.
    EXPECT_EQ(loggedIn.status, 303);
    EXPECT_TRUE(loggedIn.location.contains("success=1"));
    EXPECT_EQ(demo_->request("GET", QString::fromUtf8(loggedIn.location)).status, 200);

    // The same address that had no profile before the login now gives the whole document, with the
    // credential for submitting keys.
    const Value document = json(demo_->request("GET", status));
    EXPECT_EQ(toQString(document["participant_id"]), QStringLiteral("anna-2026"));
    EXPECT_EQ(toQString(document["participant_status"]), QStringLiteral("complete"));
    EXPECT_EQ(toQString(document["profile"]["id"]), QStringLiteral("1001"));
    const QString credential = toQString(document["credential"]);
    ASSERT_FALSE(credential.isEmpty());
    for (const char* member : {"url_register", "url_renewal", "url_logout"}) {
        EXPECT_TRUE(toQString(document[member]).startsWith(keyManager)) << member;
    }

    // The profile's own account submits its keys with the credential.
    const auto wallet = newAccount(QStringLiteral("anna-2026"));
    // Without an event id the keys are registered for the profile itself. The account's user id
    // has to be the participant_id from the document above.
    ServerResponse submitted = sendSigned(
        wallet, keySubmission(encrypt(*wallet, credential, alpha_), std::nullopt), alpha_);
    ASSERT_TRUE(submitted.isOk(QStringLiteral("test"))) << submitted.errorMessage()->toStdString();
    EXPECT_FALSE(json(demo_->request("GET", status)).contains("credential"));  // used up
    // The same credential, encrypted and signed correctly once more: the refusal with 30 is for
    // its being used up.
    EXPECT_EQ(sendSigned(wallet, keySubmission(encrypt(*wallet, credential, alpha_), std::nullopt),
                         alpha_)
                  .rejectionCode,
              30);
    ServerResponse mine =
        sendSigned(wallet, participantDetailsRequest(QStringLiteral("anna-2026")), alpha_);
    ASSERT_TRUE(mine.isOk(QStringLiteral("test")));
    EXPECT_EQ(toQString((*mine.bodyMap)["Participant-Data"]["public_key"]),
              wallet->publicKeysConcat());

    // The event list tells the registered profile where codes wait for it.
    ServerResponse events = sendUnsigned(
        Value{{"Message-Type", "event-list-request"}, {"Group-Id", "verein"}}, alpha_, wallet);
    ASSERT_TRUE(events.isOk(QStringLiteral("test")));
    QSet<QString> deposited;
    for (const Value& event : (*events.bodyMap)["Events"]) {
        if (event["lot_code_deposited"] == true) {
            deposited.insert(toQString(event["id"]));
        }
    }
    // Compared as sets, so the order of the events does not matter. The meeting is not among them,
    // which fits the refusal with 40 at the end.
    EXPECT_EQ(deposited, (QSet<QString>{kFestival, kRetreat}));

    // A deposited code opens with the profile's key and the organiser's key.
    const auto depositFor = [&](const QString& eventId) -> Result<QString> {
        // Only the envelope comes from the server. The code inside was encrypted by the organiser,
        // whose public keys arrive with it as base64 text; the wallet's private X key and the
        // organiser's public one open it. The Result is returned unchecked, because one caller
        // expects it to fail.
        ServerResponse answer = sendSigned(wallet, lotCodeRequest(eventId), alpha_);
        EXPECT_TRUE(answer.isOk(QStringLiteral("test")));
        EXPECT_FALSE(text(answer, "Original-Sender").isEmpty());
        EXPECT_FALSE(text(answer, "Date").isEmpty());
        const auto organiser = MyEcCrypt::createPublicKeysFromConcat(
            QByteArray::fromBase64(text(answer, "Original-Public-Key").toLatin1()));
        EXPECT_TRUE(organiser.ok());
        return MyAesCrypt::decryptMessage(*wallet->keyPairX, text(answer, "Lot-Code~"),
                                          organiser->x);
    };
    const Result<QString> festivalCode = depositFor(kFestival);
    ASSERT_TRUE(festivalCode.ok());
    // What was deposited is an ordinary lot code: it goes through redeem() like a printed one and
    // gives an event account separate from the wallet.
    EXPECT_TRUE(redeem(kFestival, *festivalCode, alpha_));
    // The server's answer is in order here too, as depositFor() checks; it is the decryption that
    // fails.
    EXPECT_FALSE(depositFor(kRetreat).ok());  // made for another key
    EXPECT_EQ(sendSigned(wallet, lotCodeRequest(kMeeting), alpha_).rejectionCode, 40);
}

TEST_F(DemoServerProtocol, UnregisteredLoginRegistersAndServerWithoutServiceRefuses) {
    const auto json = [](const DemoServer::Reply& reply) {
        return Value::parse(reply.body.constData(), reply.body.constData() + reply.body.size(),
                            nullptr, false);
    };
    const Value start =
        json(demo_->request("GET", demo_->serverUrl(kAlpha) + QStringLiteral("/verify")));
    const QUrl login(toQString(start["redirect"]));
    // login.query() already holds the session as a form field, so user name and password are
    // simply added to it.
    EXPECT_EQ(
        demo_
            ->request("POST", login.adjusted(QUrl::RemoveQuery).toString(),
                      (login.query() + QStringLiteral("&username=bernd&password=demo")).toUtf8(),
                      "application/x-www-form-urlencoded")
            .status,
        303);
    // The login has worked, but this profile is not registered yet: the document has an address
    // for registering in place of a credential.
    const Value unregistered = json(demo_->request("GET", toQString(start["url_status"])));
    EXPECT_EQ(toQString(unregistered["participant_status"]), QStringLiteral("unregistered"));
    EXPECT_FALSE(unregistered.contains("credential"));
    // Calling that address registers the profile and returns the new document at once, without
    // another look at the status address.
    const Value registered = json(demo_->request("GET", toQString(unregistered["url_register"])));
    EXPECT_EQ(toQString(registered["participant_status"]), QStringLiteral("complete"));
    EXPECT_FALSE(toQString(registered["credential"]).isEmpty());

    const auto beta = demo_->peer(kBeta);
    ASSERT_TRUE(beta);
    const auto wallet = newAccount(QStringLiteral("bernd-2026"));
    // The credential is encrypted for beta's own X key and the message signed for beta, so beta
    // can read both. It still refuses, with 31 and not with the 30 that alpha gives for a used
    // credential.
    EXPECT_EQ(sendSigned(wallet,
                         keySubmission(encrypt(*wallet, toQString(registered["credential"]), *beta),
                                       std::nullopt),
                         *beta)
                  .rejectionCode,
              31);
}

}  // namespace
