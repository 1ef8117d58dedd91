// A row of the voting list: the symbols and names its look gives it, a
// changed look taken over by the same row, texts that wrap at a narrow
// width, and the tap from the keyboard.

#include "ui/voting/voting_row.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reads the name through Qt's accessibility interface, as a screen reader would, so a name derived
// by Qt or by the widget counts as well as one set explicitly. No control gives an empty string.
QString spoken(QWidget* control) {
    QAccessibleInterface* element =
        control ? QAccessible::queryAccessibleInterface(control) : nullptr;
    return element ? element->text(QAccessible::Name) : QString();
}

// Direct children only, so that a label of the same name deeper inside the row is not taken for
// the row's own symbol.
QLabel* symbol(QWidget* row, const char* name) {
    return row->findChild<QLabel*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Title and subtitle are the same in every look, so the cases differ only in their symbols and the
// accepted text. The result symbol is filled in for Trailing::result alone and otherwise keeps its
// default.
VotingRow::Look look(VotingRow::Leading leading, VotingRow::Trailing trailing,
                     const QString& accepted = {}) {
    VotingRow::Look look;
    look.title = QStringLiteral("Neuer Radweg");
    look.subtitle = QStringLiteral("An der Hauptstraße");
    look.accepted = accepted;
    look.leading = leading;
    look.trailing = trailing;
    if (trailing == VotingRow::Trailing::result) {
        look.result = {QStringLiteral("bar_chart_outlined"), 0xFF9E9E9E};
    }
    return look;
}

TEST(VotingRow, SymbolsAndNamesFollowTheLookOnTheSameRow) {
    using Leading = VotingRow::Leading;
    using Trailing = VotingRow::Trailing;
    const QString accepted = QStringLiteral("Stimmzettel angenommen am 1. März 2026 um 10:00 Uhr");
    // The accepted text, where there is one, is appended to the spoken row name after a comma,
    // while the subtitle is expected as the description in every case.
    const struct {
        VotingRow::Look look;
        const char* ballotName;  // null: no ballot symbol
        bool green;
        const char* trailingName;  // null: none
        QString trailingSpoken;
        QString rowSpoken;
    } cases[] = {
        {look(Leading::ballotWithVote, Trailing::none),
         "Abstimmung offen",
         true,
         nullptr,
         {},
         QStringLiteral("Neuer Radweg")},
        {look(Leading::ballot, Trailing::voted), "Abstimmung offen, ohne Stimmrecht", false,
         "votedMark", QStringLiteral("Abgestimmt"), QStringLiteral("Neuer Radweg")},
        {look(Leading::ballotWithVote, Trailing::voted, accepted), "Abstimmung offen", true,
         "votedMark", QStringLiteral("Abgestimmt"), QStringLiteral("Neuer Radweg, ") + accepted},
        {look(Leading::none, Trailing::result), nullptr, false, "statusSymbol",
         QStringLiteral("Abstimmung beendet, Ergebnis liegt vor"), QStringLiteral("Neuer Radweg")},
    };
    // One row through every look, as a list's redraws give it.
    VotingRow row(QStringLiteral("radweg"), cases[0].look, [] {});
    EXPECT_EQ(row.objectName(), QStringLiteral("voting:radweg"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rowSpoken.toStdString() + " " + (c.trailingName ? c.trailingName : "-"));
        // The first pass sets the look the row was built with, so setting an equal look must leave
        // everything in place. The later passes each change it.
        row.setLook(c.look);
        EXPECT_EQ(row.look(), c.look);
        EXPECT_EQ(spoken(&row), c.rowSpoken);
        EXPECT_EQ(row.accessibleDescription(), QStringLiteral("An der Hauptstraße"));
        QLabel* ballot = symbol(&row, "ballotIcon");
        // Fails both when a symbol is missing and when one is left over. It has to stop the test,
        // because the name is read next.
        ASSERT_EQ(ballot != nullptr, c.ballotName != nullptr);
        if (ballot != nullptr) {
            EXPECT_EQ(spoken(ballot), QString::fromUtf8(c.ballotName));
            EXPECT_EQ(ballot->property("green").toBool(), c.green);
            EXPECT_FALSE(ballot->pixmap().isNull());
        }
        // Both possible symbols are looked for and counted. Going from "votedMark" to
        // "statusSymbol" in the last case, a leftover of the old look would make the count 2.
        int trailingSymbols = 0;
        for (const char* name : {"votedMark", "statusSymbol"}) {
            if (QLabel* each = symbol(&row, name)) {
                ++trailingSymbols;
                ASSERT_NE(c.trailingName, nullptr);
                EXPECT_EQ(QString::fromLatin1(name), QString::fromLatin1(c.trailingName));
                EXPECT_EQ(spoken(each), c.trailingSpoken);
                EXPECT_FALSE(each->pixmap().isNull());
            }
        }
        EXPECT_EQ(trailingSymbols, c.trailingName != nullptr ? 1 : 0);
    }
    // Relies on the loop having ended with the result look. With any other last case there would
    // be no such symbol to ask.
    EXPECT_EQ(symbol(&row, "statusSymbol")->property("symbol").toString(),
              QStringLiteral("bar_chart_outlined"));
}

TEST(VotingRow, LongTextsWrapAtANarrowWidth) {
    VotingRow::Look shortLook = look(VotingRow::Leading::ballot, VotingRow::Trailing::voted);
    VotingRow::Look longLook = shortLook;
    longLook.title = QStringLiteral(
        "Änderung der Beitragsordnung und der Geschäftsordnung des Vorstands, mit einer "
        "Übergangsregel für alle Mitglieder, die vor dem Stichtag eingetreten sind");
    const VotingRow brief(QStringLiteral("a"), shortLook, [] {});
    VotingRow wrapped(QStringLiteral("b"), longLook, [] {});
    EXPECT_TRUE(wrapped.hasHeightForWidth());
    // Short texts stay on one line each at any sensible width.
    EXPECT_EQ(brief.heightForWidth(300), brief.heightForWidth(1200));
    // The narrow width needs more lines for the long title, hence more height. The short look
    // above needs the same height at both widths.
    EXPECT_GT(wrapped.heightForWidth(300), wrapped.heightForWidth(1200));
    EXPECT_GT(wrapped.heightForWidth(1200), 0);
    // Asked again, at widths asked before, the same answers.
    const int narrow = wrapped.heightForWidth(300);
    const int wide = wrapped.heightForWidth(1200);
    EXPECT_EQ(wrapped.heightForWidth(300), narrow);
    EXPECT_EQ(wrapped.heightForWidth(1200), wide);
    // A shorter title lays the row out anew.
    wrapped.setLook(shortLook);
    // Equal to a row that never had the long title, which shows that no height computed for the
    // old text is still in use.
    EXPECT_EQ(wrapped.heightForWidth(300), brief.heightForWidth(300));
}

TEST(VotingRow, EnterAndSpaceTapIt) {
    // Counts calls of the row's tap callback, so a key that triggered it twice would show up as
    // well as one that did nothing.
    int taps = 0;
    VotingRow row(QStringLiteral("radweg"),
                  look(VotingRow::Leading::ballot, VotingRow::Trailing::none), [&taps] { ++taps; });
    EXPECT_EQ(row.focusPolicy(), Qt::StrongFocus);
    // keyClick() delivers press and release straight to the row, so it needs neither to be shown
    // nor to have the focus.
    QTest::keyClick(&row, Qt::Key_Return);
    QTest::keyClick(&row, Qt::Key_Space);
    EXPECT_EQ(taps, 2);
}

}  // namespace
