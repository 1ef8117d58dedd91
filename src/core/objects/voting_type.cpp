/*
 * Reads the kind of voting and its limits out of the type text by prefix or exact match, with no
 * state of its own.
 */
#include "core/objects/voting_type.h"

bool VotingType::isMultipleChoice(const QString& type) {
    return type.startsWith(QStringLiteral("multiple-choice"));
}

qint64 VotingType::getMultipleChoiceCountFromType(const QString& type) {
    static const QString kPrefix = QStringLiteral("multiple-choice-");
    // The dash belongs to the prefix: multiple-choice alone passes isMultipleChoice but gives -1
    // here, while multiple-choice-3 gives 3.
    if (!type.startsWith(kPrefix)) {
        return -1;
    }
    const QString count = type.mid(kPrefix.size());
    if (count == QStringLiteral("all")) {
        return kAllOptions;
    }
    bool ok = false;
    const qint64 number = count.toLongLong(&ok, 10);
    return ok ? number : -1;
}

bool VotingType::isConsensus(const QString& type) {
    return type.startsWith(QStringLiteral("consensus"));
}

std::optional<qint64> VotingType::consensusTop(const QString& type) {
    // Exact matches, so consensus-7 passes isConsensus yet has no top.
    if (type == QStringLiteral("consensus-3")) {
        return 2;
    }
    if (type == QStringLiteral("consensus-5")) {
        return 4;
    }
    if (type == QStringLiteral("consensus-10")) {
        return 10;
    }
    return std::nullopt;
}
