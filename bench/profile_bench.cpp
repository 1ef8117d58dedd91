// A large profile: 1,000 event accounts on one server. Reading and writing
// its text happens on every unlock and every change; unlocking opens 2,000
// keys at rest.
#include "core/objects/account.h"
#include "core/objects/api_server.h"
#include "core/objects/wallet.h"
#include "core/utils/log.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kAccounts = 1000;
const QString kPassword = QStringLiteral("Geheim-Passwort 1");

QString makeProfileText() {
    Log::setSink([](const QByteArray&) {});
    auto wallet = std::make_shared<Wallet>();
    wallet->pwdBytes = pwdBytesFromText(kPassword);
    wallet->walletAccount = std::make_shared<Account>(Mode::wallet);
    wallet->walletAccount->name = QStringLiteral("Anna");
    (void)wallet->walletAccount->createNewKeys();
    (void)wallet->walletAccount->encryptKeys(*wallet->pwdBytes);
    auto server = std::make_shared<ApiServer>(QStringLiteral("https://demo.example/beta"));
    server->publicKeyConcatB64 = QString::fromLatin1(QByteArray(64, '\7').toBase64());
    for (int i = 0; i < kAccounts; ++i) {
        auto account = std::make_shared<Account>(Mode::event);
        account->userId = QStringLiteral("participant-%1").arg(i);
        account->eventId = QStringLiteral("event-%1").arg(i % 40);
        account->votings = {QStringLiteral("v-1"), QStringLiteral("v-2"), QStringLiteral("7")};
        (void)account->createNewKeys();
        account->setLotCode(QStringLiteral("K7QM-2XPA-%1").arg(i));
        (void)wallet->addAccount(server, account);
    }
    return wallet->toYaml();
}

const QString& profileText() {
    static const QString text = makeProfileText();
    return text;
}

void readProfile(benchmark::State& state) {
    const QString& text = profileText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Wallet::fromYaml(text));
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(readProfile)->Unit(benchmark::kMillisecond);

void writeProfile(benchmark::State& state) {
    const std::shared_ptr<Wallet> wallet = Wallet::fromYaml(profileText());
    for (auto _ : state) {
        benchmark::DoNotOptimize(wallet->toYaml());
    }
}
BENCHMARK(writeProfile)->Unit(benchmark::kMillisecond);

// The target: read + write under 60 ms.
void readAndWriteProfile(benchmark::State& state) {
    const QString& text = profileText();
    for (auto _ : state) {
        const std::shared_ptr<Wallet> wallet = Wallet::fromYaml(text);
        benchmark::DoNotOptimize(wallet->toYaml());
    }
}
BENCHMARK(readAndWriteProfile)->Unit(benchmark::kMillisecond);

// The target: unlock (2,000 keys opened) under 40 ms. The key pairs of event
// accounts are made on their first use, so this is the cost of the unlock.
void unlockProfile(benchmark::State& state) {
    const QString& text = profileText();
    for (auto _ : state) {
        state.PauseTiming();
        const std::shared_ptr<Wallet> wallet = Wallet::fromYaml(text);
        state.ResumeTiming();
        if (!wallet->decryptAccounts(pwdBytesFromText(kPassword))) {
            state.SkipWithError("wrong password");
        }
    }
}
BENCHMARK(unlockProfile)->Unit(benchmark::kMillisecond);

// For comparison: unlock and then use every account once, which makes all
// 2,000 key pairs (a scalar multiplication each).
void unlockAndUseEveryAccount(benchmark::State& state) {
    const QString& text = profileText();
    for (auto _ : state) {
        state.PauseTiming();
        const std::shared_ptr<Wallet> wallet = Wallet::fromYaml(text);
        state.ResumeTiming();
        (void)wallet->decryptAccounts(pwdBytesFromText(kPassword));
        for (const auto& account : *wallet->servers.front()->accounts) {
            benchmark::DoNotOptimize(account->publicKeysConcat());
        }
    }
}
BENCHMARK(unlockAndUseEveryAccount)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
