/*
 * Lays out a table as plain text in two passes: the first finds the widest cell of each column,
 * the second pads the cells to that width. The number of headers fixes the number of columns, so
 * surplus cells of a row are dropped and missing ones print as blank.
 */
#include "cli/text_table.h"

#include <algorithm>

namespace {

// Cells stay on one line: line breaks of server texts become blanks.
QString oneLine(const QString& cell) {
    QString line = cell;
    line.replace(u'\n', u' ');
    // A CR LF pair thus leaves one blank, not two.
    line.remove(u'\r');
    return line;
}

}  // namespace

QString TextTable::render() const {
    QList<qsizetype> widths;
    for (const QString& header : headers_) {
        widths.append(header.size());
    }
    for (const QStringList& row : rows_) {
        for (qsizetype column = 0; column < row.size() && column < widths.size(); ++column) {
            widths[column] = std::max(widths[column], oneLine(row.at(column)).size());
        }
    }
    const auto line = [&widths](const QStringList& cells) {
        QString text;
        for (qsizetype column = 0; column < widths.size(); ++column) {
            const QString cell = column < cells.size() ? oneLine(cells.at(column)) : QString();
            // Two blanks part the columns: "ab" in a column of width 5 is filled to 7 characters.
            // The last column gets no padding.
            text += column + 1 < widths.size() ? cell.leftJustified(widths[column] + 2) : cell;
        }
        // Empty cells at the end of a row would otherwise leave their padding behind.
        while (text.endsWith(u' ')) {
            text.chop(1);
        }
        return text + u'\n';
    };
    QString text = line(headers_);
    QStringList rule;
    for (qsizetype width : widths) {
        rule.append(QString(width, u'-'));
    }
    text += line(rule);
    for (const QStringList& row : rows_) {
        text += line(row);
    }
    return text;
}
