/*
 * Shows the results of a voting: an information card, a summary, and one card per option with its
 * counts, an indicator and a column chart. The page gives the requested voting to its controller
 * and builds the whole column anew on each change signal, so an option card reads the controller
 * while it is constructed and is replaced rather than updated. The chart works out its layout once
 * in unscaled units; painting, button placement and height then all apply the same factor, which
 * shrinks it to the width it is given.
 */
#include "ui/voting/voting_result_page.h"

#include "controllers/page_requests.h"
#include "core/services/main_controller.h"
#include "ui/voting/menu_items.h"
#include "ui/voting/vote_controls/icons_colors.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"
#include "ui/voting/vote_value_names.h"
#include "ui/voting/voting_list_page.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/linked_text.h"
#include "ui/widgets/platform_actions.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

constexpr QRgb kOptionCardBackground = 0xFFEEEEEE;
constexpr double kOptionCardRadius = 4;

// Chart measures, in the chart's own units before it is scaled down.
constexpr double kColumnPad = 2;
constexpr double kBarWidth = 24;
// Taller bars are cut to this height, and the chart's natural height reserves it in full, so low
// bars do not make a chart shorter.
constexpr double kBarMax = 100 * VotingResultController::kBarScale;
constexpr double kCountGap = 2;
constexpr double kButtonGap = 2;
constexpr int kChartCountSize = 16;
constexpr int kIndicatorCountSize = 26;

// Used both to measure the counts and to paint them; with two different fonts the column widths
// would no longer fit the numbers.
QFont chartCountFont() {
    return Theme::font(kChartCountSize, true);
}

QPainterPath roundedBox(const QRectF& box) {
    QPainterPath path;
    path.addRoundedRect(box, kOptionCardRadius, kOptionCardRadius);
    return path;
}

// Plain text is set explicitly because a QLabel otherwise guesses the format and could read markup
// into a name or description.
QLabel* plainLabel(const QString& text, int size, bool bold, const QString& name = {}) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(size, bold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black87)));
    label->setObjectName(name);
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------

EmbeddedResult::EmbeddedResult(std::vector<ChartColumn> columns, bool yesNo, bool slowMachine,
                               QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)), yesNo_(yesNo) {
    setObjectName(QStringLiteral("embeddedResult"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Measures everything at full size first. The widths, heights and sums gathered in the loop
    // stay fixed for the chart's life; a resize changes the factor alone.
    const QFontMetricsF countMetrics(chartCountFont());
    countHeight_ = countMetrics.height();
    VotingIconOptions look;
    look.slowMachine = slowMachine;
    for (const ChartColumn& column : columns_) {
        VotingIconWidget* button = nullptr;
        if (yesNo_) {
            VotingIconOptions named = look;
            named.namedValue = column.label;
            button = VotingIconWidget::squareButtonWidget(VotingIconWidget::Variant::small,
                                                          column.value, {}, false, named);
        } else {
            button = VotingIconWidget::circleButtonWidget(
                VotingIconWidget::Variant::small, column.value, column.colourIndex, {}, look);
        }
        // The chart owns the buttons and places them by hand, without a layout; their geometry is
        // relative to it, so the parent is set before _placeButtons runs.
        button->setParent(this);
        buttons_.push_back(button);
        const QSize natural = button->naturalSize();
        const double count = countMetrics.horizontalAdvance(QString::number(column.count));
        // A column is as wide as its widest part plus the padding on both sides: a button of 30,
        // the bar of 24 and a count of 18 give 30 + 4 = 34.
        const double width = std::max({double(natural.width()), kBarWidth, count}) + 2 * kColumnPad;
        columnWidths_.push_back(width);
        naturalWidth_ += width;
        buttonHeight_ = std::max(buttonHeight_, double(natural.height()));
    }
    // From top to bottom: the count, a gap, the tallest possible bar, a gap, the tallest button.
    // _barBottom and paintEvent rely on this order.
    naturalHeight_ = countHeight_ + kCountGap + kBarMax + kButtonGap + buttonHeight_;
    // The height for full scale, which holds until the first resize tells the real width.
    setFixedHeight(int(std::ceil(naturalHeight_)));
    _placeButtons();
}

// Shrinks but does not enlarge: a natural width of 400 gives 0.75 in a widget 300 wide and 1 in
// one 500 wide. A chart without columns has width 0 and gets 1, which avoids the division.
double EmbeddedResult::_scaleFor(int width) const {
    if (naturalWidth_ <= 0) {
        return 1.0;
    }
    return std::min(1.0, double(width) / naturalWidth_);
}

double EmbeddedResult::scale() const {
    return _scaleFor(width());
}

// Centres the chart, in widget pixels: 500 wide with a natural width of 400 leaves 50 on the left.
// Once the chart has to shrink it fills the width and the offset is 0.
double EmbeddedResult::_offset() const {
    return (width() - naturalWidth_ * scale()) / 2;
}

// The common foot of the bars in unscaled units. It is taken from the tallest button, so the bars
// stand on one line even where buttons differ in height.
double EmbeddedResult::_barBottom() const {
    return naturalHeight_ - buttonHeight_ - kButtonGap;
}

// The sum of the widths before the column: with widths 34, 28 and 28, index 2 starts at 62 and
// index 0 at 0.
double EmbeddedResult::_columnLeft(std::size_t index) const {
    return std::accumulate(columnWidths_.begin(), columnWidths_.begin() + std::ptrdiff_t(index),
                           0.0);
}

// Height shrinks by the same factor as width, rounded up so that the foot is not cut off: a
// natural height of 150 at 0.75 is 112.5 and becomes 113.
int EmbeddedResult::heightForWidth(int width) const {
    return int(std::ceil(naturalHeight_ * _scaleFor(width)));
}

QSize EmbeddedResult::sizeHint() const {
    return {int(std::ceil(naturalWidth_)), int(std::ceil(naturalHeight_))};
}

QSize EmbeddedResult::minimumSizeHint() const {
    // Any width will do: the chart shrinks as a whole.
    return {0, 0};
}

void EmbeddedResult::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int fitting = heightForWidth(width());
    // Setting the height brings another resize event. The fitting height depends on the width
    // alone, so that second pass finds it already right and the chain ends.
    if (height() != fitting) {
        setFixedHeight(fitting);
    }
    _placeButtons();
}

// The buttons stand at the foot of their columns, shrunk with the chart
// (they draw themselves at whatever size they are given).
void EmbeddedResult::_placeButtons() {
    const double factor = scale();
    const double offset = _offset();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const QSizeF natural = buttons_[i]->naturalSize();
        // Centred in the column and, with the next line, standing on the chart's bottom edge, all
        // still unscaled. The factor and the offset come in with setGeometry, whose rectangle is
        // rounded outwards to whole pixels.
        const double left = _columnLeft(i) + (columnWidths_[i] - natural.width()) / 2;
        const double top = naturalHeight_ - natural.height();
        buttons_[i]->setGeometry(QRectF(offset + left * factor, top * factor,
                                        natural.width() * factor, natural.height() * factor)
                                     .toAlignedRect());
    }
}

// Where paintEvent draws the bar, in widget coordinates. It repeats the arithmetic done there, so
// both have to change together. An index past the end or a column without a bar gives an empty
// rectangle.
QRectF EmbeddedResult::barRect(std::size_t index) const {
    if (index >= columns_.size() || columns_[index].barHeight <= 0) {
        return {};
    }
    const double barHeight = std::min(columns_[index].barHeight, kBarMax);
    // A bar is centred in its column: in a width of 34 it starts (34 - 24) / 2 = 5 from the
    // column's left edge.
    const QRectF natural(_columnLeft(index) + (columnWidths_[index] - kBarWidth) / 2,
                         _barBottom() - barHeight, kBarWidth, barHeight);
    const double factor = scale();
    return {_offset() + natural.x() * factor, natural.y() * factor, natural.width() * factor,
            natural.height() * factor};
}

// In a yes-no chart the vote value itself picks the colour: 1 green, 0 red, anything else grey.
// Other charts take the scale colour the column brings along.
QColor EmbeddedResult::columnColor(const ChartColumn& column) const {
    if (!yesNo_) {
        return IconsColors::scaleColor(column.colourIndex);
    }
    if (column.value == 1) {
        return QColor::fromRgba(IconsColors::green);
    }
    if (column.value == 0) {
        return QColor::fromRgba(IconsColors::red);
    }
    return QColor::fromRgba(IconsColors::grey);
}

void EmbeddedResult::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double factor = scale();
    // Moved before it is scaled, because the offset is in widget pixels; the other way round it
    // would be shrunk as well. From here on all drawing is in unscaled units.
    painter.translate(_offset(), 0);
    painter.scale(factor, factor);
    painter.setFont(chartCountFont());
    const double barBottom = _barBottom();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const ChartColumn& column = columns_[i];
        const double left = _columnLeft(i);
        const double width = columnWidths_[i];
        // The cap keeps a high bar from pushing its count out at the top. A height of 0 draws no
        // bar, and the count then stands just above the common foot.
        const double barHeight = std::min(column.barHeight, kBarMax);
        if (barHeight > 0) {
            painter.fillRect(
                QRectF(left + (width - kBarWidth) / 2, barBottom - barHeight, kBarWidth, barHeight),
                columnColor(column));
        }
        painter.setPen(QColor::fromRgba(Theme::black87));
        // The number rides on its bar: with the foot at 150, a bar of 60 and a text height of 20,
        // the text box runs from 68 to 88 and the bar starts at 90.
        painter.drawText(
            QRectF(left, barBottom - barHeight - kCountGap - countHeight_, width, countHeight_),
            Qt::AlignHCenter | Qt::AlignBottom, QString::number(column.count));
    }
}

// ---------------------------------------------------------------------------

OptionResultItem::OptionResultItem(const VotingResultController& controller,
                                   const VotingOption& option, bool slowMachine, QWidget* parent)
    : QFrame(parent) {
    // The id in the object name tells the cards of one voting apart. What follows is added from
    // top to bottom, and a card without a published result ends after the organiser's texts.
    setObjectName(QStringLiteral("option:") + option.id);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);

    // 1. Name and what the organiser says about the option.
    layout->addWidget(plainLabel(option.name, Theme::bodySize + 2, true, QStringLiteral("name")));
    const QString shortDescription = option.clientData.shortDescription.trimmed();
    // Tested after trimming, so a description of nothing but blanks adds no empty line.
    if (!shortDescription.isEmpty()) {
        QLabel* label = plainLabel(shortDescription, Theme::bodySize, false,
                                   QStringLiteral("shortDescription"));
        // Replaces the darker colour plainLabel has set.
        label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black54)));
        layout->addWidget(label);
    }
    const QString linkUrl = option.clientData.linkUrl;
    if (!linkUrl.isEmpty()) {
        auto* link =
            new QLabel(LinkedText::html(QStringLiteral("Weitere Informationen: ") + linkUrl));
        link->setObjectName(QStringLiteral("moreInformation"));
        link->setTextFormat(Qt::RichText);
        link->setWordWrap(true);
        link->setFont(Theme::font(Theme::bodySize));
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // With this on, the label would open the address itself and not emit linkActivated; off,
        // the click reaches the handler below and goes through PlatformActions.
        link->setOpenExternalLinks(false);
        connect(link, &QLabel::linkActivated, link,
                [](const QString& url) { PlatformActions::openUrl(QUrl(url)); });
        layout->addWidget(link);
    }

    // Until the result is published there is nothing to count.
    if (!controller.resultPublished()) {
        return;
    }

    // 2. The result row.
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(controller.votingTileTitle(), Theme::bodySize, true,
                              QStringLiteral("resultTitle")),
                   1);
    // The controller is asked for its voting with a null test here, an empty type standing in
    // without one. The result is null when the option has no indicator, and the title then has the
    // row to itself.
    indicator_ = _votingResultWidget(controller.indicator(option), slowMachine,
                                     controller.voting ? controller.voting->type : QString());
    if (indicator_ != nullptr) {
        row->addWidget(indicator_, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    layout->addLayout(row);

    // 3. The counts.
    layout->addWidget(
        plainLabel(QStringLiteral("Stimmen: ") + QString::number(controller.votes(option)),
                   Theme::bodySize, false, QStringLiteral("votesLine")));
    layout->addWidget(plainLabel(
        QStringLiteral("Enthaltungen: ") + QString::number(controller.abstentions(option)),
        Theme::bodySize, false, QStringLiteral("abstentionsLine")));

    // 4. The chart.
    std::vector<ChartColumn> columns = controller.chart(option);
    // An empty chart means a voting type without one. The block takes columns as proof that a
    // voting is set and uses controller.voting without a further test.
    if (!columns.empty()) {
        const bool yesNo = controller.voting->type == QStringLiteral("yes-no-rating");
        // The columns are moved into the chart, so the loop below reads them back from there and
        // not from the local vector. The chart makes one button per column in the same order,
        // which lets one index serve both.
        chart_ = new EmbeddedResult(std::move(columns), yesNo, slowMachine);
        // Each column's button stands for its bar.
        for (std::size_t i = 0; i < chart_->buttons().size(); ++i) {
            const ChartColumn& column = chart_->columns()[i];
            chart_->buttons()[i]->setAccessibleName(
                VoteValueNames::count(controller.voting->type, column.value, column.count));
        }
        layout->addSpacing(4);
        layout->addWidget(chart_);
    }
}

// Builds the widget at the end of the result row. It has no parent yet; the layout the caller puts
// it into gives it one.
QWidget* OptionResultItem::_votingResultWidget(const ResultIndicator& indicator, bool slowMachine,
                                               const QString& type) {
    VotingIconOptions look;
    look.slowMachine = slowMachine;
    QWidget* shown = nullptr;
    switch (indicator.kind) {
        case ResultIndicator::Kind::resistance:
            look.namedValue = indicator.label;
            // The circle shows the label, such as "1,5", while the value is a whole number. The
            // spoken name therefore uses the label too, except for an abstention, which has a name
            // of its own.
            shown = VotingIconWidget::circleButtonWidget(VotingIconWidget::Variant::middleResult,
                                                         indicator.value, indicator.colourIndex, {},
                                                         look);
            // The mean, not a step of the scale.
            shown->setAccessibleName(indicator.value == VotingResult::kAbstention
                                         ? VoteValueNames::name(type, indicator.value)
                                         : VoteValueNames::resistance(type, indicator.label));
            break;
        case ResultIndicator::Kind::approval:
            // The square gets no label of its own, unlike the circle above; the type goes along
            // with the value instead.
            look.votingType = type;
            shown = VotingIconWidget::squareButtonWidget(VotingIconWidget::Variant::middleResult,
                                                         indicator.value, {}, true, look);
            break;
        case ResultIndicator::Kind::count: {
            QLabel* count = plainLabel(QString::number(indicator.value), kIndicatorCountSize, true);
            count->setWordWrap(false);
            count->setStyleSheet(
                QStringLiteral("color: %1;")
                    .arg(Theme::css(indicator.highest ? IconsColors::green : Theme::black87)));
            // Keeps the mark readable from the widget itself, without going by its colour.
            count->setProperty("highest", indicator.highest);
            shown = count;
            break;
        }
        // Leaves before the object name is set below, where shown would still be null.
        case ResultIndicator::Kind::none:
            return nullptr;
    }
    shown->setObjectName(QStringLiteral("resultIndicator"));
    return shown;
}

void OptionResultItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel on each side keeps the smoothed edge inside the widget: a card of 200 by 100
    // is filled from 0.5 to 199.5 and from 0.5 to 99.5.
    painter.fillPath(roundedBox(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)),
                     QColor::fromRgba(kOptionCardBackground));
}

// ---------------------------------------------------------------------------

VotingResultPage::VotingResultPage(const VotingResultPageRequest& request, QWidget* parent)
    : Page(parent) {
    controller_->initController(request.voting);

    // The page owns its controller: what its widgets call finds it alive.
    menu_ = ::menuButton([owner = controller_.get()] { owner->updateMe(); });
    body_ = new ScrollBody;
    setUpFrame({.title = request.voting ? request.voting->title : QString(), .actions = {menu_}},
               body_);

    // Connected after initController, so nothing signalled in there draws the screen; the call
    // below does it for the first time. Both need body_, which is why it is built before.
    connect(controller_.get(), &VotingResultController::changed, this, &VotingResultPage::_redraw);
    _redraw();
}

// Gives either a notice or the two ballot counts. Both cards carry the same object name, so the
// summary is found under it in either state. The caller's layout takes over the card.
QWidget* VotingResultPage::_resultSummary() const {
    if (!controller_->resultPublished()) {
        QLabel* notice = plainLabel(
            QStringLiteral("Für diese Abstimmung ist noch kein Ergebnis veröffentlicht."),
            Theme::bodySize, false, QStringLiteral("noResultNotice"));
        auto* card = new CardWidget({.child = notice});
        card->setObjectName(QStringLiteral("resultSummary"));
        return card;
    }
    auto* lines = new QWidget;
    auto* layout = new QVBoxLayout(lines);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(plainLabel(
        QStringLiteral("Abgegebene Stimmzettel: ") + QString::number(controller_->participants()),
        Theme::bodySize, false, QStringLiteral("participantsLine")));
    layout->addWidget(plainLabel(
        QStringLiteral("Ungültige Stimmzettel: ") + QString::number(controller_->invalid()),
        Theme::bodySize, false, QStringLiteral("invalidLine")));
    auto* card = new CardWidget(
        {.title = QStringLiteral("Zusammenfassung der Auswertung"), .gap = true, .child = lines});
    card->setObjectName(QStringLiteral("resultSummary"));
    return card;
}

void VotingResultPage::_redraw() {
    // Without a voting the body stays as it is, empty after the constructor.
    if (!controller_->voting) {
        return;
    }
    const Voting& voting = *controller_->voting;
    const MainController* main = MainController::to();
    // A missing main controller counts as a machine that is not slow.
    const bool slowMachine = main != nullptr && main->slowMachine;

    // The new column is completed before the body is touched. Everything in it is made afresh, so
    // no part has to track what changed.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(infoWidget(voting.clientData.description, voting.clientData.shortDescription,
                                 voting.title));
    layout->addWidget(_resultSummary());
    // The old pointers are dropped before the new cards come in, so items_ ends up with the cards
    // of this build alone, in the order of the voting's options.
    items_.clear();
    for (const auto& option : voting.options) {
        items_.push_back(new OptionResultItem(*controller_, *option, slowMachine));
        layout->addWidget(items_.back());
    }
    // The former column goes out just before the new one is put in; without this each change would
    // add another below it.
    body_->clear();
    body_->addWidget(new CardWidget({.child = column}));
}
