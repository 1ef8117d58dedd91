#pragma once
// Vote buttons in rows, each row centred; when their place is too small the
// whole block is shrunk evenly, so a long scale keeps its shape on a narrow
// window. Free height can be shared out between flexible gaps.
// For the keyboard the block is one Tab stop: the arrow keys (and Home/End)
// move between its buttons; Space or Enter chooses the focused one.

#include <QWidget>

#include <vector>

class VotingIconWidget;

class ButtonBlock : public QWidget {
    Q_OBJECT
public:
    struct Row {
        std::vector<VotingIconWidget*> buttons;
        // The space above the row: fixed, or flexible (a share of the free height).
        int gapBefore = 0;
        bool flexibleBefore = false;
    };
    struct Params {
        int spacing = 6;  // between the buttons of a row
        // A flexible space below the last row too.
        bool flexibleAfter = false;
        // The most a flexible gap takes; -1: no limit.
        int maxFlexible = -1;
        // The block fills its place in both directions (a pop-up's body);
        // else its height follows from its width.
        bool fillHeight = false;
    };

    ButtonBlock(std::vector<Row> rows, Params params, QWidget* parent = nullptr);

    [[nodiscard]] QSize naturalSize() const;
    // How much the block is shrunk at its present size (1: natural size).
    [[nodiscard]] double scale() const;
    [[nodiscard]] double scaleFor(QSize size) const;
    [[nodiscard]] std::vector<VotingIconWidget*> buttons() const;

    // The button that Tab reaches in the block.
    [[nodiscard]] VotingIconWidget* currentButton() const { return current_; }
    void setCurrentButton(VotingIconWidget* button);
    // Makes the selected button the one Tab reaches, unless the focus is in
    // the block already.
    void followSelection();

    [[nodiscard]] bool hasHeightForWidth() const override { return !params_.fillHeight; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override { return naturalSize(); }
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The buttons that act when chosen, in reading order.
    [[nodiscard]] std::vector<VotingIconWidget*> _tappable() const;
    // The button an arrow, Home or End key leads to from `from`; null for other keys.
    [[nodiscard]] VotingIconWidget* _target(VotingIconWidget* from, int key) const;
    [[nodiscard]] int _rowWidth(const Row& row) const;
    [[nodiscard]] int _rowHeight(const Row& row) const;
    [[nodiscard]] int _flexibleCount() const;
    void _place();

    std::vector<Row> rows_;
    Params params_;
    VotingIconWidget* current_ = nullptr;
};
