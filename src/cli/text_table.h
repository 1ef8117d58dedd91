#pragma once
// A plain text table with a header line, columns padded to their widest cell.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TextTable {
public:
    explicit TextTable(QStringList headers) : headers_(std::move(headers)) {}

    void addRow(QStringList cells) { rows_.append(std::move(cells)); }
    [[nodiscard]] bool isEmpty() const { return rows_.isEmpty(); }
    // The header, a rule and the rows, each line ending with a line break.
    [[nodiscard]] QString render() const;

private:
    QStringList headers_;
    QList<QStringList> rows_;
};
