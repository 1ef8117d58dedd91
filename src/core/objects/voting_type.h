#pragma once
// What a voting's type text says about the choice it offers.

#include <QString>

class VotingType {
public:
    static constexpr qint64 kAllOptions = 9999;

    [[nodiscard]] static bool isMultipleChoice(const QString& type);
    // How many options a multiple choice voting lets the user choose; -1 for
    // any other type or a count that does not read.
    [[nodiscard]] static qint64 getMultipleChoiceCountFromType(const QString& type);
    [[nodiscard]] static bool isConsensus(const QString& type);
};
