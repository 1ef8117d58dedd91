/*
 * Checks the texts SUtilDate produces: the message timestamp with its offset, numbers padded to
 * two digits and the locale's short date. The timestamp is tested with fixed offsets against
 * literal strings, and then with the machine's own offset against Qt's formatting of the same
 * moment. That second test also captures the log through a sink, which is the only state here that
 * reaches beyond one test.
 */
#include "core/utils/s_util_date.h"
#include "core/utils/log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

TEST(SUtilDateTest, MessageDateHasTheOffsetInWholeHours) {
    // The clock time moves by the full offset even where the printed offset loses its minutes:
    // 12:07:09 plus 5 h 30 min gives 17:37:09, yet the text ends in +05:00.
    const QDateTime instant(QDate(2024, 5, 3), QTime(12, 7, 9), Qt::UTC);
    const std::vector<std::pair<int, const char*>> cases = {
        {2 * 3600, "2024-05-03T14:07:09+02:00"},
        {0, "2024-05-03T12:07:09+00:00"},
        {-5 * 3600, "2024-05-03T07:07:09-05:00"},
        {-11 * 3600, "2024-05-03T01:07:09-11:00"},
        {14 * 3600, "2024-05-04T02:07:09+14:00"},
        // the hours are truncated toward zero, the minutes of the offset dropped
        {5 * 3600 + 1800, "2024-05-03T17:37:09+05:00"},
        {-(3 * 3600 + 1800), "2024-05-03T08:37:09-03:00"},
        {-1800, "2024-05-03T11:37:09+00:00"},
    };
    for (const auto& [offset, expected] : cases) {
        EXPECT_EQ(SUtilDate::convertToMessageDate(instant, offset), QString::fromUtf8(expected))
            << offset;
    }
}

TEST(SUtilDateTest, MessageDateUsesTheLocalTimeAndLogsIt) {
    QStringList lines;
    Log::setSink([&lines](const QByteArray& line) { lines.append(QString::fromUtf8(line)); });
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = SUtilDate::convertToMessageDate(now.toUTC());
    // The sink refers to the local list, so it has to be replaced before that list goes out of
    // scope.
    Log::setSink({});

    EXPECT_EQ(text, SUtilDate::convertToMessageDate(now, now.offsetFromUtc()));
    EXPECT_TRUE(text.startsWith(now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))))
        << text.toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("SUtilDate:  convertToMessageDate: ") + text);
}

TEST(SUtilDateTest, TwoDigitsPadsSingleDigits) {
    EXPECT_EQ(SUtilDate::twoDigits(0), QStringLiteral("00"));
    EXPECT_EQ(SUtilDate::twoDigits(5), QStringLiteral("05"));
    EXPECT_EQ(SUtilDate::twoDigits(12), QStringLiteral("12"));
    EXPECT_EQ(SUtilDate::twoDigits(123), QStringLiteral("123"));
    // The zero goes between sign and digit, so -5 becomes -05 and not 0-5.
    EXPECT_EQ(SUtilDate::twoDigits(-5), QStringLiteral("-05"));
}

TEST(SUtilDateTest, ShortDateHasATwoDigitYear) {
    // A fixed locale keeps the expected texts independent of the machine's settings.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(SUtilDate::shortDate(QDate(2024, 5, 3), german), QStringLiteral("3.5.24"));
    EXPECT_EQ(SUtilDate::shortDate(QDate(2099, 12, 31), german), QStringLiteral("31.12.99"));
    EXPECT_EQ(SUtilDate::shortDate(QDate(2005, 1, 9), german), QStringLiteral("9.1.05"));
    const QDateTime noon(QDate(2024, 5, 3), QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(SUtilDate::shortDate(noon, german), QStringLiteral("3.5.24"));
    EXPECT_EQ(
        SUtilDate::shortDate(QDate(2024, 5, 3), QLocale(QLocale::English, QLocale::UnitedStates)),
        QStringLiteral("5/3/24"));
}

}  // namespace
