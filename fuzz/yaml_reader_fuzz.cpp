// The YAML reader on any text: server answers, client data and profile texts
// all pass through it.

#include "core/protocol/yaml_converter.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view utf8(reinterpret_cast<const char*>(data), size);
    (void)YamlConverter::_toMap(utf8);
    (void)YamlConverter::toMap(fuzz::textOf(data, size));
    (void)YamlConverter::plainIsText(utf8);
    (void)YamlConverter::isDecimalNumber(utf8);
    return 0;
}
