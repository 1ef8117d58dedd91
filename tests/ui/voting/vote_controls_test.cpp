// The rules of the vote buttons: the colour scale, where each type's votes
// lie on it, the four button sizes with their elevation on slow machines,
// the fading of unchosen buttons, the labels and the square's symbols; and
// that a drawn button really shows its fill, faded or not.

#include "core/objects/voting_result.h"
#include "ui/voting/vote_controls/embedded_voting.h"
#include "ui/voting/vote_controls/icons_colors.h"
#include "ui/voting/vote_controls/vote_popup_page.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Variant = VotingIconWidget::Variant;
using Symbol = VotingIconWidget::Symbol;
// An abstention is a stored number like any other vote, so an optional holding it is not empty and
// never compares equal to kNoVote.
constexpr qint64 kAbstention = VotingResult::kAbstention;
// Default-constructed and therefore empty: no vote given at all.
const std::optional<qint64> kNoVote;

// The two tables join at the index: consensuColor turns a type and a vote into an index, and
// scaleColor turns an index into a colour. For "consensus-3", vote 1 lies at index 5, which the
// first table shows as 0xFFFFFF00, yellow.
TEST(VoteControls, ColourScaleAndWhereEachTypeLiesOnIt) {
    // The scale itself, with what lies off it.
    const struct {
        std::optional<qint64> index;
        // QRgb holds alpha, red, green and blue in that order, so the leading FF means opaque. Up
        // to index 5 red grows by 0x33 a step, then green shrinks by 0x33: index 3 has red 0x99,
        // and index 7 has green 0xFF - 2 * 0x33 = 0x99.
        QRgb colour;
    } scale[] = {{0, 0xFF00FF00},           {1, 0xFF33FF00},  {2, 0xFF66FF00},
                 {3, 0xFF99FF00},           {4, 0xFFCCFF00},  {5, 0xFFFFFF00},
                 {6, 0xFFFFCC00},           {7, 0xFFFF9900},  {8, 0xFFFF6600},
                 {9, 0xFFFF3300},           {10, 0xFFFF0000}, {kNoVote, 0xFFFFFFFF},
                 {kAbstention, 0xFF9E9E9E}, {11, 0xFF9E9E9E}, {-1, 0xFF9E9E9E}};
    for (const auto& each : scale) {
        // 999 stands for the empty index in the failure message, since an empty optional has no
        // number to print.
        SCOPED_TRACE(each.index ? *each.index : 999);
        EXPECT_EQ(IconsColors::scaleColor(each.index).rgba(), each.colour);
    }

    const struct {
        const char* type;
        std::optional<qint64> vote;
        // An empty index is a result of its own: the scale draws it white, while kAbstention is
        // drawn grey. A vote past the end of its type, such as 3 for "consensus-3", lands on
        // kAbstention too.
        std::optional<qint64> index;
    } mapped[] = {
        {"consensus-3", 0, 0},
        {"consensus-3", 1, 5},
        {"consensus-3", 2, 10},
        {"consensus-3", 3, kAbstention},
        {"consensus-3", kAbstention, kAbstention},
        {"consensus-3", kNoVote, kAbstention},  // unrated shows grey
        {"consensus-5", 0, 0},
        {"consensus-5", 1, 2},
        {"consensus-5", 2, 4},
        {"consensus-5", 3, 7},
        {"consensus-5", 4, 10},
        {"consensus-5", 5, kAbstention},
        {"consensus-5", kNoVote, kAbstention},
        {"consensus-10", 0, 0},
        {"consensus-10", 7, 7},
        {"consensus-10", 10, 10},
        {"consensus-10", kAbstention, kAbstention},
        {"consensus-10", kNoVote, kNoVote},  // unrated shows white
        {"yes-no-rating", 1, 1},
    };
    for (const auto& each : mapped) {
        SCOPED_TRACE(std::string(each.type) + " " +
                     (each.vote ? std::to_string(*each.vote) : std::string("none")));
        // Comparing whole optionals keeps empty and kAbstention apart, which is the difference
        // between an unrated "consensus-10" and an unrated shorter scale.
        EXPECT_EQ(consensuColor(QString::fromLatin1(each.type), each.vote), each.index);
    }
}

TEST(VoteControls, SizesFadingLabelsAndSymbols) {
    const struct {
        Variant variant;
        int box;
        double text;
        int elevation;
    } sizes[] = {{Variant::large, 60, 24, 6},
                 {Variant::middle, 50, 18, 6},
                 {Variant::small, 30, 16, 4},
                 {Variant::middleResult, 60, 14.4, 4}};
    for (const auto& each : sizes) {
        SCOPED_TRACE(each.box);
        const auto size = VotingIconWidget::variantSize(each.variant);
        EXPECT_EQ(size.boxSize, each.box);
        // 14.4 has no exact binary form, so this comparison allows for the last few bits.
        EXPECT_DOUBLE_EQ(size.textSize, each.text);
        EXPECT_EQ(VotingIconWidget::elevation(each.variant, false), each.elevation);
        // Slow machines draw the toolkit's plain raised button.
        EXPECT_EQ(VotingIconWidget::elevation(each.variant, true),
                  VotingIconWidget::kDefaultElevation);
    }

    const struct {
        // Three states: empty while nothing is chosen, true for the chosen button, false for the
        // others. Of the cases below only false on a normal machine fades; with no choice made,
        // the button stays at full strength.
        std::optional<bool> selected;
        bool slowMachine;
        bool faded;
    } fading[] = {{std::nullopt, false, false},
                  {true, false, false},
                  {false, false, true},
                  {false, true, false},
                  {true, true, false}};
    for (const auto& each : fading) {
        EXPECT_EQ(VotingIconWidget::isHalfTransparent(each.selected, each.slowMachine), each.faded);
    }

    const struct {
        std::optional<qint64> value;
        // A name replaces the number on the label, as "NEIN" does for 0. When it is empty the
        // label comes from the value, with "/" for the abstention and "?" for no vote.
        const char* named;
        const char* label;
        Symbol symbol;
        QRgb fill;
        QRgb labelColour;
    } squares[] = {{1, "", "1", Symbol::thumbUp, 0xFF4CAF50, 0xFFFFFFFF},
                   {0, "NEIN", "NEIN", Symbol::thumbDown, 0xFFF44336, 0xFFFFFFFF},
                   {kAbstention, "", "/", Symbol::slash, 0xFF9E9E9E, 0xFFFFFFFF},
                   {kNoVote, "", "?", Symbol::question, 0xFFFFFFFF, 0xFF000000},
                   {5, "", "5", Symbol::question, 0xFFFFFFFF, 0xFF000000}};
    for (const auto& each : squares) {
        SCOPED_TRACE(each.label);
        EXPECT_EQ(VotingIconWidget::_valueString(each.value, QString::fromLatin1(each.named)),
                  QString::fromLatin1(each.label));
        // Symbol and colours depend on the value alone, as no name is passed in. The 5 shows the
        // fallback: its label still reads "5", but it is drawn like a missing vote, with the
        // question mark on white.
        const auto look = VotingIconWidget::_squareButtonValues(each.value);
        EXPECT_EQ(look.symbol, each.symbol);
        EXPECT_EQ(look.fill, each.fill);
        EXPECT_EQ(look.labelColor, each.labelColour);
    }

    // Round buttons are at least 30 across, square ones at least 50.
    std::unique_ptr<VotingIconWidget> round(
        VotingIconWidget::circleButtonWidget(Variant::small, 3, 3, {}));
    // Both buttons ask for Variant::small, whose box is 30, so the 50 expected of the square one
    // comes from its shape and not from the variant. Neither has a parent, hence the unique_ptr
    // that deletes it.
    std::unique_ptr<VotingIconWidget> square(
        VotingIconWidget::squareButtonWidget(Variant::small, 1, {}, true));
    EXPECT_GE(round->naturalSize().width(), 30);
    EXPECT_GE(square->naturalSize().width(), 50);
    EXPECT_GE(square->naturalSize().height(), 50);
}

TEST(VoteControls, RowsAndPopUpsOfEachType) {
    // Reduces each plan to its value and colour index, so that a whole row can be compared in one
    // line without its names.
    const auto values = [](const std::vector<VoteButtonPlan>& row) {
        std::vector<std::pair<qint64, std::optional<qint64>>> found;
        for (const VoteButtonPlan& each : row) {
            found.emplace_back(each.value, each.colourIndex);
        }
        return found;
    };
    using Pairs = std::vector<std::pair<qint64, std::optional<qint64>>>;
    // The flag makes no difference to the full set of buttons expected of the short scales here,
    // but it decides for "consensus-10": twelve buttons with true, none with false.
    EXPECT_EQ(values(EmbeddedVoting::rowFor(QStringLiteral("consensus-3"), true)),
              (Pairs{{0, 0}, {1, 5}, {2, 10}, {kAbstention, kAbstention}}));
    EXPECT_EQ(values(EmbeddedVoting::rowFor(QStringLiteral("consensus-5"), false)),
              (Pairs{{0, 0}, {1, 2}, {2, 4}, {3, 7}, {4, 10}, {kAbstention, kAbstention}}));
    // Twelve is also the sum of the keypad's rows further down, 1 + 1 + 3 + 3 + 3 + 1.
    EXPECT_EQ(EmbeddedVoting::rowFor(QStringLiteral("consensus-10"), true).size(), 12u);
    EXPECT_TRUE(EmbeddedVoting::rowFor(QStringLiteral("consensus-10"), false).empty());
    EXPECT_TRUE(EmbeddedVoting::rowFor(QStringLiteral("single-choice"), true).empty());
    const auto yesNo = EmbeddedVoting::rowFor(QStringLiteral("yes-no-rating"), true);
    // Must be fatal, because the lines below index the three entries.
    ASSERT_EQ(yesNo.size(), 3u);
    // Whole plans are compared here, so name, missing colour index and flag count as well as the
    // value. The order is fixed too: 1 comes before 0, unlike on the consensus scales.
    EXPECT_EQ(yesNo[0], (VoteButtonPlan{1, std::nullopt, QStringLiteral("Ja"), true}));
    EXPECT_EQ(yesNo[1], (VoteButtonPlan{0, std::nullopt, QStringLiteral("NEIN"), true}));
    EXPECT_EQ(yesNo[2],
              (VoteButtonPlan{kAbstention, std::nullopt, QStringLiteral("ENTHALTUNG"), true}));

    // The five-step pop-up spreads its values over the whole scale.
    using Arrangement = VotePopupPage::Arrangement;
    const auto five = VotePopupPage::rowsFor(Arrangement::fiveSteps);
    ASSERT_EQ(five.size(), 2u);
    EXPECT_EQ(five[0].front().namedValue, QStringLiteral("ENTHALTUNG"));
    // These indices differ from the embedded "consensus-5" row above (0, 2, 4, 7, 10). They equal
    // value * 2.5 with halves rounded up: 1 gives 2.5 and so 3, 3 gives 7.5 and so 8.
    EXPECT_EQ(values(five[1]), (Pairs{{0, 0}, {1, 3}, {2, 5}, {3, 8}, {4, 10}}));
    const auto keypad = VotePopupPage::rowsFor(Arrangement::keypad);
    std::vector<std::size_t> rowLengths;
    for (const auto& row : keypad) {
        rowLengths.push_back(row.size());
    }
    // The lengths fix the positions used next: row 2 is the first row of three and starts with 1,
    // and the last row holds the 10 alone.
    EXPECT_EQ(rowLengths, (std::vector<std::size_t>{1, 1, 3, 3, 3, 1}));
    EXPECT_EQ(keypad[2].front().value, 1);
    EXPECT_EQ(keypad[5].front().value, 10);

    const QSize upright(400, 800);
    const QSize sideways(800, 400);
    // With false the keypad is expected even on a wide window. With true the shape of the window
    // decides: 400 by 800 keeps the keypad, 800 by 400 gives one row. "consensus-3" has no pop-up
    // arrangement.
    EXPECT_EQ(VotePopupPage::arrangementFor(QStringLiteral("consensus-10"), false, sideways),
              Arrangement::keypad);
    EXPECT_EQ(VotePopupPage::arrangementFor(QStringLiteral("consensus-10"), true, upright),
              Arrangement::keypad);
    EXPECT_EQ(VotePopupPage::arrangementFor(QStringLiteral("consensus-10"), true, sideways),
              Arrangement::oneRow);
    EXPECT_EQ(VotePopupPage::arrangementFor(QStringLiteral("consensus-3"), false, upright),
              Arrangement::none);
}

// What a button really draws at its centre: the scale colour, at half
// strength over the background when faded.
TEST(VoteControls, DrawnFillFollowsFading) {
    // Takes over the button, draws it without showing it and returns one pixel of the result. The
    // button is gone when the lambda returns, so each call needs a new one.
    const auto centre = [](VotingIconWidget* button) {
        std::unique_ptr<VotingIconWidget> owned(button);
        // A button that was never shown has had no layout, so it gets its natural size here before
        // the image is made to match.
        owned->resize(owned->naturalSize());
        QImage image(owned->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // DrawChildren without DrawWindowBackground leaves the widget's own background out, so the
        // white of the image is what a half transparent fill mixes with.
        owned->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Beside the label, inside the fill.
        return image.pixelColor(image.width() / 2, image.height() / 2 - 10);
    };
    // Index 10 is pure red with no green in it. All the green found in the faded sample therefore
    // comes from the white behind: half of 0xFF, about 0x80.
    const QColor opaque = centre(
        VotingIconWidget::circleButtonWidget(Variant::small, 10, 10, {}, {.selected = true}));
    EXPECT_EQ(opaque.rgb(), QColor(0xFF, 0x00, 0x00).rgb());
    const QColor faded = centre(
        VotingIconWidget::circleButtonWidget(Variant::small, 10, 10, {}, {.selected = false}));
    EXPECT_NEAR(faded.green(), 0x80, 8);  // red at half strength over white
    EXPECT_EQ(faded.red(), 0xFF);
    // The same unchosen button as before, but on a slow machine, where isHalfTransparent is false:
    // the fill has to come out as opaque as the chosen one.
    const QColor slow = centre(VotingIconWidget::circleButtonWidget(
        Variant::small, 10, 10, {}, {.selected = false, .slowMachine = true}));
    EXPECT_EQ(slow.rgb(), QColor(0xFF, 0x00, 0x00).rgb());
}

}  // namespace
