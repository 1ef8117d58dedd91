#pragma once
// A plain text broken into lines at a width as a word-wrapped label breaks
// it: at spaces and after hyphens, inside a word only when the word alone is
// wider, and at its line breaks. The breaks are found from the advances of
// the characters, measured once per font and then looked up, so that many
// texts (the rows of a long list) are laid out without shaping one of them;
// a line is shaped only when it is drawn. The lines of the last width asked
// for are kept.

#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

class WrappedText {
public:
    WrappedText() = default;
    WrappedText(QString text, const QFont& font);

    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] const QFont& font() const { return font_; }
    [[nodiscard]] bool isEmpty() const { return text_.isEmpty(); }

    // The lines at `width`, without the spaces at which they were broken.
    [[nodiscard]] QStringList lines(int width) const;
    // The height of the lines at `width`; 0 for an empty text.
    [[nodiscard]] int height(int width) const;
    // Draws the lines at `width` from `topLeft` down, in the painter's pen.
    void draw(QPainter& painter, QPoint topLeft, int width) const;

    class Advances;

private:
    struct Line {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    const std::vector<Line>& _lines(int width) const;
    void _breakParagraph(qsizetype from, qsizetype to, double width) const;

    QString text_;
    QFont font_;
    std::shared_ptr<Advances> advances_;
    mutable int width_ = -1;
    mutable std::vector<Line> lines_;
};
