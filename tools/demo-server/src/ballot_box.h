#pragma once
// The ballots of one voting server: checks a ballot against its voting's type
// and comment rules, keeps the last ballot of each participant per voting
// (voting again replaces it), and counts the stored ballots together with
// the voting's seeded result.

#include "core/protocol/value.h"
#include "demo_data.h"
#include "rejection.h"

#include <QList>
#include <QString>

#include <optional>

struct StoredBallot {
    QString eventId;
    QString votingId;
    QString participantId;
    Value votes;  // list of {"id", "vote", "comment"} as received
    std::optional<QString> comment;
    QString received;  // message date of its arrival
};

class BallotBox {
public:
    // Why `votes` (the ballot's "Votes") and `comment` (its "Comment", none
    // when absent) do not fit the voting; nothing when they do.
    [[nodiscard]] static std::optional<Rejection> validate(const DemoVoting& voting,
                                                           const Value& votes,
                                                           const Value& comment);

    // Keeps the ballot; true when it replaced one of the same participant.
    bool store(StoredBallot ballot);

    [[nodiscard]] int count(const QString& eventId, const QString& votingId) const;
    // The "voting_result" map of a voting: seeded counts plus stored ballots,
    // option keys "option:<id>" and vote keys "vote:<value>" (map keys must
    // read back as texts).
    [[nodiscard]] Value votingResult(const QString& eventId, const DemoVoting& voting) const;

    [[nodiscard]] const QList<StoredBallot>& ballots() const { return ballots_; }
    [[nodiscard]] static Value toJson(const StoredBallot& ballot);
    [[nodiscard]] Value toJson() const;
    void fromJson(const Value& json);

private:
    QList<StoredBallot> ballots_;
};
