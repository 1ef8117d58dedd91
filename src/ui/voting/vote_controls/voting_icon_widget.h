#pragma once
// One vote button: round (a value on the consensus scale's colour) or square
// (the yes/no symbols), in the four sizes of the ballot, the pop-up and the
// results. Drawn by itself so that a row of them can be shrunk as a whole.

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

// What a vote button shows besides its value.
struct VotingIconOptions {
    QString namedValue{};
    // Given in rows where one button is the chosen one: such a button is
    // checked while it is the chosen one.
    std::optional<bool> selected{};
    bool slowMachine = false;
    // The voting's type: the button is named after its vote on it ("Ja",
    // "Widerstand 3 von 10") for screen readers.
    QString votingType{};
    // The option the button is for, added to its name ("Ja, Satzungsänderung")
    // so that the buttons of different options do not share a name.
    QString context{};
};

class VotingIconWidget : public QAbstractButton {
    Q_OBJECT
public:
    enum class Variant {
        large,         // the pop-up
        middle,        // the indicator at the end of a ballot row
        small,         // inline rows, result charts
        middleResult,  // the indicator at the end of a result row
    };
    enum class Shape { circle, square };
    enum class Symbol { thumbUp, thumbDown, slash, question };

    struct VariantSize {
        int boxSize;
        double textSize;
        int elevation;
    };
    // The toolkit's elevation of a raised button, used on slow machines.
    static constexpr int kDefaultElevation = 2;
    // The least size of a round button and of a square one.
    static constexpr int kMinCircle = 30;
    static constexpr int kMinSquare = 50;

    [[nodiscard]] static VariantSize variantSize(Variant variant);
    [[nodiscard]] static int elevation(Variant variant, bool slowMachine);
    // The label: the named value, else "?" without a value, "/" for an
    // abstention and the value's digits otherwise.
    [[nodiscard]] static QString _valueString(std::optional<qint64> value,
                                              const QString& namedValue = {});
    // Only a button told that it is not the selected one is faded, and not
    // on slow machines.
    [[nodiscard]] static bool isHalfTransparent(std::optional<bool> selected, bool slowMachine);

    struct SquareLook {
        Symbol symbol;
        QRgb fill;
        QRgb labelColor;
    };
    [[nodiscard]] static SquareLook _squareButtonValues(std::optional<qint64> value);

    using Options = VotingIconOptions;

    [[nodiscard]] static VotingIconWidget* circleButtonWidget(Variant variant,
                                                              std::optional<qint64> value,
                                                              std::optional<qint64> colourIndex,
                                                              std::function<void()> onTap,
                                                              Options options = {});
    [[nodiscard]] static VotingIconWidget* squareButtonWidget(Variant variant,
                                                              std::optional<qint64> value,
                                                              std::function<void()> onTap,
                                                              bool imageOnly = false,
                                                              Options options = {});

    // A redraw with another vote (indicators) or another choice (rows).
    void setValue(std::optional<qint64> value, std::optional<qint64> colourIndex = std::nullopt);
    void setSelected(std::optional<bool> selected);
    // A square as wide as its place asks (the pop-up's abstention).
    void setNaturalWidth(int width);

    [[nodiscard]] Variant variant() const { return variant_; }
    [[nodiscard]] Shape shape() const { return shape_; }
    [[nodiscard]] std::optional<qint64> value() const { return value_; }
    [[nodiscard]] std::optional<qint64> colourIndex() const { return colourIndex_; }
    [[nodiscard]] std::optional<bool> selected() const { return selected_; }
    [[nodiscard]] bool imageOnly() const { return imageOnly_; }
    [[nodiscard]] bool hasTapAction() const { return bool(onTap_); }
    // Acts as a click does (an assistive tool's press).
    void tap() { click(); }
    [[nodiscard]] QString valueString() const { return _valueString(value_, namedValue_); }
    // The fill (before any fading).
    [[nodiscard]] QColor _boxColor() const;
    [[nodiscard]] bool halfTransparent() const {
        return isHalfTransparent(selected_, slowMachine_);
    }
    [[nodiscard]] Symbol _boxIcon() const { return _squareButtonValues(value_).symbol; }

    // The size at scale 1, shadow included; the widget draws itself scaled
    // to whatever size it is given.
    [[nodiscard]] QSize naturalSize() const;
    [[nodiscard]] QSize sizeHint() const override { return naturalSize(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return naturalSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Enter acts like Space: the button is chosen.
    void keyPressEvent(QKeyEvent* event) override;
    // A click does not check the button by itself: the ballot decides, and
    // the redraw it causes checks the chosen one.
    void nextCheckState() override {}

private:
    // The colour of label and symbol.
    [[nodiscard]] QColor _iconTextColor() const;
    VotingIconWidget(Variant variant, Shape shape, std::function<void()> onTap, Options options);

    [[nodiscard]] QSize _squareContentSize() const;
    void _paintSymbol(QPainter& painter, const QRectF& box) const;

    Variant variant_;
    Shape shape_;
    std::function<void()> onTap_;
    QString namedValue_;
    std::optional<bool> selected_;
    bool slowMachine_ = false;
    QString votingType_;
    QString context_;
    bool imageOnly_ = false;
    std::optional<qint64> value_;
    std::optional<qint64> colourIndex_;
    int naturalWidth_ = 0;
};
