/*
 * Reads one option of a voting from a map, refusing it when its id, name or client data cannot be
 * used. Vote and comment stay empty here.
 */
#include "core/objects/voting_option.h"

#include "core/protocol/s_utils.h"

Result<std::shared_ptr<VotingOption>> VotingOption::fromMap(const Value& map) {
    using R = Result<std::shared_ptr<VotingOption>>;
    if (!map.is_object()) {
        return R::failure(QStringLiteral("the option is not a map"));
    }
    const Value id = SUtils::mapValue(map, "id");
    // A list or map is no usable id, but a number such as 7 is, and is stored as text.
    if (id.is_null() || !id.is_primitive()) {
        return R::failure(QStringLiteral("the option has no id"));
    }
    auto name = SUtils::mapValueText(map, "name");
    if (!name) {
        return R::failure(name.error());
    }
    if (!map.contains("name") || map["name"].is_null()) {
        return R::failure(QStringLiteral("the option has no name"));
    }
    auto clientData = ClientData::fromYaml(SUtils::mapValue(map, "client_data"));
    // This fails the option alone: Voting::fromMap logs it and goes on with the next.
    if (!clientData) {
        return R::failure(clientData.error());
    }
    auto option = std::make_shared<VotingOption>();
    option->id = SUtils::textForm(id);
    option->name = *name;
    option->clientData = std::move(clientData).value();
    return option;
}
