#pragma once
// One voting of the voting list: the ballot symbol, the title over the short
// description and the line of an accepted ballot, the voted mark or the
// result symbol, a divider under it, highlighted when it was the last one
// opened. The row draws its texts itself and lays them out once per width,
// so that a list of a thousand rows costs little more than the rows in
// sight; its symbols are small named images with shared pixmaps. A changed
// look is taken over in place.

#include "core/objects/status_icon.h"
#include "ui/widgets/tappable_widget.h"
#include "ui/widgets/wrapped_text.h"

#include <QString>

#include <array>
#include <functional>

class QLabel;

class VotingRow : public TappableWidget {
    Q_OBJECT
public:
    enum class Leading { none, ballot, ballotWithVote };
    enum class Trailing { none, voted, result };

    struct Look {
        QString title;
        bool bold = false;
        QString subtitle;
        // When the last ballot was accepted; empty without one.
        QString accepted;
        Leading leading = Leading::none;
        Trailing trailing = Trailing::none;
        StatusIcon result{};
        bool highlighted = false;

        [[nodiscard]] bool operator==(const Look& other) const;
    };

    VotingRow(const QString& votingId, Look look, std::function<void()> onTap,
              QWidget* parent = nullptr);

    [[nodiscard]] const Look& look() const { return look_; }
    // Repaints; lays the row out again only when a text or symbol changed.
    void setLook(Look look);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The title, the short description and the accepted line.
    static constexpr std::size_t kTexts = 3;

    void _updateSymbols();
    void _placeSymbols();
    [[nodiscard]] int _textWidth(int width) const;
    // The heights of the three texts at `width`, from the cache when it was
    // asked before.
    [[nodiscard]] const std::array<int, kTexts>& _textHeights(int width) const;
    [[nodiscard]] int _textsHeight(int width) const;

    Look look_;
    std::array<WrappedText, kTexts> texts_;
    QLabel* leading_ = nullptr;
    QLabel* trailing_ = nullptr;
    mutable int cachedWidth_ = -1;
    mutable std::array<int, kTexts> cachedHeights_{};
};
