/*
 * Drives an input mask formatter the way a text field does: each text edit builds the value the
 * field would have after the user's action, and the formatter turns the old and the proposed value
 * into the one that is kept. The cases give a mask, a series of edits, and the text and caret they
 * must end with. In these masks # takes letters and digits, 0 takes ASCII digits only, and the
 * formatter itself puts in the separator.
 */
#include "core/utils/masked_input_formatter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One user action on the field, applied at the caret as an input field does.
struct Edit {
    enum Kind { Type, Paste, Backspace, MoveCaret } kind;
    // The initialisers let a case leave out what its kind does not use, as in {Edit::Backspace}.
    QString text{};
    int caret = 0;
};

struct Case {
    const char* name;
    QString mask;
    std::vector<Edit> edits;
    QString text;
    int caret;
};

// Runs the edits through one formatter, keystroke by keystroke for Type.
TextEditingValue run(MaskedInputFormatter& formatter, const std::vector<Edit>& edits) {
    TextEditingValue value;
    const auto insert = [&](const QString& piece) {
        TextEditingValue next = value;
        // next is the proposal before formatting. For the 5 of "12345" the old value is "1234"
        // with the caret at 4, next is "12345" with it at 5, and the formatter returns "1234-5"
        // with it at 6.
        next.text.insert(value.selectionEnd, piece);
        next.selectionStart = next.selectionEnd = value.selectionEnd + int(piece.size());
        value = formatter.formatEditUpdate(value, next);
    };
    for (const Edit& edit : edits) {
        switch (edit.kind) {
            case Edit::Type:
                // One call per character lets the formatter refuse one and take the next: typing
                // "1a2345" ends as "12-34", while "1a2" pasted in one call stops at "1".
                for (const QChar ch : edit.text) {
                    insert(QString(ch));
                }
                break;
            case Edit::Paste:
                insert(edit.text);
                break;
            case Edit::Backspace: {
                TextEditingValue next = value;
                // Needs a caret of at least 1, as the character before it is removed. With
                // "1234-5678" and the caret at 5 this proposes "12345678" at 4, and the formatter
                // puts the separator back.
                next.text.remove(value.selectionEnd - 1, 1);
                next.selectionStart = next.selectionEnd = value.selectionEnd - 1;
                value = formatter.formatEditUpdate(value, next);
                break;
            }
            case Edit::MoveCaret:
                // Moving the caret changes no text and skips the formatter; the next edit starts
                // from here.
                value.selectionStart = value.selectionEnd = edit.caret;
                break;
        }
    }
    return value;
}

// Must stand before kCases, which reads it while globals are initialised in order of definition.
const QString kCode = QStringLiteral("####-####");

const std::vector<Case> kCases = {
    {"no trailing separator",
     kCode,
     {{Edit::Type, QStringLiteral("1234")}},
     QStringLiteral("1234"),
     4},
    {"separator put in before the next character",
     kCode,
     {{Edit::Type, QStringLiteral("12345")}},
     QStringLiteral("1234-5"),
     6},
    {"deleting the character after a separator drops the separator",
     kCode,
     {{Edit::Type, QStringLiteral("12345")}, {Edit::Backspace}},
     QStringLiteral("1234"),
     4},
    {"deleting a separator puts it back, caret before it",
     kCode,
     {{Edit::Paste, QStringLiteral("12345678")}, {Edit::MoveCaret, {}, 5}, {Edit::Backspace}},
     QStringLiteral("1234-5678"),
     4},
    {"paste longer than the mask is cut",
     kCode,
     {{Edit::Paste, QStringLiteral("12345678999")}},
     QStringLiteral("1234-5678"),
     9},
    {"typed separator only at its place",
     kCode,
     {{Edit::Type, QStringLiteral("12-34")}},
     QStringLiteral("1234"),
     4},
    {"typing in the middle shifts and cuts",
     kCode,
     {{Edit::Paste, QStringLiteral("12345678")},
      {Edit::MoveCaret, {}, 2},
      {Edit::Type, QStringLiteral("9")}},
     QStringLiteral("1293-4567"),
     3},
    {"letter stops at a digit position",
     QStringLiteral("00-00"),
     {{Edit::Paste, QStringLiteral("1a2")}},
     QStringLiteral("1"),
     1},
    {"typed letter is refused, digits go on",
     QStringLiteral("00-00"),
     {{Edit::Type, QStringLiteral("1a2345")}},
     QStringLiteral("12-34"),
     5},
    {"non-ASCII digit is no digit",
     QStringLiteral("00"),
     {{Edit::Paste, QStringLiteral("1\u0663")}},
     QStringLiteral("1"),
     1},
    {"separator character removed in a free position",
     QStringLiteral("##-##"),
     {{Edit::Paste, QStringLiteral("a-b")}},
     QStringLiteral("ab"),
     2},
    {"mask without separators",
     QStringLiteral("###"),
     {{Edit::Type, QStringLiteral("abcd")}},
     QStringLiteral("abc"),
     3},
    {"empty text", kCode, {{Edit::Paste, QString()}}, QString(), 0},
};

TEST(MaskedInputFormatterTest, EditsGiveTextAndCaret) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own formatter, because it keeps its last value between calls.
        MaskedInputFormatter formatter(c.mask);
        const TextEditingValue value = run(formatter, c.edits);
        EXPECT_EQ(value.text, c.text);
        EXPECT_EQ(value.selectionStart, c.caret);
        EXPECT_EQ(value.selectionEnd, c.caret);
        EXPECT_EQ(formatter.lastValue(), c.text);
    }
}

}  // namespace
