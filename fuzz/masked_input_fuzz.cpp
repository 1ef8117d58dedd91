// The masked input formatter through a series of edits, as the code fields'
// validator drives it. Input: the mask up to the first line break, then one
// field text per line; the caret of each edit lies at the position its
// first character names (modulo the text's length plus one), as after typing
// or pasting inside the text.

#include "core/utils/masked_input_formatter.h"
#include "fuzz_support.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList lines = fuzz::textOf(data, size).split(QLatin1Char('\n'));
    MaskedInputFormatter formatter(lines.first());
    TextEditingValue previous;
    for (qsizetype line = 1; line < lines.size(); ++line) {
        const QString& input = lines.at(line);
        const int caret = input.isEmpty() ? 0 : int(input.front().unicode() % (input.size() + 1));
        previous = formatter.formatEditUpdate(previous, {input, caret, caret});
    }
    (void)formatter.applyMask(lines.last());
    return 0;
}
