#pragma once
// What a voting's type text says about the choice it offers.

#include <QString>

#include <optional>

class VotingType {
public:
    static constexpr qint64 kAllOptions = 9999;

    [[nodiscard]] static bool isMultipleChoice(const QString& type);
    // How many options a multiple choice voting lets the user choose; -1 for
    // any other type or a count that does not read.
    [[nodiscard]] static qint64 getMultipleChoiceCountFromType(const QString& type);
    [[nodiscard]] static bool isConsensus(const QString& type);
    // The strongest resistance of a consensus scale (2, 4 or 10); none for
    // any other type.
    [[nodiscard]] static std::optional<qint64> consensusTop(const QString& type);
};
