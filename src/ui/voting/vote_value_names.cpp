/*
 * Builds the German wording for votes from a voting type and a value. The text for a result bar
 * starts from the text for a single vote, which in turn leaves consensus values to the resistance
 * text.
 */
#include "ui/voting/vote_value_names.h"

#include "core/objects/voting_result.h"
#include "core/objects/voting_type.h"

QString VoteValueNames::name(const QString& type, std::optional<qint64> vote) {
    if (!vote) {
        return QStringLiteral("Noch keine Wahl");
    }
    // Tested before the type, because an abstention reads the same on each scale; further down it
    // would be worded as a resistance on a consensus scale.
    if (*vote == VotingResult::kAbstention) {
        return QStringLiteral("Enthaltung");
    }
    if (VotingType::consensusTop(type)) {
        return resistance(type, QString::number(*vote));
    }
    if (type == QStringLiteral("yes-no-rating")) {
        return *vote == 1 ? QStringLiteral("Ja") : QStringLiteral("Nein");
    }
    return QString::number(*vote);
}

QString VoteValueNames::resistance(const QString& type, const QString& amount) {
    const std::optional<qint64> top = VotingType::consensusTop(type);
    QString text = QStringLiteral("Widerstand ") + amount;
    if (top) {
        text += QStringLiteral(" von ") + QString::number(*top);
    }
    return text;
}

QString VoteValueNames::count(const QString& type, qint64 vote, qint64 count) {
    // Exactly 1 takes the singular, so zero reads "0 Stimmen".
    const QString unit = count == 1 ? QStringLiteral(" Stimme") : QStringLiteral(" Stimmen");
    return name(type, vote) + QStringLiteral(": ") + QString::number(count) + unit;
}

QString VoteValueNames::withOption(const QString& name, const QString& option) {
    return option.isEmpty() ? name : name + QStringLiteral(", ") + option;
}
