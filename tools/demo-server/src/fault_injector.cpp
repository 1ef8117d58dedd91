/*
 * Names faults, builds rules from JSON or the command line, and picks the fault for a request.
 * take() looks at the request's header first and then at the rules in the order they were added,
 * where the first match wins. Taking a fault can change or remove its rule, so the order and
 * number of calls matter.
 */
#include "fault_injector.h"

#include "core/protocol/s_utils.h"

#include <array>
#include <utility>

namespace {

// The one table behind both directions of the name lookup. A new kind needs an entry here and a
// larger array size; without the entry it cannot be chosen by name and nameOf() returns an empty
// string for it.
const std::array<std::pair<Fault::Kind, const char*>, 14> kNames{{
    {Fault::Kind::delay, "delay"},
    {Fault::Kind::http500, "http-500"},
    {Fault::Kind::notYaml, "not-yaml"},
    {Fault::Kind::badSignature, "bad-signature"},
    {Fault::Kind::failureNotice, "failure-notice"},
    {Fault::Kind::silent, "silent"},
    {Fault::Kind::undecryptable, "undecryptable"},
    {Fault::Kind::deepNesting, "deep-nesting"},
    {Fault::Kind::longList, "long-list"},
    {Fault::Kind::wrongTypes, "wrong-types"},
    {Fault::Kind::oversize, "oversize"},
    {Fault::Kind::oversizeChunked, "oversize-chunked"},
    {Fault::Kind::foreignSignature, "foreign-signature"},
    {Fault::Kind::doubleSignature, "double-signature"},
}};

QString allNames() {
    QStringList names;
    for (const auto& [kind, name] : kNames) {
        names.append(QString::fromLatin1(name));
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

std::optional<Fault::Kind> Fault::kindFromName(const QString& name) {
    for (const auto& [kind, text] : kNames) {
        if (name == QLatin1String(text)) {
            return kind;
        }
    }
    return std::nullopt;
}

QString Fault::nameOf(Kind kind) {
    for (const auto& [candidate, text] : kNames) {
        if (candidate == kind) {
            return QString::fromLatin1(text);
        }
    }
    return {};
}

Result<FaultInjector::Rule> FaultInjector::ruleFromJson(const Value& json) {
    if (!json.is_object()) {
        return Result<Rule>::failure(QStringLiteral("a fault is a JSON object"));
    }
    const std::optional<Fault::Kind> kind =
        Fault::kindFromName(SUtils::mapValueTextForm(json, "kind"));
    if (!kind) {
        return Result<Rule>::failure(QStringLiteral("unknown fault kind; known: ") + allNames());
    }
    Rule rule;
    rule.fault.kind = *kind;
    // A delay or count that cannot be read as a number falls back to the default, 20000 ms or one
    // request, and does not fail the rule.
    rule.fault.delayMs =
        int(SUtils::mapValueInt(json, "delay_ms", 20000).toOptional().value_or(20000));
    rule.path = SUtils::mapValueTextForm(json, "path");
    rule.messageType = SUtils::mapValueTextForm(json, "message_type");
    rule.remaining = int(SUtils::mapValueInt(json, "count", 1).toOptional().value_or(1));
    // take() counts down only from positive values, so a rule that began at 0 would never be used
    // up.
    if (rule.remaining == 0) {
        return Result<Rule>::failure(QStringLiteral("count 0 would hit nothing; -1 hits all"));
    }
    return rule;
}

Result<FaultInjector::Rule> FaultInjector::ruleFromArgument(const QString& argument) {
    // "delay:ballot" gives kind "delay" for messages of type "ballot"; a plain "delay" leaves the
    // type empty and so matches any. Text after a second colon stays part of the type.
    const QString kindName = argument.section(u':', 0, 0);
    const std::optional<Fault::Kind> kind = Fault::kindFromName(kindName);
    if (!kind) {
        return Result<Rule>::failure(QStringLiteral("unknown fault kind \"") + kindName +
                                     QStringLiteral("\"; known: ") + allNames());
    }
    Rule rule;
    rule.fault.kind = *kind;
    rule.messageType = argument.section(u':', 1);
    rule.remaining = -1;
    return rule;
}

// Uses the keys that ruleFromJson() reads, so a listed rule can be sent back. "count" is what is
// left, not what was first set.
Value FaultInjector::toJson() const {
    Value rules = Value::array();
    for (const Rule& rule : rules_) {
        rules.push_back({{"kind", Fault::nameOf(rule.fault.kind).toStdString()},
                         {"path", rule.path.toStdString()},
                         {"message_type", rule.messageType.toStdString()},
                         {"count", rule.remaining},
                         {"delay_ms", rule.fault.delayMs}});
    }
    return rules;
}

std::optional<Fault> FaultInjector::take(const QString& path, const QString& messageType,
                                         const QByteArray& faultHeader) {
    // A known name in the header wins and uses up no rule. An unknown one is ignored, and the
    // rules are still tried.
    if (!faultHeader.isEmpty()) {
        if (const auto kind = Fault::kindFromName(QString::fromLatin1(faultHeader))) {
            return Fault{*kind};
        }
    }
    for (qsizetype i = 0; i < rules_.size(); ++i) {
        Rule& rule = rules_[i];
        // The path is compared as a plain prefix, so a rule for "/alpha" also hits "/alphabet".
        // The message type must match exactly.
        if ((!rule.path.isEmpty() && !path.startsWith(rule.path)) ||
            (!rule.messageType.isEmpty() && rule.messageType != messageType)) {
            continue;
        }
        // Copied first, because removeAt() below invalidates the reference to the rule. With a
        // count of 2, the first hit leaves 1 and the second reaches 0 and removes the rule; a
        // negative count is left alone.
        const Fault fault = rule.fault;
        if (rule.remaining > 0 && --rule.remaining == 0) {
            rules_.removeAt(i);
        }
        return fault;
    }
    return std::nullopt;
}
