#pragma once
// The maps in which a voting server describes its groups, events and votings
// to clients. Display data ("client_data") travels as an inner YAML text.

#include "answer_profile.h"
#include "ballot_box.h"
#include "core/protocol/value.h"
#include "demo_data.h"

#include <QString>

class CatalogueMaps {
public:
    [[nodiscard]] static Value groupMap(const DemoGroup& group, AnswerProfile profile);

    struct EventExtras {
        bool includeVotingCount = false;
        bool includeOpenVotings = false;
        bool lotCodeDeposited = false;
        AnswerProfile profile = AnswerProfile::full;
    };
    [[nodiscard]] static Value eventMap(const DemoEvent& event, const EventExtras& extras,
                                        const BallotBox& ballots);

    // Where a voting map goes: a list leaves the options out for a voting
    // listed without them, the voting's details never do.
    enum class Use { list, details };
    // A finished voting carries its result; a voting with comment rules its
    // rules. The strict profile lists the options of past votings only: the
    // results need their names, a ballot can ask for them.
    [[nodiscard]] static Value votingMap(const DemoEvent& event, const DemoVoting& voting,
                                         const BallotBox& ballots, AnswerProfile profile,
                                         Use use = Use::list);
    // The options of a voting as its details answer lists them.
    [[nodiscard]] static Value optionList(const DemoVoting& voting, AnswerProfile profile);

    // The inner YAML document of a client data map; "" for none. Texts of
    // several lines are written double-quoted with escapes, because the outer
    // message drops blank lines inside a block, and markdown needs them.
    [[nodiscard]] static QString clientDataText(const Value& clientData, AnswerProfile profile);
};
