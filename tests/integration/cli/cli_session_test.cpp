// trelvo-cli as a user runs it: the real program against the demo server,
// from an empty data folder through sign-in, registration and deposited
// codes, ballots of every voting type, results, receipts and the move of a
// profile by export and import, once with each way of naming a server and
// against each answer profile of the server; and the exit statuses of its
// failures.

#include "core/objects/api_server.h"
#include "core/protocol/value.h"
#include "support/cli_runner.h"
#include "support/demo_server.h"
#include "support/print_qstring.h"
#include "support/scoped_env.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

namespace {

const QString kPassword = QStringLiteral("geheim 123");
const QString kBeta = QStringLiteral("beta");
const QString kAlpha = QStringLiteral("alpha");
const QString kBudget = QStringLiteral("stadt/haushalt");
const QString kMeeting = QStringLiteral("verein/mv2025");

// The ballots the server holds for one voting.
std::vector<Value> ballotsFor(const Value& all, const QString& eventId, const QString& votingId) {
    // Keeps the order in which the server lists the ballots. Callers check the size as well: one
    // entry after a second vote shows that the first ballot was replaced and not added to.
    std::vector<Value> found;
    for (const Value& ballot : all) {
        if (ballot.value("event_id", "") == eventId.toStdString() &&
            ballot.value("voting_id", "") == votingId.toStdString()) {
            found.push_back(ballot);
        }
    }
    return found;
}

// Finds the entry of one option in a ballot, or gives a null value when there is none. Option ids
// may arrive as text or as integers, so both "2" and 2 match the argument "2".
Value voteOf(const Value& ballot, const std::string& optionId) {
    for (const Value& entry : ballot["votes"]) {
        if (!entry.contains("id")) {
            continue;
        }
        const Value& id = entry["id"];
        // An id that is neither text nor an integer matches nothing, and the entry is passed over.
        const bool same =
            id.is_string() ? id == optionId
                           : id.is_number_integer() && std::to_string(id.get<qint64>()) == optionId;
        if (same) {
            return entry;
        }
    }
    return Value();
}

// Returns the first entry with this id and a null value otherwise, so tests can check presence
// with is_null().
Value entryWithId(const Value& list, const std::string& id) {
    for (const Value& entry : list) {
        if (entry.value("id", "") == id) {
            return entry;
        }
    }
    return Value();
}

// Shared base of the plain tests and the scripted session. Derived fixtures pass their server
// options through the second constructor; the default one delegates to it with none set.
class CliSessionTest : public ::testing::Test {
protected:
    CliSessionTest() : CliSessionTest(DemoServer::Options{}) {}
    explicit CliSessionTest(DemoServer::Options options)
        : server_(std::make_unique<DemoServer>(std::move(options))) {}

    void SetUp() override {
        // Checked here and not in the constructor, because a fatal assertion cannot be used in a
        // constructor. When it fails, the test body does not run.
        ASSERT_TRUE(server_->isRunning()) << server_->startError().toStdString();
        ASSERT_TRUE(dataDir_.isValid());
    }

    // Runs the program with the demo server's installation settings; the
    // password (and anything else) goes in on standard input.
    CliRun cli(QStringList arguments, const QString& input = kPassword + u'\n') const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TRELVO_SERVER_LIST"), server_->serverListFile());
        environment.insert(QStringLiteral("TRELVO_CA_FILE"), server_->caFile());
        // This folder should not exist, so a session that keeps its profile from run to run must
        // be using the folder handed to runCli and not this variable.
        environment.insert(QStringLiteral("TRELVO_DATA_DIR"), QStringLiteral("/nonexistent"));
        return runCli(dataDir_.path(), std::move(arguments), input, environment);
    }

    // Records a wrong exit status without ending the test and still returns the run, so the checks
    // that follow see its output.
    CliRun cliOk(const QStringList& arguments, const QString& input = kPassword + u'\n') const {
        CliRun run = cli(arguments, input);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(u' ').toStdString() << "\nstdout:\n"
                                   << run.out.toStdString() << "\nstderr:\n"
                                   << run.err.toStdString();
        return run;
    }

    // Returns the id that the program reports, or an empty string when the output has none.
    QString createProfile(const QString& name) const {
        const CliRun created = cliOk(
            {QStringLiteral("--json"), QStringLiteral("profile"), QStringLiteral("create"), name});
        return QString::fromStdString(created.json().value("id", ""));
    }

    // A server of its own for each test, so that the ballots it holds are
    // those of the test's profile.
    std::unique_ptr<DemoServer> server_;
    QTemporaryDir dataDir_;
};

// SERVER on the command line, in each form that --help offers.
enum class ServerForm { ShortCode, Address };

// The session against a server in one answer profile, naming it in one form.
class CliScriptedSession : public CliSessionTest,
                           public ::testing::WithParamInterface<std::tuple<ServerForm, QString>> {
protected:
    // The options are needed while the base class is still being built. That works because
    // GetParam is static and GoogleTest sets the parameter before it constructs the fixture.
    CliScriptedSession() : CliSessionTest(DemoServer::Options{{}, {}, std::get<1>(GetParam())}) {}

    // The demo server's voting server `path` as this session names it.
    QString serverArgument(const QString& path) const {
        // The short form is the bare path, such as "beta"; the other is the full address of the
        // same server, so both have to lead to the same results.
        return std::get<0>(GetParam()) == ServerForm::Address ? server_->serverUrl(path) : path;
    }

    // Registers the profile's identity on alpha with what its verification
    // service hands out to anna, and collects the codes deposited for her.
    void registerAndCollect(const QString& alpha) const {
        const ScopedEnv trustDemoCa("TRELVO_CA_FILE", server_->caFile().toUtf8());
        // Uses kAlpha and not the argument, as this object needs an address whichever form the
        // session passes to the program.
        auto details = std::make_shared<ApiServer>(server_->serverUrl(kAlpha));
        ASSERT_TRUE(
            QCoro::waitFor(details->requestServerDetails(nullptr)).isOk(QStringLiteral("test")));
        const DemoServer::VerifiedLogin login =
            server_->logInAtVerificationService(details->keyManager, QStringLiteral("anna"));
        // A failure here leaves only this helper; the test body goes on and fails later at the
        // steps that need the registration.
        ASSERT_FALSE(login.credential.isEmpty());
        cliOk({QStringLiteral("register"), alpha, QStringLiteral("--participant-id"),
               login.participantId, QStringLiteral("--code"), login.credential});
        const CliRun collected =
            cliOk({QStringLiteral("--json"), QStringLiteral("collect"), alpha});
        EXPECT_EQ(entryWithEvent(collected.json(), "verein/sommerfest"), "valid")
            << collected.out.toStdString();
        EXPECT_EQ(entryWithEvent(collected.json(), "verein/klausur"), "undecryptable")
            << collected.out.toStdString();
    }

    // Returns the account state and not the whole entry. An event that is not listed gives an
    // empty string, which matches neither expected state.
    static std::string entryWithEvent(const Value& list, const std::string& event) {
        for (const Value& entry : list) {
            if (entry.value("event", "") == event) {
                return entry.value("account", "");
            }
        }
        return {};
    }
};

// The steps build on one another in one data folder. The totals near the end, ten receipts and
// five events, depend on exactly the sign-ins and ballots made before, so a step added or removed
// here changes them.
TEST_P(CliScriptedSession, FromAnEmptyDataFolder) {
    const QString beta = serverArgument(kBeta);
    const QString alpha = serverArgument(kAlpha);
    const QString id = createProfile(QStringLiteral("Anna Beispiel"));
    ASSERT_EQ(id.size(), 32);
    // Counting the id, not just looking for it, also rules out a profile that is listed twice.
    EXPECT_EQ(cli({QStringLiteral("profile"), QStringLiteral("list")}).out.count(id), 1);

    // Connecting adds the server to the profile; beta wants no registration.
    const CliRun connected = cliOk({QStringLiteral("--json"), QStringLiteral("connect"), beta});
    // The default is the wrong answer on purpose, so an output without the field fails.
    EXPECT_FALSE(connected.json().value("registration_required", true));
    EXPECT_EQ(connected.json()["key_check"], "no_participant_id");

    const CliRun before = cliOk({QStringLiteral("--json"), QStringLiteral("events"), beta});
    // The starting point for the check after sign-in, where the same event has to show "valid".
    EXPECT_EQ(entryWithId(before.json(), kBudget.toStdString()).value("account", ""), "none");

    const QStringList budgetCodes = server_->newLotCodes(kBeta, kBudget);
    const QStringList meetingCodes = server_->newLotCodes(kAlpha, kMeeting);
    ASSERT_FALSE(budgetCodes.isEmpty());
    ASSERT_FALSE(meetingCodes.isEmpty());
    cliOk({QStringLiteral("signin"), beta, kBudget, budgetCodes.first()});
    // The event by its short code reference, the code typed without separators.
    QString typed = meetingCodes.first();
    // A code of the form JMTR-K4W4-5M95 becomes JMTRK4W45M95, and the program has to accept it all
    // the same.
    typed.remove(u'-');
    cliOk({QStringLiteral("signin"), alpha, QStringLiteral("mv2025"), typed});

    // The home screen's code field: code, event and server in one short code.
    const QStringList campCodes = server_->newLotCodes(kAlpha, QStringLiteral("jugend/zeltlager"));
    ASSERT_FALSE(campCodes.isEmpty());
    // No server or event argument is given; both have to come from the part after the "@",
    // zeltlager for the event and alpha for the server.
    const CliRun redeemed = cliOk({QStringLiteral("--json"), QStringLiteral("redeem"),
                                   campCodes.first() + QStringLiteral("@zeltlager.alpha")});
    EXPECT_TRUE(redeemed.json().value("signed_in", false));
    EXPECT_EQ(redeemed.json().value("event", ""), "jugend/zeltlager");

    // Has to come before the votings of verein/sommerfest are listed, since that account exists
    // only once the deposited code is collected.
    registerAndCollect(alpha);

    const CliRun after = cliOk(
        {QStringLiteral("--json"), QStringLiteral("events"), beta, QStringLiteral("--with-code")});
    const Value budget = entryWithId(after.json(), kBudget.toStdString());
    EXPECT_EQ(budget.value("account", ""), "valid");
    // No ballot has been cast yet, so all open votings still count as new. The two defaults
    // differ, so an output that lacks both fields cannot pass as equal.
    EXPECT_EQ(budget.value("new", -1), budget.value("open", -2));

    // Consensus with a required option comment (vote 10) and a voting comment.
    cliOk({QStringLiteral("vote"), beta, kBudget, QStringLiteral("vorschlaege"),
           QStringLiteral("1=3"), QStringLiteral("2=10"), QStringLiteral("3=abstain"),
           QStringLiteral("--comment"), QStringLiteral("Gute Vorschläge"),
           QStringLiteral("--option-comment"), QStringLiteral("2=Dringend nötig")});
    // The first of two ballots on this voting; the later "1=no" has to replace it.
    cliOk(
        {QStringLiteral("vote"), beta, kBudget, QStringLiteral("radweg"), QStringLiteral("1=yes")});
    // Single and multiple choice, and a scale whose every option wants a comment.
    cliOk({QStringLiteral("vote"), alpha, kMeeting, QStringLiteral("vorstand"),
           QStringLiteral("2=x")});
    cliOk({QStringLiteral("vote"), alpha, kMeeting, QStringLiteral("beirat"), QStringLiteral("1=x"),
           QStringLiteral("4=x")});
    // The abstention on option 3 gets a comment as well, because the comment is wanted for each
    // option and not just for rated ones.
    cliOk({QStringLiteral("vote"), alpha, kMeeting, QStringLiteral("termin"), QStringLiteral("1=0"),
           QStringLiteral("2=4"), QStringLiteral("3=abstain"), QStringLiteral("--option-comment"),
           QStringLiteral("1=passt"), QStringLiteral("--option-comment"),
           QStringLiteral("2=zu heiß"), QStringLiteral("--option-comment"),
           QStringLiteral("3=egal")});
    // The other scales and the choice without limit, and a yes/no with a
    // comment on the voting, all in the event of the deposited code.
    const QString summer = QStringLiteral("verein/sommerfest");
    // Zero and abstain are different answers here: 0 is a rating on the scale, while an abstention
    // has a value of its own.
    cliOk({QStringLiteral("vote"), alpha, kMeeting, QStringLiteral("haushalt"),
           QStringLiteral("1=1"), QStringLiteral("2=0"), QStringLiteral("3=abstain")});
    cliOk({QStringLiteral("vote"), alpha, kMeeting, QStringLiteral("ort"), QStringLiteral("1=7"),
           QStringLiteral("2=0"), QStringLiteral("3=10")});
    cliOk({QStringLiteral("vote"), alpha, kMeeting, QStringLiteral("projekte"),
           QStringLiteral("2=x"), QStringLiteral("5=x")});
    cliOk({QStringLiteral("vote"), alpha, kMeeting, QStringLiteral("satzung"),
           QStringLiteral("1=yes"), QStringLiteral("--comment"), QStringLiteral("Endlich")});
    // The deposited event is only listed, to show that its account works. No ballot is cast in it,
    // so it adds nothing to the receipts counted below.
    const CliRun summerVotings =
        cliOk({QStringLiteral("--json"), QStringLiteral("votings"), alpha, summer});
    EXPECT_FALSE(entryWithId(summerVotings.json()["active"], "programm").is_null())
        << summerVotings.out.toStdString();

    // A snapshot of what the server holds now. It does not follow the second radweg ballot below,
    // which is why the ballots are fetched again there.
    const Value betaBallots = server_->ballots(kBeta);
    const std::vector<Value> proposals =
        ballotsFor(betaBallots, kBudget, QStringLiteral("vorschlaege"));
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(voteOf(proposals[0], "1")["vote"], 3);
    EXPECT_EQ(voteOf(proposals[0], "2")["vote"], 10);
    EXPECT_EQ(voteOf(proposals[0], "2")["comment"], "Dringend nötig");
    // "3=abstain" arrives at the server as -100, well outside the ratings from 0 to 10 used in
    // this session.
    EXPECT_EQ(voteOf(proposals[0], "3")["vote"], -100);
    EXPECT_EQ(proposals[0]["comment"], "Gute Vorschläge");
    const Value alphaBallots = server_->ballots(kAlpha);
    const std::vector<Value> board = ballotsFor(alphaBallots, kMeeting, QStringLiteral("beirat"));
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(voteOf(board[0], "1")["vote"], 1);
    // An option that was not marked has no vote at all, which is not the same as a vote of 0;
    // marked ones hold 1.
    EXPECT_TRUE(voteOf(board[0], "2")["vote"].is_null());
    EXPECT_EQ(voteOf(board[0], "4")["vote"], 1);
    EXPECT_EQ(ballotsFor(alphaBallots, kMeeting, QStringLiteral("termin")).size(), 1u);
    const std::vector<Value> places = ballotsFor(alphaBallots, kMeeting, QStringLiteral("ort"));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(voteOf(places[0], "1")["vote"], 7);
    EXPECT_EQ(voteOf(places[0], "3")["vote"], 10);
    const std::vector<Value> projects =
        ballotsFor(alphaBallots, kMeeting, QStringLiteral("projekte"));
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(voteOf(projects[0], "5")["vote"], 1);
    EXPECT_TRUE(voteOf(projects[0], "1")["vote"].is_null());
    const std::vector<Value> statute =
        ballotsFor(alphaBallots, kMeeting, QStringLiteral("satzung"));
    ASSERT_EQ(statute.size(), 1u);
    EXPECT_EQ(statute[0]["comment"], "Endlich");
    EXPECT_EQ(ballotsFor(alphaBallots, kMeeting, QStringLiteral("haushalt")).size(), 1u);

    // The voted marks, then a second ballot that replaces the first.
    const CliRun votings =
        cliOk({QStringLiteral("--json"), QStringLiteral("votings"), beta, kBudget});
    // Both votings got a ballot above, so the mark is expected on each; the default false makes a
    // missing mark fail.
    EXPECT_TRUE(entryWithId(votings.json()["active"], "vorschlaege").value("voted", false));
    EXPECT_TRUE(entryWithId(votings.json()["active"], "radweg").value("voted", false));
    EXPECT_FALSE(entryWithId(votings.json()["past"], "vorjahr").is_null());
    EXPECT_TRUE(
        cliOk({QStringLiteral("votings"), beta, kBudget}).out.contains(QStringLiteral("✓")));
    // The same command as before with the other answer: the server must then hold one ballot with
    // 0 for no, not two.
    cliOk(
        {QStringLiteral("vote"), beta, kBudget, QStringLiteral("radweg"), QStringLiteral("1=no")});
    const std::vector<Value> cycleLane =
        ballotsFor(server_->ballots(kBeta), kBudget, QStringLiteral("radweg"));
    ASSERT_EQ(cycleLane.size(), 1u);
    EXPECT_EQ(voteOf(cycleLane[0], "1")["vote"], 0);

    // The seeded result of a finished multiple choice voting.
    const CliRun results = cliOk({QStringLiteral("--json"), QStringLiteral("results"), beta,
                                  kBudget, QStringLiteral("vorjahr")});
    // These numbers belong to the data the demo server starts with and do not depend on the
    // ballots cast above.
    EXPECT_EQ(results.json()["participants"], 154);
    EXPECT_EQ(results.json()["invalid"], 3);
    const Value trees = entryWithId(results.json()["options"], "1");
    EXPECT_EQ(trees["votes"], 120);
    // Option 1 has the most votes and carries the mark. Option 2 is checked too, so a program that
    // marked each option would fail.
    EXPECT_TRUE(trees["indicator"]["highest"].get<bool>());
    EXPECT_FALSE(entryWithId(results.json()["options"], "2")["indicator"]["highest"].get<bool>());
    const CliRun resultText =
        cliOk({QStringLiteral("results"), beta, kBudget, QStringLiteral("vorjahr")});
    EXPECT_TRUE(resultText.out.contains(QStringLiteral("Abgegebene Stimmzettel: 154")));

    // A receipt for every accepted ballot (the replaced one included), each
    // valid, and valid again when checked offline from its exported file.
    const CliRun receipts = cliOk({QStringLiteral("--json"), QStringLiteral("receipts")});
    // Nine votings got a ballot and radweg got a second one, which makes ten receipts.
    const Value receiptList = receipts.json()["receipts"];
    ASSERT_EQ(receiptList.size(), 10u) << receipts.out.toStdString();
    for (const Value& receipt : receiptList) {
        EXPECT_TRUE(receipt.value("valid", false)) << receipt.dump();
    }
    const QString receiptDir = dataDir_.filePath(QStringLiteral("quittungen"));
    cliOk({QStringLiteral("receipts"), QStringLiteral("--export"), receiptDir});
    // One file per receipt is expected. Receipts that overwrote each other under the same name,
    // such as the two for radweg, would show up as a lower count.
    const QStringList files = QDir(receiptDir).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 10);
    for (const QString& file : files) {
        EXPECT_EQ(cli({QStringLiteral("receipt"), QStringLiteral("verify"),
                       QDir(receiptDir).filePath(file)})
                      .exitCode,
                  0)
            << file.toStdString();
    }

    // Export, delete, import: the same profile with its event accounts.
    const QString exported = dataDir_.filePath(QStringLiteral("export.txt"));
    cliOk({QStringLiteral("profile"), QStringLiteral("export"), QStringLiteral("--out"), exported});
    // Must hold before the delete below, as the exported file is then the only copy of the profile
    // that the test can bring back.
    ASSERT_TRUE(QFile::exists(exported));
    cliOk({QStringLiteral("profile"), QStringLiteral("delete"), QStringLiteral("--yes")});
    EXPECT_FALSE(cliOk({QStringLiteral("profile"), QStringLiteral("list")}).out.contains(id));
    const CliRun imported = cliOk(
        {QStringLiteral("--json"), QStringLiteral("profile"), QStringLiteral("import"), exported});
    // The same id as at the start shows that the import restores the profile and does not create a
    // new one.
    EXPECT_EQ(QString::fromStdString(imported.json().value("id", "")), id);
    // The five are stadt/haushalt, verein/mv2025, jugend/zeltlager, verein/sommerfest and
    // verein/klausur, the last being the undecryptable one.
    const CliRun mine = cliOk({QStringLiteral("--json"), QStringLiteral("my-events")});
    // The three events signed in with codes, the deposited one and the
    // marker of the one that could not be decrypted.
    ASSERT_EQ(mine.json().size(), 5u) << mine.out.toStdString();
    // The import has to bring back more than the accounts: the radweg voting must still be marked
    // as voted.
    const CliRun again =
        cliOk({QStringLiteral("--json"), QStringLiteral("votings"), beta, kBudget});
    EXPECT_TRUE(entryWithId(again.json()["active"], "radweg").value("voted", false));
}

// Combine runs the whole session for both ways of naming the server with each answer profile, so a
// new profile in kAnswerProfiles adds two runs.
INSTANTIATE_TEST_SUITE_P(ServerFormsAndAnswers, CliScriptedSession,
                         ::testing::Combine(::testing::Values(ServerForm::ShortCode,
                                                              ServerForm::Address),
                                            ::testing::ValuesIn(DemoServer::kAnswerProfiles)),
                         [](const ::testing::TestParamInfo<std::tuple<ServerForm, QString>>& info) {
                             // Builds names such as "Address_" followed by the answer profile.
                             // GoogleTest accepts only letters, digits and underscores here and
                             // wants unique names, so the profile names have to keep to that.
                             return std::string(std::get<0>(info.param) == ServerForm::Address
                                                    ? "Address"
                                                    : "ShortCode") +
                                    "_" + std::get<1>(info.param).toStdString();
                         });

// Three statuses are told apart: 3 when the profile cannot be opened, 1 when the server cannot be
// determined, and 2 when the command line or the ballot on it is refused.
TEST_F(CliSessionTest, FailuresEndWithTheirExitStatus) {
    createProfile(QStringLiteral("Bernd"));
    cliOk({QStringLiteral("connect"), kBeta});

    // The second argument replaces the default input, so only the password differs from the
    // successful connect above.
    const CliRun wrongPassword =
        cli({QStringLiteral("connect"), kBeta}, QStringLiteral("falsch\n"));
    EXPECT_EQ(wrongPassword.exitCode, 3);
    EXPECT_TRUE(wrongPassword.err.contains(QStringLiteral("Passwort falsch")));
    // The password is right here, but no profile has that name, and this ends with the same status
    // as a wrong password.
    EXPECT_EQ(
        cli({QStringLiteral("--profile"), QStringLiteral("Niemand"), QStringLiteral("servers")})
            .exitCode,
        3);

    const CliRun unknownServer = cli({QStringLiteral("connect"), QStringLiteral("gamma")});
    EXPECT_EQ(unknownServer.exitCode, 1);
    EXPECT_TRUE(unknownServer.err.contains(
        QStringLiteral("Invalid Shortcode. Could not determine Server")));

    // One command that does not exist and one that lacks its arguments: both are usage errors.
    EXPECT_EQ(cli({QStringLiteral("frobnicate")}).exitCode, 2);
    EXPECT_EQ(cli({QStringLiteral("vote"), kBeta}).exitCode, 2);

    const QStringList codes = server_->newLotCodes(kBeta, kBudget);
    ASSERT_FALSE(codes.isEmpty());
    // Signing in first gives the profile an account for the event, so the refusals below are due
    // to the votes and not to a missing sign-in.
    cliOk({QStringLiteral("signin"), kBeta, kBudget, codes.first()});
    // Asks the server anew on each call, so the count can be compared before and after a vote.
    const auto ballotCount = [this] { return server_->ballots(kBeta).size(); };
    const std::size_t ballotsBefore = ballotCount();

    struct Case {
        QStringList votes;
        const char* why;
    };
    // Each case breaks one rule. The scale ends at 10, a value the session above sends with
    // success, so 11 is the first one beyond it.
    const Case malformed[] = {
        {{QStringLiteral("1=11")}, "beyond the scale"},
        {{QStringLiteral("1=yes")}, "yes on a consensus scale"},
        {{QStringLiteral("1")}, "no value"},
        {{QStringLiteral("9=1")}, "no such option"},
    };
    for (const Case& each : malformed) {
        QStringList arguments = {QStringLiteral("vote"), kBeta, kBudget,
                                 QStringLiteral("vorschlaege")};
        arguments += each.votes;
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.exitCode, 2) << each.why << ": " << run.err.toStdString();
    }
    // "x" marks an option in a choice voting, while radweg takes yes or no, so the value is
    // refused although the option exists.
    const CliRun choiceOnScale = cli(
        {QStringLiteral("vote"), kBeta, kBudget, QStringLiteral("radweg"), QStringLiteral("1=x")});
    EXPECT_EQ(choiceOnScale.exitCode, 2);

    // Two of three options rated: nothing goes out without --yes.
    const CliRun incomplete =
        cli({QStringLiteral("vote"), kBeta, kBudget, QStringLiteral("vorschlaege"),
             QStringLiteral("1=0"), QStringLiteral("2=1")});
    EXPECT_EQ(incomplete.exitCode, 2) << incomplete.err.toStdString();
    EXPECT_TRUE(incomplete.err.contains(QStringLiteral("nicht vollständig")));
    // The count was taken before the malformed ballots, so this covers all the refusals above and
    // not just the incomplete one.
    EXPECT_EQ(ballotCount(), ballotsBefore);
    // The very same votes with --yes go through, which shows that only the missing confirmation
    // held them back.
    cliOk({QStringLiteral("vote"), kBeta, kBudget, QStringLiteral("vorschlaege"),
           QStringLiteral("1=0"), QStringLiteral("2=1"), QStringLiteral("--yes")});
    EXPECT_EQ(ballotCount(), ballotsBefore + 1);
}

// Votings listed without their options: vote and show fetch their details
// first; when that fetch fails, nothing is sent.
TEST_F(CliSessionTest, VotesOnAVotingListedWithoutOptions) {
    createProfile(QStringLiteral("Dora"));
    const QStringList codes = server_->newLotCodes(kBeta, kBudget);
    ASSERT_FALSE(codes.isEmpty());
    cliOk({QStringLiteral("signin"), kBeta, kBudget, codes.first()});
    // From here on the server lists radweg without its options, so the program can learn them only
    // through a details request.
    ASSERT_TRUE(server_->setListedOptions(kBeta, kBudget, QStringLiteral("radweg"), false));

    // The option has to appear although the list no longer has it, which proves that show made the
    // extra request.
    const CliRun shown = cliOk({QStringLiteral("--json"), QStringLiteral("show"), kBeta, kBudget,
                                QStringLiteral("radweg")});
    EXPECT_FALSE(entryWithId(shown.json()["options"], "1").is_null()) << shown.out.toStdString();
    EXPECT_EQ(shown.json().value("requested_votes", 0), 1);

    cliOk({QStringLiteral("vote"), kBeta, kBudget, QStringLiteral("radweg"),
           QStringLiteral("1=yes")});
    const std::vector<Value> cycleLane =
        ballotsFor(server_->ballots(kBeta), kBudget, QStringLiteral("radweg"));
    ASSERT_EQ(cycleLane.size(), 1u);
    EXPECT_EQ(voteOf(cycleLane[0], "1")["vote"], 1);

    // The fault hits only the details request. It has to be used up by the next run, because the
    // loop further down needs the details of the same voting again.
    ASSERT_TRUE(server_->injectFault({.kind = QStringLiteral("failure-notice"),
                                      .messageType = QStringLiteral("voting-details-request")}));
    const CliRun failed = cli(
        {QStringLiteral("vote"), kBeta, kBudget, QStringLiteral("radweg"), QStringLiteral("1=no")});
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Failure-Description")))
        << failed.err.toStdString();
    // The earlier ballot said yes and is stored as 1. Had the failed "no" gone out, the value
    // would be 0 now.
    const std::vector<Value> unchanged =
        ballotsFor(server_->ballots(kBeta), kBudget, QStringLiteral("radweg"));
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_EQ(voteOf(unchanged[0], "1")["vote"], 1);

    // Named by the event's short code part, the voting comes from the event's
    // own list, without options: the ballot waits for its details.
    const QStringList meetingCodes = server_->newLotCodes(kAlpha, kMeeting);
    ASSERT_FALSE(meetingCodes.isEmpty());
    // The second case below votes on the other server, so the profile needs an account there
    // first.
    cliOk({QStringLiteral("signin"), kAlpha, kMeeting, meetingCodes.first()});
    ASSERT_TRUE(server_->setListedOptions(kAlpha, kMeeting, QStringLiteral("beirat"), false));
    // The short name goes on the command line, while the full event id is used to look up the
    // ballot on the server. The first case answers no after the earlier yes, so the old ballot
    // cannot pass for the new one.
    const struct {
        QString server;
        QString event;
        QString shortEvent;
        QString voting;
        QStringList votes;
        const char* option;
        int vote;
    } listedWithout[] = {
        {kBeta,
         kBudget,
         QStringLiteral("haushalt"),
         QStringLiteral("radweg"),
         {QStringLiteral("1=no")},
         "1",
         0},
        {kAlpha,
         kMeeting,
         QStringLiteral("mv2025"),
         QStringLiteral("beirat"),
         {QStringLiteral("1=x"), QStringLiteral("4=x")},
         "4",
         1},
    };
    for (const auto& c : listedWithout) {
        SCOPED_TRACE(c.voting.toStdString());
        cliOk(QStringList{QStringLiteral("vote"), c.server, c.shortEvent, c.voting} + c.votes);
        const std::vector<Value> sent = ballotsFor(server_->ballots(c.server), c.event, c.voting);
        // One ballot in both cases: on beta it replaces the earlier yes, on alpha it is the first
        // for this voting.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(voteOf(sent[0], c.option)["vote"], c.vote);
    }
}

// A ballot asks the server for its voting, not for the event's whole list,
// whether the event is named by its id or by its short code's part.
TEST_F(CliSessionTest, VoteAsksForItsVotingNotForTheWholeList) {
    createProfile(QStringLiteral("Emil"));
    const QStringList codes = server_->newLotCodes(kBeta, kBudget);
    ASSERT_FALSE(codes.isEmpty());
    cliOk({QStringLiteral("signin"), kBeta, kBudget, codes.first()});
    // Counts the list requests in the server's log so far. Only the difference between two calls
    // means something, as earlier commands may have asked for the list too.
    const auto listRequests = [this] {
        return server_->log().count(QStringLiteral("voting-list-request"));
    };
    // The two cases send opposite answers, so the ballot left by the first run cannot satisfy the
    // check of the second.
    const struct {
        QString event;
        const char* value;
        int vote;
    } cases[] = {{kBudget, "yes", 1}, {QStringLiteral("haushalt"), "no", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.toStdString());
        // Taken anew in each round, directly before the vote, so that requests made by the sign-in
        // or the previous round do not count.
        const qsizetype before = listRequests();
        const CliRun sent = cliOk({QStringLiteral("vote"), kBeta, c.event, QStringLiteral("radweg"),
                                   QStringLiteral("1=") + QString::fromLatin1(c.value)});
        EXPECT_TRUE(sent.out.startsWith(QStringLiteral("Stimmzettel abgesendet: Neuer Radweg")))
            << sent.out.toStdString();
        EXPECT_EQ(listRequests(), before);
        const std::vector<Value> ballots =
            ballotsFor(server_->ballots(kBeta), kBudget, QStringLiteral("radweg"));
        ASSERT_FALSE(ballots.empty());
        // The newest ballot is expected at the end of the list, so this looks at the last one and
        // not the first.
        EXPECT_EQ(voteOf(ballots.back(), "1")["vote"], c.vote);
    }
}

// A link handed over for the desktop client waits in its file: the command
// line cannot redeem it and must not take it out.
TEST_F(CliSessionTest, LeavesALinkForTheDesktopClientInItsFile) {
    createProfile(QStringLiteral("Clara"));
    const QByteArray link = "trelvo://open?c=JMTR-K4W4-5M95%40mv2025.alpha";
    // The file lies directly in the data folder that the program is given, where a run could come
    // across it.
    QFile handOver(dataDir_.path() + QStringLiteral("/uniLink"));
    ASSERT_TRUE(handOver.open(QIODevice::WriteOnly));
    handOver.write(link);
    // Closing writes the link out before the program starts, and it lets the same object be opened
    // again for reading below.
    handOver.close();

    // Waiting for the server gives a listener every chance to read the file.
    cliOk({QStringLiteral("connect"), kBeta});
    cliOk({QStringLiteral("--json"), QStringLiteral("events"), kBeta});

    // Opening fails if a run removed the file; the comparison after it catches one that was
    // emptied or changed.
    ASSERT_TRUE(handOver.open(QIODevice::ReadOnly));
    EXPECT_EQ(handOver.readAll().toStdString(), link.toStdString());
}

}  // namespace
