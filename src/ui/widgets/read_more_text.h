#pragma once
// A description cut to three lines, ending in "… " and a "Show more" link
// that expands it in place; expanded, a " Show less" link collapses it
// again. A text that fits in three lines is shown whole, without link.

#include <QTextDocument>
#include <QWidget>

class ReadMoreText : public QWidget {
    Q_OBJECT
public:
    enum class TrimMode { Line, Length };

    static constexpr int trimLines = 3;
    static constexpr int trimLength = 240;

    explicit ReadMoreText(const QString& text, TrimMode trimMode = TrimMode::Line,
                          QWidget* parent = nullptr);

    void toggle();
    [[nodiscard]] bool isCollapsed() const { return collapsed_; }
    [[nodiscard]] bool hasLink() const { return !shown_.link.isEmpty(); }
    // What the widget shows now, link included, as plain text.
    [[nodiscard]] QString displayedText() const;
    // Where the link's first line lies, empty without a link.
    [[nodiscard]] QRect linkRect() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Shown {
        QString text;
        QString delimiter;
        QString link;
    };

    [[nodiscard]] Shown compose(int width) const;
    [[nodiscard]] Shown composeByLines(int width) const;
    [[nodiscard]] Shown composeByLength() const;
    void fill(QTextDocument& document, const Shown& shown, int width) const;
    [[nodiscard]] bool fitsInTrimLines(const Shown& shown, int width) const;
    void relayout();
    [[nodiscard]] bool onLink(const QPointF& position) const;

    QString text_;
    TrimMode trimMode_;
    bool collapsed_ = true;
    bool pressedOnLink_ = false;
    QTextDocument document_;
    Shown shown_;
    mutable std::pair<int, int> heightCache_{-1, 0};
};
