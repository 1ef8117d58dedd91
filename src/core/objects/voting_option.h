#pragma once
// One option of a voting, with the vote and comment the user gives it.

#include "core/objects/client_data.h"
#include "core/objects/voting_comment.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <memory>
#include <optional>

class VotingOption {
public:
    QString id;
    QString name;
    ClientData clientData;
    std::optional<VotingComment> comment;
    // 1 for a chosen option, the scale value otherwise, -100 for an abstention.
    std::optional<qint64> vote;

    // "id" may be any scalar, "name" must be text.
    [[nodiscard]] static Result<std::shared_ptr<VotingOption>> fromMap(const Value& map);
};
