// Confirmations on the terminal with --yes: given, but not the same question
// right again, which nobody could have changed anything for (a failed save
// offered again would otherwise be retried for ever).

#include "cli/terminal_interaction.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

TEST(TerminalInteraction, AssumedYesIsNotGivenToTheSameQuestionRightAgain) {
    TerminalInteraction terminal(/*assumeYes=*/true, /*mayPrompt=*/false);
    const auto ask = [&terminal](const char* title, const char* text) {
        return QCoro::waitFor(terminal.confirm(QString::fromUtf8(title), QString::fromUtf8(text),
                                               QStringLiteral("Ja"), QStringLiteral("Nein")));
    };
    EXPECT_TRUE(ask("Speichern", "Erneut speichern?"));
    EXPECT_FALSE(ask("Speichern", "Erneut speichern?"));
    EXPECT_TRUE(ask("Löschen", "Profil löschen?"));
    EXPECT_TRUE(ask("Speichern", "Erneut speichern?"));
    EXPECT_FALSE(terminal.confirmationMissing);
}
