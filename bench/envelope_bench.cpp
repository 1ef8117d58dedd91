// Cost of the envelope around a 10 KB message: building and signing the
// request text, and checking the signature of an answer of the same size.
#include "core/crypt/my_ec_crypt.h"
#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/yaml_writer.h"

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

// A ballot-like map whose YAML text is about 10 KB.
Value messageOf10Kb() {
    Value map = Value::object();
    map["Message-Type"] = "ballot";
    map["Event-Id"] = "e1";
    map["Voting-Id"] = "17";
    Value votes = Value::array();
    // The comments supply most of the size: "Begründung " takes 12 bytes in UTF-8 because ü needs
    // two, plus 200 times 'x' makes 212, and 40 of them give 8,480 bytes. Ids, vote values from 0
    // to 4 and the YAML keys add the rest.
    for (int i = 0; i < 40; ++i) {
        votes.push_back(Value{{"id", std::to_string(i)},
                              {"vote", i % 5},
                              {"comment", "Begründung " + std::string(200, 'x')}});
    }
    map["Votes"] = votes;
    map["Date"] = "2026-01-15T08:00:00+00:00";
    map["To"] = "vote.example.org";
    return map;
}

// Makes new key pairs on each call, so it belongs before a measuring loop, as in
// createSignedRequest().
std::shared_ptr<Account> account() {
    auto account = std::make_shared<Account>();
    account->userId = QStringLiteral("u1");
    account->keyPairEd = MyEcCrypt::createKeyPairEd();
    account->keyPairX = MyEcCrypt::createKeyPairX();
    return account;
}

// createServerRequest never waits, so its task has finished when it returns.
std::optional<QString> createRequest(const std::shared_ptr<ApiServer>& server,
                                     const std::shared_ptr<Account>& account, const Value& map) {
    // Stays empty when the request could not be made, which the caller reports as an error.
    std::optional<QString> text;
    // The coroutine reaches `text` and the arguments through references held in this closure, so
    // both the closure and the locals have to outlive it. That holds only as long as the task
    // finishes before this function returns.
    auto run = [&]() -> QCoro::Task<> {
        auto made = co_await HttpController().createServerRequest(server, account, map);
        if (made) {
            text = *made;
        }
    };
    // A QCoro task starts running at the call, not when it is awaited, so `text` is already filled
    // on the next line.
    auto task = run();
    return text;
}

void createSignedRequest(benchmark::State& state) {
    const auto server = std::make_shared<ApiServer>(QStringLiteral("https://vote.example.org"));
    const auto sender = account();
    const Value map = messageOf10Kb();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const std::optional<QString> text = createRequest(server, sender, map);
        if (!text) {
            // SkipWithError() only marks the run as failed and does not leave the function, hence
            // the return.
            state.SkipWithError("createServerRequest failed");
            return;
        }
        // Measured in UTF-8, where ü counts as two bytes; the counter reports the size of the last
        // request built.
        bytes = text->toUtf8().size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(createSignedRequest)->Unit(benchmark::kMicrosecond);

void verifyAnswer(benchmark::State& state) {
    const KeyPairEd serverKey = *MyEcCrypt::createKeyPairEd();
    ApiServer server(QStringLiteral("https://vote.example.org"));
    // The server object gets the public half of the pair that signs the answer below; with another
    // key each check would fail.
    server.publicKeyEd = serverKey.publicKey();
    // Trimmed before signing, so the line break at the end of the YAML is not part of the signed
    // text.
    const QString text = YamlWriter::write(messageOf10Kb()).trimmed();
    const QString answer = *HttpController::_addSignatureToMessage(text, serverKey);
    for (auto _ : state) {
        // Checking the result in each iteration ends the run at the first rejection, so the time
        // reported is that of accepted answers.
        if (!HttpController::_verifyResponseSignature(server, answer)) {
            state.SkipWithError("the answer did not verify");
            return;
        }
    }
    state.counters["bytes"] = double(answer.toUtf8().size());
}
BENCHMARK(verifyAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
