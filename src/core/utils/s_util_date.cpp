/*
 * Builds two kinds of date text: a timestamp with a numeric offset and a short date in a locale's
 * own order. For the timestamp, one overload works out the local offset and the other does the
 * formatting and logs the result. For the short date, the locale's own pattern is rewritten and
 * the year shortened afterwards.
 */
#include "core/utils/s_util_date.h"

#include "core/utils/log.h"

#include <QRegularExpression>

#include <cstdlib>

QString SUtilDate::convertToMessageDate(const QDateTime& time) {
    // The offset is read from the converted value, so it is the one in force at that moment,
    // summer time included.
    const QDateTime local = time.toLocalTime();
    return convertToMessageDate(local, local.offsetFromUtc());
}

QString SUtilDate::convertToMessageDate(const QDateTime& time, int offsetSeconds) {
    const QDateTime shown = time.toOffsetFromUtc(offsetSeconds);
    const int hours = offsetSeconds / 3600;  // C++ division truncates toward zero
    const QString result = shown.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                           (hours >= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
                           twoDigits(std::abs(hours)) + QStringLiteral(":00");
    Log::d(QStringLiteral("SUtilDate"), QStringLiteral("convertToMessageDate: ") + result);
    return result;
}

QString SUtilDate::twoDigits(int n) {
    if (n < 0) {
        return QStringLiteral("-") + twoDigits(-n);
    }
    return n >= 10 ? QString::number(n) : QStringLiteral("0") + QString::number(n);
}

QString SUtilDate::shortDate(const QDate& date, const QLocale& locale) {
    // The locale's short pattern without zero padding and with the full year
    // gives its numeric year-month-day form (d.M.yyyy in German, M/d/yyyy in
    // US English); the four-digit year is then replaced by two digits.
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression kDay(QStringLiteral("d+"));
    static const QRegularExpression kMonth(QStringLiteral("M+"));
    static const QRegularExpression kYear(QStringLiteral("y+"));
    pattern.replace(kDay, QStringLiteral("d"));
    pattern.replace(kMonth, QStringLiteral("M"));
    pattern.replace(kYear, QStringLiteral("yyyy"));
    // For 3 May 2024 in German, dd.MM.yy has become d.M.yyyy, which gives 3.5.2024 and then
    // 3.5.24. Both year texts come from the same locale as the date, so the search text has the
    // same digits.
    const QString formatted = locale.toString(date, pattern);
    const QString fullYear = locale.toString(date, QStringLiteral("yyyy"));
    const QString shortYear = locale.toString(date, QStringLiteral("yy"));
    return QString(formatted).replace(fullYear, shortYear);
}

// The local date can differ from the stored one: 23:30 UTC on 3 May is already 4 May at +02:00.
QString SUtilDate::shortDate(const QDateTime& time, const QLocale& locale) {
    return shortDate(time.toLocalTime().date(), locale);
}
