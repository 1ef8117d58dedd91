#pragma once
// Date texts of the program: the message date of every request and the short
// display date of the event screens.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

class SUtilDate {
public:
    // The local time as YYYY-MM-DDTHH:MM:SS followed by the local offset in
    // whole hours, e.g. 2024-05-03T14:07:09+02:00.
    [[nodiscard]] static QString convertToMessageDate(const QDateTime& time);
    // The same for a time shown at `offsetSeconds` from UTC. The hours are
    // truncated toward zero, so +05:30 is written +05:00.
    [[nodiscard]] static QString convertToMessageDate(const QDateTime& time, int offsetSeconds);

    // At least two digits: 5 gives "05", 12 gives "12", -5 gives "-05".
    [[nodiscard]] static QString twoDigits(int n);

    // The locale's numeric day-month-year date with a two-digit year, e.g.
    // 3.5.24 in German. A time is shown by its local date.
    [[nodiscard]] static QString shortDate(const QDate& date, const QLocale& locale);
    [[nodiscard]] static QString shortDate(const QDateTime& time, const QLocale& locale);
};
