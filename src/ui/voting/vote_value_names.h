#pragma once
// What a screen reader says for a vote: the vote buttons, the indicators of
// the ballot and the bars of the results use these names.

#include <QString>

#include <optional>

class VoteValueNames {
public:
    // "Ja", "Nein", "Enthaltung", "Widerstand 3 von 10" on a consensus
    // scale; "Noch keine Wahl" while there is no vote.
    [[nodiscard]] static QString name(const QString& type, std::optional<qint64> vote);
    // A resistance given as text (a mean such as "1,5") on the type's scale.
    [[nodiscard]] static QString resistance(const QString& type, const QString& amount);
    // One bar of a result chart: "Ja: 26 Stimmen", "Enthaltung: 1 Stimme".
    [[nodiscard]] static QString count(const QString& type, qint64 vote, qint64 count);
    // A control's name with the option it is for ("Ja, Satzungsänderung"),
    // so that no two controls of a ballot share a name; the name alone
    // without an option.
    [[nodiscard]] static QString withOption(const QString& name, const QString& option);
};
