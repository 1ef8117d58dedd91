#include "core/utils/log.h"

#include <QByteArrayList>

#include <gtest/gtest.h>
#include "support/log_capture.h"

TEST(Log, LinesCarryTagSeparatorAndColour) {
    struct Case {
        void (*log)(const QString&, const QString&);
        QByteArray expected;
    };
    const Case cases[] = {
        {&Log::d, "main:  main"},
        {&Log::i, "\x1b[34mmain:  main\x1b[0m"},
        {&Log::w, "\x1b[95mmain [WARNING]:  main\x1b[0m"},
        {&Log::e, "\x1b[31mmain [ERROR]: main\x1b[0m"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        c.log(QStringLiteral("main"), QStringLiteral("main"));
        ASSERT_EQ(capture.rawLines.size(), 1);
        EXPECT_EQ(capture.rawLines.first(), c.expected);
    }
}

TEST(Log, MultiLineMessageBecomesSeveralLinesInOrder) {
    LogCapture capture;
    Log::w(QStringLiteral("ServerResponse"), QStringLiteral("first\nsecond"));
    Log::spacer();
    Log::d(QStringLiteral("ä"), QStringLiteral("ü"));
    const QByteArrayList expected = {"\x1b[95mServerResponse [WARNING]:  first", "second\x1b[0m",
                                     "", "\xc3\xa4:  \xc3\xbc"};
    EXPECT_EQ(capture.rawLines, expected);
}
