/*
 * Pins down the exact output of the log and the redacted form of URLs. Each log test puts a
 * LogCapture in place, calls the level functions and compares what was collected, as bytes in
 * rawLines or as text in lines. Repeated lines are counted per burst of the event loop and not per
 * capture, so the test for them runs the event loop both to begin and to end its count.
 */
#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>
#include "support/log_capture.h"

TEST(Log, LinesCarryTagSeparatorAndColour) {
    struct Case {
        void (*log)(const QString&, const QString&);
        QByteArray expected;
    };
    // One loop drives all four levels through function pointers. The spacing is part of the
    // format: e writes one space after the colon, the others two.
    const Case cases[] = {
        {&Log::d, "main:  main"},
        {&Log::i, "\x1b[34mmain:  main\x1b[0m"},
        {&Log::w, "\x1b[95mmain [WARNING]:  main\x1b[0m"},
        {&Log::e, "\x1b[31mmain [ERROR]: main\x1b[0m"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        c.log(QStringLiteral("main"), QStringLiteral("main"));
        // first() needs a non-empty list, so a wrong count ends the test here.
        ASSERT_EQ(capture.rawLines.size(), 1);
        EXPECT_EQ(capture.rawLines.first(), c.expected);
    }
}

TEST(Log, MultiLineMessageBecomesSeveralLinesInOrder) {
    LogCapture capture;
    Log::w(QStringLiteral("ServerResponse"), QStringLiteral("first\nsecond"));
    Log::spacer();
    Log::d(QStringLiteral("ä"), QStringLiteral("ü"));
    // The tag and the colour code come once, on the first line, and the reset on the last, so the
    // colour spans the whole message. spacer() adds an empty line, and text comes out as UTF-8: ä
    // is c3 a4.
    const QByteArrayList expected = {"\x1b[95mServerResponse [WARNING]:  first", "second\x1b[0m",
                                     "", "\xc3\xa4:  \xc3\xbc"};
    EXPECT_EQ(capture.rawLines, expected);
}

TEST(Log, ControlCharactersFromOutsideAreShownNotObeyed) {
    struct Case {
        QString text;
        QByteArrayList expected;
    };
    const Case cases[] = {
        {QStringLiteral("\x1b[2J\x1b[31mrot"), {"t:  \\x1b[2J\\x1b[31mrot"}},
        {QStringLiteral("alt\rneu"), {"t:  alt\\x0dneu"}},
        {QStringLiteral("ab\b\b\x07\x7f"), {"t:  ab\\x08\\x08\\x07\\x7f"}},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("\x01\x1f"), {"t:  nul\\x00\\x01\\x1f"}},
        // C1 controls: CSI and OSC in their single-character form.
        {QString(QChar(0x9b)) + QStringLiteral("2J") + QChar(0x9d) + QChar(0x80),
         {"t:  \\u009b2J\\u009d\\u0080"}},
        // Direction overrides and isolates, marks, Unicode line separators.
        {QStringLiteral("Ja") + QChar(0x202e) + QStringLiteral("nieN") + QChar(0x202c) +
             QChar(0x2067) + QChar(0x200f) + QChar(0x2028),
         {"t:  Ja\\u202enieN\\u202c\\u2067\\u200f\\u2028"}},
        // Tabs and line breaks keep their meaning; printable non-ASCII stays.
        {QStringLiteral("a\tb\nä\u00a0"), {"t:  a\tb", "\xc3\xa4\xc2\xa0"}},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        Log::d(QStringLiteral("t"), c.text);
        EXPECT_EQ(capture.rawLines, c.expected) << c.text.toStdString();
    }
    // The log's own colour codes still reach the terminal, around the escaped text.
    LogCapture capture;
    Log::e(QStringLiteral("t"), QStringLiteral("\x1b[0m"));
    EXPECT_EQ(capture.rawLines, QByteArrayList{"\x1b[31mt [ERROR]: \\x1b[0m\x1b[0m"});
}

// A long message shows its first 40 lines, each cut at 2,000 characters,
// and says what was left out.
TEST(Log, LongMessagesAreCutAndSaySo) {
    QStringList hundred;
    for (int i = 0; i < 100; ++i) {
        hundred << QStringLiteral("- voting %1").arg(i);
    }
    LogCapture capture;
    Log::d(QStringLiteral("HttpController"), QStringLiteral("response: \n") + hundred.join(u'\n'));
    // The heading and 100 items make 101 lines; 40 are shown and one more says that 61 were left
    // out. As index 0 holds "response: ", index 39 holds item 38.
    ASSERT_EQ(capture.lines.size(), 41);
    EXPECT_EQ(capture.lines.at(0), QStringLiteral("HttpController:  response: "));
    EXPECT_EQ(capture.lines.at(39), QStringLiteral("- voting 38"));
    EXPECT_TRUE(capture.lines.at(40).startsWith(QStringLiteral("[… 61 more lines, ")))
        << capture.lines.at(40).toStdString();
    EXPECT_TRUE(capture.lines.at(40).contains(QStringLiteral("TRELVO_LOG_FULL=1")));

    LogCapture wide;
    Log::e(QStringLiteral("t"), QString(3000, u'x'));
    // The 11-character prefix and the message make 3,011 characters, so 1,011 are cut. The colour
    // codes do not count towards the limit, and the reset still follows the note.
    ASSERT_EQ(wide.lines.size(), 1);
    // "t [ERROR]: " and 1,989 of the x fill the 2,000.
    EXPECT_TRUE(wide.lines.at(0).contains(QStringLiteral("t [ERROR]: ") + QString(1989, u'x') +
                                          QStringLiteral(" [… 1011 more characters]\x1b[0m")))
        << wide.lines.at(0).size();
}

// Within one burst (until the event loop runs), debug lines of one kind
// stop after 50 and are counted at its end; warnings are all written.
TEST(Log, RepeatedLinesOfOneKindAreCountedAtTheEndOfTheBurst) {
    QCoreApplication::processEvents();  // a fresh burst
    LogCapture capture;
    // The number differs from line to line, yet the 60 debug lines count as one kind: 50 are
    // written and 10 held back. The warnings in between show that the limit does not touch them.
    for (int i = 0; i < 60; ++i) {
        Log::d(QStringLiteral("CommentRules"), QStringLiteral("fromMap: {acceptance: %1}").arg(i));
        Log::w(QStringLiteral("ServerResponse"), QStringLiteral("refused: %1").arg(i));
    }
    // The same tag with different text is a kind of its own, so this is written although the
    // fromMap limit is reached.
    Log::d(QStringLiteral("CommentRules"), QStringLiteral("another line"));
    EXPECT_EQ(capture.lines.filter(QStringLiteral("fromMap: ")).size(), 50);
    EXPECT_EQ(capture.lines.filter(QStringLiteral("refused: ")).size(), 60);
    EXPECT_TRUE(capture.contains(QStringLiteral("CommentRules:  another line")));
    // Running the event loop ends the burst and writes the summary of the 10 lines held back, so
    // it has to come before the check of the last line.
    QCoreApplication::processEvents();
    EXPECT_EQ(capture.lines.last(),
              QStringLiteral("CommentRules:  fromMap [… and 10 more lines like this; "
                             "TRELVO_LOG_FULL=1 shows them]"));
    // The next burst starts counting anew.
    Log::d(QStringLiteral("CommentRules"), QStringLiteral("fromMap: {acceptance: 61}"));
    EXPECT_EQ(capture.lines.last(), QStringLiteral("CommentRules:  fromMap: {acceptance: 61}"));
}

TEST(RedactedUrl, ShowsOnlyTheLengthOfQueryAndFragment) {
    struct Case {
        std::optional<QString> url;
        const char* expected;
    };
    // The counts leave out the ? and # themselves: "session=" and 16 more characters give 24. A
    // bare ? is kept with a count of 0, and an absent URL gives "null".
    const Case cases[] = {
        {QStringLiteral("https://h:1/alpha/verify/login?session=0123456789abcdef"),
         "https://h:1/alpha/verify/login?[redacted, 24 characters]"},
        {QStringLiteral("https://h/a?x=1#code=ABCD"),
         "https://h/a?[redacted, 3 characters]#[redacted, 9 characters]"},
        // A question mark inside the fragment belongs to the fragment.
        {QStringLiteral("https://h/a#t?s=1"), "https://h/a#[redacted, 5 characters]"},
        {QStringLiteral("https://h/a?"), "https://h/a?[redacted, 0 characters]"},
        {QStringLiteral("https://h/alpha/verify"), "https://h/alpha/verify"},
        {std::nullopt, "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redactedUrl(c.url), QString::fromUtf8(c.expected)) << c.expected;
    }
}
