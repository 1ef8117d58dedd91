#pragma once
// Faults that tests switch on for chosen requests: an answer delayed beyond
// the client's time-out, HTTP 500, a body that is not YAML, an answer whose
// signature does not verify, a failure notice, no answer at all, or an answer
// whose encrypted fields no key opens. A hostile server's answers too: 100,000
// nested lists, 100,000 entries in each list of the answer, the wrong type in
// every field, a body over 16 MiB (with Content-Length or in chunks), the
// signature of another text, and two "Signature" lines. A fault is chosen per request by the
// header "X-Trelvo-Demo-Fault", or comes from a rule set through the admin
// interface (or --fault at start) that matches the request's path and message
// type, for a number of requests.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QList>
#include <QString>

#include <optional>

struct Fault {
    enum class Kind {
        delay,
        http500,
        notYaml,
        badSignature,
        failureNotice,
        silent,
        undecryptable,
        deepNesting,
        longList,
        wrongTypes,
        oversize,
        oversizeChunked,
        foreignSignature,
        doubleSignature,
    };
    Kind kind = Kind::http500;
    int delayMs = 20000;  // for `delay`: beyond the client's 15 s

    [[nodiscard]] static std::optional<Kind> kindFromName(const QString& name);
    [[nodiscard]] static QString nameOf(Kind kind);
};

class FaultInjector {
public:
    struct Rule {
        Fault fault;
        QString path;         // prefix of the request path; empty: any
        QString messageType;  // empty: any
        int remaining = 1;    // requests still to hit; negative: no limit
    };

    // A rule from its JSON form: {"kind": "http-500", "path": "/alpha",
    // "message_type": "ballot", "count": 1, "delay_ms": 20000}.
    [[nodiscard]] static Result<Rule> ruleFromJson(const Value& json);
    // A rule from the command line form "kind[:message-type]", without limit.
    [[nodiscard]] static Result<Rule> ruleFromArgument(const QString& argument);

    void add(Rule rule) { rules_.append(std::move(rule)); }
    void clear() { rules_.clear(); }
    [[nodiscard]] Value toJson() const;

    // The fault for this request, if any; a matching rule is used up by one.
    [[nodiscard]] std::optional<Fault> take(const QString& path, const QString& messageType,
                                            const QByteArray& faultHeader);

private:
    QList<Rule> rules_;
};
