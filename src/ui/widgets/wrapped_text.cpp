#include "ui/widgets/wrapped_text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <array>
#include <cmath>
#include <utility>

// The advances of one font's characters, each measured once.
class WrappedText::Advances {
public:
    explicit Advances(const QFont& font) : metrics_(font) { latin_.fill(-1); }

    [[nodiscard]] const QFontMetricsF& metrics() const { return metrics_; }

    // The advance of the character at `at`, and how many code units it takes.
    std::pair<double, qsizetype> of(const QString& text, qsizetype at) {
        const QChar c = text.at(at);
        if (c.unicode() < latin_.size()) {
            double& known = latin_.at(c.unicode());
            if (known < 0) {
                known = metrics_.horizontalAdvance(c);
            }
            return {known, 1};
        }
        const bool pair =
            c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(at + 1)) : c.unicode();
        auto known = others_.constFind(code);
        if (known == others_.constEnd()) {
            known = others_.insert(code, metrics_.horizontalAdvance(text.mid(at, pair ? 2 : 1)));
        }
        return {*known, pair ? 2 : 1};
    }

    // The one instance of each font.
    static std::shared_ptr<Advances> forFont(const QFont& font) {
        static QHash<QString, std::shared_ptr<Advances>> fonts;
        std::shared_ptr<Advances>& advances = fonts[font.key()];
        if (!advances) {
            advances = std::make_shared<Advances>(font);
        }
        return advances;
    }

private:
    QFontMetricsF metrics_;
    std::array<double, 256> latin_{};
    QHash<char32_t, double> others_;
};

WrappedText::WrappedText(QString text, const QFont& font)
    : text_(std::move(text)), font_(font), advances_(Advances::forFont(font)) {}

QStringList WrappedText::lines(int width) const {
    QStringList shown;
    for (const Line& line : _lines(width)) {
        shown << text_.mid(line.start, line.length);
    }
    return shown;
}

int WrappedText::height(int width) const {
    if (text_.isEmpty()) {
        return 0;
    }
    const QFontMetricsF& metrics = advances_->metrics();
    const auto count = double(_lines(width).size());
    return int(std::ceil(count * metrics.height() + (count - 1) * metrics.leading()));
}

void WrappedText::draw(QPainter& painter, QPoint topLeft, int width) const {
    if (text_.isEmpty()) {
        return;
    }
    const QFontMetricsF& metrics = advances_->metrics();
    painter.setFont(font_);
    QPointF baseline(topLeft.x(), topLeft.y() + metrics.ascent());
    for (const Line& line : _lines(width)) {
        painter.drawText(baseline, text_.mid(line.start, line.length));
        baseline.ry() += metrics.lineSpacing();
    }
}

const std::vector<WrappedText::Line>& WrappedText::_lines(int width) const {
    if (width == width_) {
        return lines_;
    }
    width_ = width;
    lines_.clear();
    qsizetype from = 0;
    while (true) {
        qsizetype end = text_.indexOf(u'\n', from);
        const bool last = end < 0;
        if (last) {
            end = text_.size();
        }
        _breakParagraph(from, end, double(width));
        if (last) {
            break;
        }
        from = end + 1;
    }
    return lines_;
}

// Greedy, as labels break: each line takes as many words as fit; a space at
// a break is dropped, a hyphen stays at the end of its line.
void WrappedText::_breakParagraph(qsizetype from, qsizetype to, double width) const {
    const auto add = [this](qsizetype start, qsizetype end) {
        while (end > start && text_.at(end - 1) == u' ') {
            --end;
        }
        lines_.push_back({start, end - start});
    };
    qsizetype start = from;
    double used = 0;           // the width of [start, at)
    qsizetype breakEnd = -1;   // where the line ends when broken at the last chance
    qsizetype breakNext = -1;  // where the next line then starts
    double usedToNext = 0;     // the width of [start, breakNext)
    for (qsizetype at = from; at < to;) {
        const QChar c = text_.at(at);
        const auto [advance, units] = advances_->of(text_, at);
        if (c != u' ' && used + advance > width && at > start) {
            if (breakNext > start) {
                add(start, breakEnd);
                start = breakNext;
                used -= usedToNext;
            } else {
                // One word wider than the line: broken where it reaches the edge.
                add(start, at);
                start = at;
                used = 0;
            }
            breakNext = -1;
            continue;  // the same character, on the new line
        }
        used += advance;
        at += units;
        if (c == u' ' || c == u'-') {
            breakEnd = c == u' ' ? at - 1 : at;
            breakNext = at;
            usedToNext = used;
        }
    }
    add(start, to);
}
