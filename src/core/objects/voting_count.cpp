/*
 * Reads the per-status counts of an event from a map, stopping at the first that fails.
 */
#include "core/objects/voting_count.h"

#include "core/protocol/s_utils.h"

Result<VotingCount> VotingCount::fromMap(const Value& map) {
    if (!map.is_object()) {
        return Result<VotingCount>::failure(QStringLiteral("voting_count is not a map"));
    }
    VotingCount count;
    // Pairs each key with the field it fills; a new status needs a row here and a field in
    // VotingCount.
    const std::pair<std::string_view, qint64*> fields[] = {
        {"idle", &count.idle},
        {"open", &count.open},
        {"closed", &count.closed},
        {"finished", &count.finished},
    };
    for (const auto& [key, field] : fields) {
        auto value = SUtils::mapValueInt(map, key);
        if (!value) {
            return Result<VotingCount>::failure(value.error());
        }
        *field = *value;
    }
    return count;
}
