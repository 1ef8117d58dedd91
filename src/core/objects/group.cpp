/*
 * Reads one group from a server map, returning at the first failing member so that no partly
 * filled group reaches the caller.
 */
#include "core/objects/group.h"

#include "core/protocol/s_utils.h"

Result<Group> Group::fromMap(const Value& map) {
    if (!map.is_object()) {
        return Result<Group>::failure(QStringLiteral("a group is not a map"));
    }
    const auto id = map.find("id");
    // An id given as a number, such as 7, fails here and is not converted to text.
    if (id == map.end() || !id->is_string()) {
        return Result<Group>::failure(QStringLiteral("the group's 'id' is not a text"));
    }
    Result<QString> name = SUtils::mapValueText(map, "name", QStringLiteral("n.a."));
    if (!name) {
        return Result<Group>::failure(name.error());
    }
    Group group;
    group.id = toQString(*id);
    group.name = *name;
    const auto administrable = map.find("administrable");
    // Missing and null both leave the optional empty; a present value must be true or false, so 1
    // or the text "true" fails.
    if (administrable != map.end() && !administrable->is_null()) {
        if (!administrable->is_boolean()) {
            return Result<Group>::failure(
                QStringLiteral("the group's 'administrable' is not a flag"));
        }
        group.administrable = administrable->get<bool>();
    }
    return group;
}
