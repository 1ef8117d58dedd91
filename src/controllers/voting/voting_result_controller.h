#pragma once
// The results of a closed or finished voting as the results screen shows
// them: the summary, and per option its counts, result indicator and chart.

#include "core/objects/voting.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What the indicator at the end of an option's result row shows.
struct ResultIndicator {
    enum class Kind { none, resistance, approval, count };
    Kind kind = Kind::none;
    // resistance: the mean rounded (the colour's value), or the abstention
    // value when the option got abstentions only; approval: 1 yes, 0 no;
    // count: the option's ballots.
    qint64 value = 0;
    // resistance: the mean in German notation ("1,5"), "/" for abstentions only.
    QString label;
    // resistance: the colour's index on the scale (-100 grey).
    std::optional<qint64> colourIndex;
    // count: the option has the highest count of all options.
    bool highest = false;
};

// One column of an option's chart: how often one vote value was given.
struct ChartColumn {
    qint64 value = 0;
    // The colour of bar and button: an index of the scale for consensus
    // types; for yes/no the value itself (1 green, 0 red, -100 grey).
    qint64 colourIndex = 0;
    qint64 count = 0;
    // In the chart's units: just under 70 for the most frequent value.
    double barHeight = 0;
    // The button's label: the value, "/" for abstentions, or "Ja", "NEIN",
    // "ENTHALTUNG" for yes/no.
    QString label;
};

class VotingResultController : public QObject {
    Q_OBJECT
public:
    static constexpr double kBarScale = 0.7;

    explicit VotingResultController(QObject* parent = nullptr);

    std::shared_ptr<Voting> voting;

    void initController(std::shared_ptr<Voting> shown) { voting = std::move(shown); }
    // Redraws the screen (after a display setting changed).
    void updateMe() { Q_EMIT changed(); }

    // The voting carries result data; without it there are no figures to
    // show and no option has won.
    [[nodiscard]] bool resultPublished() const { return voting && voting->resultPublished; }
    [[nodiscard]] qint64 participants() const;
    [[nodiscard]] qint64 invalid() const;
    // "Stimmen" and "Enthaltungen" of an option.
    [[nodiscard]] qint64 votes(const VotingOption& option) const;
    [[nodiscard]] qint64 abstentions(const VotingOption& option) const;
    [[nodiscard]] qint64 countOf(const VotingOption& option, qint64 vote) const;
    // The title of the result row: "Widerstand-Punkte", "Zustimmung", "Stimmen" or "Auswahl".
    [[nodiscard]] QString votingTileTitle() const;
    // None without a result.
    [[nodiscard]] ResultIndicator indicator(const VotingOption& option) const;
    // The vote values of the option's chart, in column order; empty for types without one.
    [[nodiscard]] std::vector<qint64> chartValues() const;
    // The option's chart; empty for types without one and without a result.
    [[nodiscard]] std::vector<ChartColumn> chart(const VotingOption& option) const;

    // The height of a bar for `count` when the most frequent value was
    // given `highest` times; 0 for a value never given.
    [[nodiscard]] static double barHeight(qint64 count, qint64 highest);
    // The colour index of a consensus vote on the scale, as the ballot's
    // buttons colour it: "consensus-3" and "consensus-5" spread their few
    // values over it, other types use the vote itself. None means white (no
    // vote on the open scale), -100 grey.
    [[nodiscard]] static std::optional<qint64> consensusColourIndex(const QString& type,
                                                                    std::optional<qint64> vote);

Q_SIGNALS:
    void changed();
};
