/*
 * Finds the colour of a vote in two steps: consensuColor turns type and vote into a scale index,
 * and scaleColor turns that index into a colour.
 */
#include "ui/voting/vote_controls/icons_colors.h"

#include "core/objects/voting_result.h"

QColor IconsColors::scaleColor(std::optional<qint64> index) {
    if (!index) {
        return QColor::fromRgba(white);
    }
    // Checked before the cast below, where a negative index would become a huge one.
    if (*index < 0 || *index >= qint64(consensusScale.size())) {
        return QColor::fromRgba(grey);
    }
    return QColor::fromRgba(consensusScale[std::size_t(*index)]);
}

std::optional<qint64> consensuColor(const QString& type, std::optional<qint64> vote) {
    if (type == QStringLiteral("consensus-3")) {
        static constexpr std::array<qint64, 3> places = {0, 5, 10};
        if (vote && *vote >= 0 && *vote < qint64(places.size())) {
            return places[std::size_t(*vote)];
        }
        return VotingResult::kAbstention;
    }
    if (type == QStringLiteral("consensus-5")) {
        static constexpr std::array<qint64, 5> places = {0, 2, 4, 7, 10};
        // Vote 3 gives 7; a missing vote or 5 gives the abstention's index.
        if (vote && *vote >= 0 && *vote < qint64(places.size())) {
            return places[std::size_t(*vote)];
        }
        return VotingResult::kAbstention;
    }
    return vote;
}
