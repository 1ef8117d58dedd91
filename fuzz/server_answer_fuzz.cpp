// The check of a server's answer as a request does it: the answer text is
// parsed into its map, judged usable or not, and its signature verified.
// Input: one byte of switches, 32 bytes of the server's Ed25519 key, then the
// answer text. Switch 1: the server's key is known (else only the key the
// answer carries may be used, as for server details); switch 2: taking the
// key from the answer is allowed.

#include "core/protocol/http_controller.h"
#include "core/protocol/request_parties.h"
#include "core/protocol/server_response.h"
#include "fuzz_support.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kHeaderLength = 1 + kKeyLength;

class FuzzServer : public ServerAddress {
public:
    explicit FuzzServer(std::optional<PublicKeyEd> key) : key_(std::move(key)) {}
    [[nodiscard]] QString requestUrl() const override {
        return QStringLiteral("https://vote.example.org/alpha");
    }
    [[nodiscard]] QString host() const override { return QStringLiteral("vote.example.org"); }
    [[nodiscard]] std::optional<PublicKeyEd> serverKey() const override { return key_; }

private:
    std::optional<PublicKeyEd> key_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderLength) {
        return 0;
    }
    const bool keyKnown = (data[0] & 1) != 0;
    const bool keyFromAnswerAllowed = (data[0] & 2) != 0;
    std::optional<PublicKeyEd> key;
    if (keyKnown) {
        key = PublicKeyEd{QByteArray(reinterpret_cast<const char*>(data + 1), kKeyLength)};
    }
    const FuzzServer server(std::move(key));

    ServerResponse response;
    response.statusCode = 200;
    response.body = fuzz::textOf(data + kHeaderLength, size - kHeaderLength);
    response.fillBodyMap(response.body);
    if (response.isOk(QStringLiteral("fuzz")) &&
        !HttpController::_verifyServerResponse(server, response, keyFromAnswerAllowed)) {
        response.signatureFailed = true;
        response.setErrorMessage(HttpController::kSignatureInvalid);
    }
    (void)response.errorMessage();
    return 0;
}
