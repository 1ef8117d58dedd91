// What a link or the home screen's code field hands over: the link read by
// UrlParams::fromString and the short code it carries (or the input itself)
// split by ShortCode.

#include "core/objects/short_code.h"
#include "core/services/url_params.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzz::textOf(data, size);
    const auto params = UrlParams::fromString(text);
    if (params.ok()) {
        (void)params->toString();
        const ShortCode fromLink(params->shortCode);
    }
    const ShortCode typed(text);
    return 0;
}
