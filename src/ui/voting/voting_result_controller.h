#pragma once
// The results of a closed or finished voting as the results screen shows
// them: the summary, and per option its counts and result indicator.

#include "objects/voting.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// What the indicator at the end of an option's result row shows.
struct ResultIndicator {
    enum class Kind { none, resistance, approval, count };
    Kind kind = Kind::none;
    // resistance: the mean rounded (the colour's value); approval: 1 yes, 0 no;
    // count: the option's ballots.
    qint64 value = 0;
    // resistance: the mean in German notation ("1,5").
    QString label;
    // count: the option has the highest count of all options.
    bool highest = false;
};

class VotingResultController : public QObject {
    Q_OBJECT
public:
    explicit VotingResultController(QObject* parent = nullptr);

    std::shared_ptr<Voting> voting;

    void initController(std::shared_ptr<Voting> shown) { voting = std::move(shown); }

    [[nodiscard]] qint64 participants() const;
    [[nodiscard]] qint64 invalid() const;
    // "Stimmen" and "Enthaltungen" of an option.
    [[nodiscard]] qint64 votes(const VotingOption& option) const;
    [[nodiscard]] qint64 abstentions(const VotingOption& option) const;
    [[nodiscard]] qint64 countOf(const VotingOption& option, qint64 vote) const;
    // The title of the result row: "Widerstand-Punkte", "Zustimmung", "Stimmen" or "Auswahl".
    [[nodiscard]] QString votingTileTitle() const;
    [[nodiscard]] ResultIndicator indicator(const VotingOption& option) const;
    // The vote values of the option's chart, in column order; empty for types without one.
    [[nodiscard]] std::vector<qint64> chartValues() const;
};
