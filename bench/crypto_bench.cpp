// Cost of the operations every request and every profile unlock pays:
// signing and checking a message, and a key at rest in both directions.
#include "core/crypt/my_aes_crypt.h"
#include "core/crypt/my_ec_crypt.h"

#include <benchmark/benchmark.h>

namespace {

// The pair is made on the first call and kept for the rest of the run, so all benchmarks here sign
// with the same key. A caller that fetches it before its loop keeps key generation out of the
// measured time.
const KeyPairEd& signingPair() {
    static const KeyPairEd pair = *MyEcCrypt::createKeyPairEd();
    return pair;
}

// Here `bytes` counts UTF-16 units, but each 'm' is one byte in UTF-8: textOf(1024) holds 2048
// bytes in memory and gives 1024 once encoded.
QString textOf(int bytes) {
    return QString(bytes, u'm');
}

void signAndVerify(benchmark::State& state) {
    const QString text = textOf(int(state.range(0)));
    const KeyPairEd& pair = signingPair();
    for (auto _ : state) {
        const auto signature = MyEcCrypt::createSignatureString(text, pair);
        const auto valid = MyEcCrypt::verifySignature(text, *signature, pair.publicKey());
        benchmark::DoNotOptimize(valid);
    }
}
// 1 KiB is a typical signed message; 20 bytes is what `openssl speed` signs.
BENCHMARK(signAndVerify)->Arg(1024)->Arg(20)->Unit(benchmark::kMicrosecond);

void sign(benchmark::State& state) {
    const QString text = textOf(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MyEcCrypt::createSignatureString(text, signingPair()));
    }
}
BENCHMARK(sign)->Arg(1024)->Arg(20)->Unit(benchmark::kMicrosecond);

void verify(benchmark::State& state) {
    const QString text = textOf(int(state.range(0)));
    // Signed once before the loop, with the pair whose public key the loop checks against, so only
    // the check is timed.
    const QString signature = MyEcCrypt::createSignatureString(text, signingPair()).value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            MyEcCrypt::verifySignature(text, signature, signingPair().publicKey()));
    }
}
BENCHMARK(verify)->Arg(1024)->Arg(20)->Unit(benchmark::kMicrosecond);

void encryptKey32(benchmark::State& state) {
    // The password text becomes bytes before the loop; whatever encryptKey() does with those bytes
    // is part of each measured iteration.
    const PwdBytes pwd = pwdBytesFromText(QStringLiteral("Geheim-Passwort 1"));
    const QByteArray clear(32, char(0x5A));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MyAesCrypt::encryptKey(clear, pwd));
    }
}
BENCHMARK(encryptKey32)->Unit(benchmark::kMicrosecond);

void decryptKey32(benchmark::State& state) {
    const PwdBytes pwd = pwdBytesFromText(QStringLiteral("Geheim-Passwort 1"));
    // Must be encrypted under the same `pwd` that the loop decrypts with, or the loop would time a
    // refused key instead of an opened one.
    const QByteArray stored = MyAesCrypt::encryptKey(QByteArray(32, char(0x5A)), pwd).value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MyAesCrypt::decryptKey(stored, pwd));
    }
}
BENCHMARK(decryptKey32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
