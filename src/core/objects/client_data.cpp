/*
 * Reads the client data, a YAML text held inside a value, into a ClientData. The kinds of some
 * entries are checked first, then the texts and the sort order are read, and the first error found
 * fails the whole read, so no partly filled result is returned.
 */
#include "core/objects/client_data.h"

#include "core/objects/map_kinds.h"
#include "core/protocol/s_utils.h"
#include "core/protocol/yaml_converter.h"

Result<ClientData> ClientData::fromYaml(const Value& value) {
    // An absent value gives empty data, and so does an object, whose entries are not looked at.
    if (value.is_null() || value.is_object()) {
        return ClientData{};
    }
    if (!value.is_string()) {
        return Result<ClientData>::failure(QStringLiteral("client_data is not a text"));
    }
    const Value map = YamlConverter::toMap(toQString(value));
    // These five entries are only checked for their kind; none is copied into the result.
    if (auto checked = checkMapKinds(map, {{"data-rev", MapKind::Integer},
                                           {"created_by", MapKind::Text},
                                           {"link-name", MapKind::Text},
                                           {"image", MapKind::Text},
                                           {"thumb", MapKind::Text}});
        !checked) {
        return Result<ClientData>::failure(checked.error());
    }
    auto description = SUtils::mapValueText(map, "description");
    auto shortDescription = SUtils::mapValueText(map, "short-description");
    auto linkUrl = SUtils::mapValueText(map, "link-url");
    auto order = SUtils::mapValueList(map, "voting-sort-order");
    // Pointers let the loop test the three results without copying them.
    for (const auto* read : {&description, &shortDescription, &linkUrl}) {
        if (!*read) {
            return Result<ClientData>::failure(read->error());
        }
    }
    if (!order) {
        return Result<ClientData>::failure(order.error());
    }
    ClientData data;
    data.description = *description;
    data.shortDescription = *shortDescription;
    data.linkUrl = *linkUrl;
    // The ids keep their order and any duplicates; an unquoted 12 becomes the text "12".
    for (const Value& id : *order) {
        // Ids written without quotes read as numbers; they are still ids.
        if (!id.is_primitive() || id.is_null()) {
            return Result<ClientData>::failure(
                QStringLiteral("voting-sort-order holds something other than an id"));
        }
        data.votingSortOrder.append(SUtils::textForm(id).trimmed());
    }
    return data;
}
