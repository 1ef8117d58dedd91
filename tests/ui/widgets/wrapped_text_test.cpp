// Texts broken into lines by the advances of their characters: where they
// break, that every line fits, and that the height follows the lines.

#include "ui/widgets/wrapped_text.h"

#include "ui/widgets/theme.h"

#include <QFontMetricsF>

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(WrappedText, BreaksAsAWordWrappedLabelDoes) {
    const QFont font = Theme::font(16);
    const QFontMetricsF metrics(font);
    // Room for the text and a little more, less than any further letter.
    const auto widthOf = [&metrics](const char* text) {
        return int(std::ceil(metrics.horizontalAdvance(QString::fromUtf8(text)))) + 3;
    };
    const struct {
        const char* text;
        int width;
        QStringList lines;
    } cases[] = {
        {"Neuer Radweg", widthOf("Neuer Radweg"), {QStringLiteral("Neuer Radweg")}},
        // Spaces at the break are dropped; the rest goes on the next line.
        {"Neuer Radweg", widthOf("Neuer Rad"), {QStringLiteral("Neuer"), QStringLiteral("Radweg")}},
        {"Neuer  Radweg an der Straße",
         widthOf("Neuer  Radweg an"),
         {QStringLiteral("Neuer  Radweg an"), QStringLiteral("der Straße")}},
        // After a hyphen, the hyphen stays.
        {"Rad-Weg", widthOf("Rad-W"), {QStringLiteral("Rad-"), QStringLiteral("Weg")}},
        {"Beitrag Beitrag",
         widthOf("Beitrag"),
         {QStringLiteral("Beitrag"), QStringLiteral("Beitrag")}},
        // A word wider than the line is broken where it reaches the edge.
        {"Beitragsordnung",
         widthOf("Beitragsordnun"),
         {QStringLiteral("Beitragsordnun"), QStringLiteral("g")}},
        // Line breaks of the text are kept, an empty line too.
        {"eins\n\nzwei", 1000, {QStringLiteral("eins"), QString(), QStringLiteral("zwei")}},
        // Narrower than one character: one character a line.
        {"ab", 1, {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const WrappedText text(QString::fromUtf8(c.text), font);
        EXPECT_EQ(text.lines(c.width), c.lines);
        const auto count = double(c.lines.size());
        EXPECT_EQ(text.height(c.width),
                  int(std::ceil(count * metrics.height() + (count - 1) * metrics.leading())));
    }
}

TEST(WrappedText, EveryLineFitsAndNoWordIsLost) {
    const QFont font = Theme::font(14, true);
    const QString long_ = QStringLiteral(
        "Antrag 12: Änderung der Beitragsordnung und der Geschäftsordnung des Vorstands – mit "
        "einer Übergangsregel für alle Mitglieder, die vor dem Stichtag eingetreten sind 🗳");
    const WrappedText text(long_, font);
    const QFontMetricsF metrics(font);
    int previous = 0;
    // Each word fits on a line of its own at any of these widths.
    for (const int width : {900, 400, 250, 180}) {
        SCOPED_TRACE(width);
        const QStringList lines = text.lines(width);
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), width + 2) << line.toStdString();
        }
        EXPECT_EQ(lines.join(u' ').split(u' ', Qt::SkipEmptyParts),
                  long_.split(u' ', Qt::SkipEmptyParts));
        EXPECT_GT(text.height(width), previous);
        previous = text.height(width);
    }
    EXPECT_EQ(WrappedText(QString(), font).height(100), 0);
}

}  // namespace
