/*
 * Picks the participant's ids, status and links out of a status document. The top-level texts go
 * through one table that pairs each key with the optional it fills, and the profile id is then
 * taken from the nested object. The result has three outcomes: a failure for a member of the wrong
 * kind, none when either id is absent, and otherwise the filled data.
 */
#include "core/objects/key_data.h"

#include "core/protocol/s_utils.h"

namespace {

// A trimmed text member; none when missing or empty.
Result<std::optional<QString>> optionalText(const Value& document, std::string_view key) {
    const Value value = SUtils::mapValue(document, key);
    if (value.is_null()) {
        return std::optional<QString>();
    }
    if (!value.is_string()) {
        return Result<std::optional<QString>>::failure(
            QStringLiteral("\"%1\" is not a text")
                .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    }
    const QString text = toQString(value);
    // Folding an empty text into none means that a participant_id of "" counts as no participant
    // in fromMap.
    return text.isEmpty() ? std::optional<QString>() : std::optional<QString>(text);
}

}  // namespace

Result<std::optional<KeyData>> KeyData::fromMap(const Value& document) {
    using Outcome = Result<std::optional<KeyData>>;
    KeyData data;
    std::optional<QString> participantId;
    // The participant id goes to a local optional first, because the field in KeyData is a plain
    // text that could not tell missing from empty.
    const std::pair<std::string_view, std::optional<QString>*> members[] = {
        {"participant_id", &participantId}, {"participant_status", &data.participantStatus},
        {"url_logout", &data.urlLogout},    {"url_register", &data.urlRegister},
        {"url_renewal", &data.urlRenewal},
    };
    // This runs before the ids are tested, so a url_logout that is a number fails the read even
    // when nobody is named.
    for (const auto& [key, target] : members) {
        Result<std::optional<QString>> text = optionalText(document, key);
        if (!text) {
            return Outcome::failure(text.error());
        }
        *target = std::move(text).value();
    }
    std::optional<QString> profileId;
    const Value profile = SUtils::mapValue(document, "profile");
    // A profile that is missing or not an object is no failure; it leaves profileId empty and the
    // result becomes none.
    if (profile.is_object()) {
        const Value id = SUtils::mapValue(profile, "id");
        if (id.is_structured()) {
            return Outcome::failure(QStringLiteral("\"profile\".\"id\" is not a scalar"));
        }
        if (!id.is_null() && !SUtils::textForm(id).isEmpty()) {
            profileId = SUtils::textForm(id);
        }
    }
    if (!participantId || !profileId) {
        return std::optional<KeyData>();
    }
    data.participantId = *participantId;
    data.profileId = *profileId;
    return std::optional<KeyData>(std::move(data));
}
