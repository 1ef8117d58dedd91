/*
 * Shows a text cut to a length or a number of lines, with a link at its end that expands and
 * collapses it. compose() decides which text, delimiter and link to show, fill() writes these
 * three into a document, and relayout() stores both results in shown_ and document_, which
 * painting and hit testing then use. It has to run after each change of width or of collapsed_.
 * Measuring uses scratch documents, so that asking for a height leaves the displayed state alone.
 */
#include "ui/widgets/read_more_text.h"

#include "ui/widgets/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kMore = QStringLiteral("Show more");
// Starts with a space because the expanded text is followed by no delimiter.
const QString kLess = QStringLiteral(" Show less");
const QString kDelimiter = QStringLiteral("\u2026 ");
const QString kToggleHref = QStringLiteral("#toggle");
constexpr int kTextSize = 16;

QFont textFont() {
    return Theme::font(kTextSize);
}
QFont moreFont() {
    return Theme::font(kTextSize, true);
}

// A line knows its start only relative to its block, so both are needed to find a position in the
// document.
struct LinePosition {
    QTextBlock block;
    QTextLine line;
};

// Counts the lines of the current layout, so the document must have been laid out before.
int lineCount(const QTextDocument& document) {
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        count += block.layout()->lineCount();
    }
    return count;
}

// The visual line `index` (from 0) of a laid-out document.
LinePosition lineAt(const QTextDocument& document, int index) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int lines = block.layout()->lineCount();
        if (index < lines) {
            return {block, block.layout()->lineAt(index)};
        }
        index -= lines;
    }
    return {};
}

QString chopTrailingSpace(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    return text;
}

}  // namespace

ReadMoreText::ReadMoreText(const QString& text, TrimMode trimMode, QWidget* parent)
    : QWidget(parent), text_(text), trimMode_(trimMode) {
    // One character per position: the document makes "\r\n" one break.
    text_.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    document_.setDocumentMargin(0);
    document_.setDefaultFont(textFont());
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over the link.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    relayout();
}

void ReadMoreText::toggle() {
    collapsed_ = !collapsed_;
    // The cache is keyed by width alone, but the height also depends on collapsed_. No valid width
    // equals -1, so the next query measures again.
    heightCache_ = {-1, 0};
    relayout();
    updateGeometry();
}

QString ReadMoreText::displayedText() const {
    return shown_.text + shown_.delimiter + shown_.link;
}

ReadMoreText::Shown ReadMoreText::compose(int width) const {
    if (trimMode_ == TrimMode::Length) {
        return composeByLength();
    }
    return composeByLines(width);
}

ReadMoreText::Shown ReadMoreText::composeByLength() const {
    if (text_.size() <= trimLength) {
        return {text_, {}, {}};
    }
    if (!collapsed_) {
        return {text_, {}, kLess};
    }
    return {text_.left(trimLength), kDelimiter, kMore};
}

ReadMoreText::Shown ReadMoreText::composeByLines(int width) const {
    const Shown whole{text_, {}, {}};
    // Before the widget has a width there is nothing to measure against, so the text stays whole.
    // A text that fits gets no link, whether collapsed or not.
    if (width <= 0 || fitsInTrimLines(whole, width)) {
        return whole;
    }
    if (!collapsed_) {
        return {text_, {}, kLess};
    }

    QTextDocument document;
    fill(document, whole, width);
    document.size();  // lays it out
    // The last line that may be visible. It exists, because the whole text has just proved to need
    // more than trimLines lines.
    const LinePosition last = lineAt(document, trimLines - 1);
    // A document position that also serves as an index into text_, as the line breaks were
    // normalised in the constructor.
    const int lastLineStart = last.block.position() + last.line.textStart();
    // Measured in bold, as fill() draws this link in bold.
    const double linkWidth = QFontMetricsF(moreFont()).horizontalAdvance(kMore);
    if (linkWidth >= width) {
        // The link fills a line of its own, under the first lines of the text.
        return {chopTrailingSpace(text_.left(lastLineStart)) + QChar::LineSeparator, kDelimiter,
                kMore};
    }

    // Cut the last line where delimiter and link still fit behind it; a short
    // last line (a hard break) is kept whole. Type widths differ a little
    // between measuring and layout, so step back until it fits.
    const double readMoreWidth =
        linkWidth + QFontMetricsF(textFont()).horizontalAdvance(kDelimiter);
    const double lineEnd = last.line.x() + last.line.naturalTextWidth();
    const double x = std::min(lineEnd, width - readMoreWidth);
    // x is negative when the link alone fits the width but delimiter and link together do not; the
    // cut then begins at the start of the line.
    int cut = last.block.position() + last.line.xToCursor(std::max(0.0, x));
    // Each step lays out a complete candidate, so a good first guess keeps the loop short.
    // Trailing space is chopped so that the delimiter follows a visible character.
    for (; cut >= lastLineStart; --cut) {
        const Shown candidate{chopTrailingSpace(text_.left(cut)), kDelimiter, kMore};
        if (fitsInTrimLines(candidate, width)) {
            return candidate;
        }
    }
    // No cut within the line worked, so the link gets the line to itself. Chopping also removes a
    // hard break at the end of the kept text, so the separator adds one break and not two.
    return {chopTrailingSpace(text_.left(lastLineStart)) + QChar::LineSeparator, kDelimiter, kMore};
}

void ReadMoreText::fill(QTextDocument& document, const Shown& shown, int width) const {
    document.clear();
    document.setDocumentMargin(0);
    document.setDefaultFont(textFont());
    QTextCursor cursor(&document);

    QTextCharFormat plain;
    plain.setFont(textFont());
    plain.setForeground(QColor::fromRgba(Theme::black87));
    cursor.insertText(shown.text, plain);

    // Delimiter and link carry the same anchor, so a click on the ellipsis toggles as well.
    QTextCharFormat delimiter = plain;
    delimiter.setAnchor(true);
    delimiter.setAnchorHref(kToggleHref);
    cursor.insertText(shown.delimiter, delimiter);

    QTextCharFormat link = delimiter;
    if (shown.link == kMore) {
        link.setFontWeight(QFont::Bold);
    } else {
        link.setForeground(QColor::fromRgba(Theme::pink));
    }
    cursor.insertText(shown.link, link);
    document.setTextWidth(width);
}

bool ReadMoreText::fitsInTrimLines(const Shown& shown, int width) const {
    QTextDocument document;
    fill(document, shown, width);
    document.size();  // lays it out
    return lineCount(document) <= trimLines;
}

void ReadMoreText::relayout() {
    shown_ = compose(width());
    // The document must be filled from the same shown_ that linkRect() uses for its offsets, so
    // the two are renewed together.
    fill(document_, shown_, width());
    setFocusPolicy(hasLink() ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

int ReadMoreText::heightForWidth(int width) const {
    if (heightCache_.first != width) {
        QTextDocument document;
        // Composes anew for the width asked for, since a different width can move the cut or make
        // the link unnecessary.
        fill(document, compose(width), width);
        // Rounded up, so that a fractional height does not clip the last line.
        heightCache_ = {width, int(std::ceil(document.size().height()))};
    }
    return heightCache_.second;
}

QSize ReadMoreText::sizeHint() const {
    constexpr int kPreferredWidth = 400;
    return {kPreferredWidth, heightForWidth(kPreferredWidth)};
}

QSize ReadMoreText::minimumSizeHint() const {
    return {40, QFontMetrics(textFont()).height()};
}

QRect ReadMoreText::linkRect() const {
    if (!hasLink()) {
        return {};
    }
    // Asking for the size forces the pending layout; without it the lines read below might not
    // exist yet.
    document_.size();
    // With 100 characters of text and 2 of delimiter, "Show more" covers the positions 102 to 111.
    const int start = int(shown_.text.size() + shown_.delimiter.size());
    const int end = start + int(shown_.link.size());
    const QTextBlock block = document_.findBlock(start);
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(start - block.position());
    const QPointF origin = layout->position();
    const double left = line.cursorToX(start - block.position());
    // If the link wraps, the rectangle ends with its first line, as cursorToX() works within one
    // line.
    const int endInLine = std::min(end - block.position(), line.textStart() + line.textLength());
    const double right = line.cursorToX(endInLine);
    return QRectF(origin.x() + left, origin.y() + line.y(), right - left, line.height())
        .toAlignedRect();
}

bool ReadMoreText::onLink(const QPointF& position) const {
    // The text itself is inserted without an anchor, so whatever anchor is found here belongs to
    // the toggle.
    return !document_.documentLayout()->anchorAt(position).isEmpty();
}

void ReadMoreText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ReadMoreText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn without an offset, so widget and document coordinates agree and onLink() can take
    // mouse positions as they are.
    document_.drawContents(&painter, rect());
    if (hasFocus() && hasLink()) {
        painter.setPen(QPen(QColor::fromRgba(Theme::blueAccent), 1, Qt::DotLine));
        // A one pixel outline reaches one pixel beyond the rectangle's width and height, hence the
        // reduction.
        painter.drawRect(linkRect().adjusted(0, 0, -1, -1));
    }
}

void ReadMoreText::mousePressEvent(QMouseEvent* event) {
    pressedOnLink_ = event->button() == Qt::LeftButton && onLink(event->position());
    // The base class ignores the press, which would pass it on to the parent; a press on the link
    // is kept here so that the release arrives too.
    if (!pressedOnLink_) {
        QWidget::mousePressEvent(event);
    }
}

void ReadMoreText::mouseReleaseEvent(QMouseEvent* event) {
    // Both press and release must hit the link, so dragging off it cancels the click. The flag is
    // cleared in either case, before toggle() changes the layout.
    const bool toggles = pressedOnLink_ && onLink(event->position());
    pressedOnLink_ = false;
    if (toggles) {
        toggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ReadMoreText::mouseMoveEvent(QMouseEvent* event) {
    setCursor(onLink(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void ReadMoreText::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (hasLink() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        toggle();
        return;
    }
    // Other keys, and the toggle keys when there is no link, go on to the base class, so that a
    // parent can still handle them.
    QWidget::keyPressEvent(event);
}
