// A profile text read and unlocked: Wallet::fromYaml, then the unlock with the
// password of the profile text vector (so that its seeds get past the key
// derivation into the event accounts).

#include "core/objects/wallet.h"
#include "core/utils/secret_bytes.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto wallet = Wallet::fromYaml(fuzz::textOf(data, size));
    if (wallet) {
        (void)wallet->decryptAccounts(pwdBytesFromText(QStringLiteral("Anna-2026!")));
    }
    return 0;
}
