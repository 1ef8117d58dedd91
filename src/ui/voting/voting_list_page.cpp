#include "ui/voting/voting_list_page.h"

#include "controllers/page_requests.h"
#include "controllers/voting/voting_list_controller.h"
#include "ui/voting/voting_symbols.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/focus_keeper.h"
#include "ui/widgets/heading.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/markdown_view.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/tab_order.h"
#include "ui/widgets/tappable_widget.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

constexpr QRgb kHighlight = 0xFFF2F2F2;
constexpr QRgb kDivider = 0x1F000000;
constexpr double kHeadlineScale = 1.2;
constexpr int kIconSize = 24;
constexpr int kPastGap = 30;
constexpr int kRowTitleSize = 16;
constexpr int kRowPadding = 16;

// A symbol, named for screen readers by what it says.
QLabel* iconLabel(const QIcon& icon, const QString& name, const QString& spoken) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setAccessibleName(spoken);
    label->setPixmap(icon.pixmap(kIconSize, kIconSize));
    label->setFixedSize(kIconSize, kIconSize);
    return label;
}

QLabel* styled(QLabel* label, int size, bool bold, QRgb color) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(size, bold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
    return label;
}

QLabel* textLabel(const QString& text, int size, bool bold, QRgb color) {
    return styled(new QLabel(text), size, bold, color);
}

QLabel* headline(const QString& text, bool bold, const QString& name) {
    QLabel* label = styled(new HeadingLabel(text), qRound(Theme::bodySize * kHeadlineScale), bold,
                           Theme::black87);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setObjectName(name);
    return label;
}

// One row of the list in the manner of a list tile: leading symbol, title
// over subtitle, trailing symbol, a divider under it, and a tap action.
class VotingRow : public TappableWidget {
public:
    VotingRow(bool highlighted, std::function<void()> onTap)
        : TappableWidget(std::move(onTap)), highlighted_(highlighted) {
        setProperty("highlighted", highlighted);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (highlighted_ || isPressed()) {
            painter.fillRect(rect(), QColor::fromRgba(isPressed() ? 0xFFE6E6E6 : kHighlight));
        }
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kDivider));
    }

private:
    bool highlighted_;
};

}  // namespace

MarkdownViewPage::MarkdownViewPage(const MarkdownViewPageRequest& request, QWidget* parent)
    : Page(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new MarkdownView(request.title, request.markdownText);
    layout->addWidget(view);
    setAppBar(view->appBar());
}

QWidget* infoWidget(const QString& description, const QString& shortDescription,
                    const QString& title) {
    QLabel* titleLabel =
        textLabel(title, qRound(Theme::bodySize * kHeadlineScale), false, Theme::black87);
    titleLabel->setObjectName(QStringLiteral("infoTitle"));

    const QString shortText = shortDescription.trimmed();
    const QString details = description.trimmed();
    QWidget* subtitle = nullptr;
    if (!shortText.isEmpty() || !details.isEmpty()) {
        subtitle = new QWidget;
        auto* column = new QVBoxLayout(subtitle);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        if (!shortText.isEmpty()) {
            QLabel* shortLabel = textLabel(shortText, Theme::bodySize, false, Theme::black54);
            shortLabel->setObjectName(QStringLiteral("infoShortDescription"));
            column->addWidget(shortLabel);
        }
        if (!details.isEmpty()) {
            auto* button = new QPushButton(QStringLiteral("Details"));
            button->setObjectName(QStringLiteral("detailsButton"));
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setFont(Theme::font(Theme::bodySize, true));
            button->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; }"
                               "QPushButton:hover { background: rgba(0,0,0,15); }")
                    .arg(Theme::css(Theme::blueAccent)));
            QObject::connect(button, &QPushButton::clicked, button, [title, description] {
                if (Interaction* port = Interaction::current()) {
                    port->push(std::make_shared<MarkdownViewPageRequest>(title, description));
                }
            });
            column->addWidget(button, 0, Qt::AlignRight);
        }
    }
    QWidget* row = CardWidget::listTileTitle(nullptr, titleLabel, subtitle, nullptr);
    // The inner room of a list row, which the card's head row does not have.
    row->layout()->setContentsMargins(kRowPadding, kRowPadding / 2, kRowPadding / 2,
                                      kRowPadding / 2);
    auto* card = new CardWidget({.titleRow = row});
    card->setObjectName(QStringLiteral("infoWidget"));
    return card;
}

VotingListPage::VotingListPage(const VotingListPageRequest& request, QWidget* parent)
    : Page(parent) {
    controller_->initController(request.server, request.account, request.event);

    refresh_ = MyAppBar::actionButton(Icons::refresh(QColor::fromRgba(Theme::black54)),
                                      QStringLiteral("Aktualisieren"));
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    VotingListController* controller = controller_.get();
    connect(refresh_, &QToolButton::clicked, controller,
            [controller] { controller->refreshList(); });
    body_ = new ScrollBody;
    body_->setProperty("scrollBodyKey", controller_->scrollBodyKey);
    loader_ = Widgets::loaderBox(body_, false);
    setUpFrame({.title = request.event ? request.event->name : QString(), .actions = {refresh_}},
               loader_);
    snackBar_ = new ErrorMessageSnackBar(this);

    connect(controller_.get(), &VotingListController::changed, this,
            &VotingListPage::_scheduleRedraw);
    _redraw();
    // The votings are asked for once the screen stands.
    QTimer::singleShot(0, controller, [controller] { controller->onPostFrameCallback(); });
}

QCoro::Task<bool> VotingListPage::onWillPop() {
    if (controller_) {
        controller_->onWillPop();
    }
    co_return true;
}

// Redraws after the controller's change has run its course: a row that was
// tapped must not be deleted while it handles the tap.
void VotingListPage::_scheduleRedraw() {
    if (redrawPending_) {
        return;
    }
    redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        redrawPending_ = false;
        _redraw();
    });
}

void VotingListPage::_redraw() {
    if (!controller_) {
        return;
    }
    VotingListController& c = *controller_;
    loader_->setBusy(c.serverResponse.busy);
    QPointer<VotingListController> controller = controller_.get();
    snackBar_->setError(c.serverResponse, c.errorMessage, [controller] {
        if (controller) {
            controller->errorMessage.reset();
        }
    });

    const FocusKeeper focus(this);
    body_->clear();
    if (c.event) {
        body_->addWidget(infoWidget(c.event->clientData.description,
                                    c.event->clientData.shortDescription, c.event->name));
    }
    if (!c.openList.empty() || !c.closedList.empty()) {
        body_->addWidget(_votingListActive());
        if (QWidget* past = _votingListPast()) {
            body_->addWidget(past);
        }
    } else if (c.listLoaded) {
        auto* card = new CardWidget({.child = _noItems()});
        card->setObjectName(QStringLiteral("noItemsCard"));
        body_->addWidget(card);
    }
    focus.restore();
    TabOrder::moveToEnd(snackBar_);
}

QWidget* VotingListPage::_votingListActive() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        headline(QStringLiteral("Aktive Abstimmungen"), true, QStringLiteral("headlineActive")));
    if (controller_->openList.empty()) {
        layout->addWidget(_noItems());
    }
    for (const auto& voting : controller_->openList) {
        layout->addWidget(_votingItem(voting, true));
    }
    auto* card = new CardWidget({.child = column});
    card->setObjectName(QStringLiteral("activeCard"));
    return card;
}

QWidget* VotingListPage::_votingListPast() {
    if (controller_->closedList.empty()) {
        return nullptr;
    }
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!controller_->openList.empty()) {
        layout->addSpacing(kPastGap);
    }
    layout->addWidget(
        headline(QStringLiteral("Beendete Abstimmungen"), false, QStringLiteral("headlinePast")));
    for (const auto& voting : controller_->closedList) {
        layout->addWidget(_votingItem(voting, false));
    }
    auto* card = new CardWidget({.child = column});
    card->setObjectName(QStringLiteral("pastCard"));
    return card;
}

QWidget* VotingListPage::_noItems() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("noItems"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowPadding, 12, kRowPadding, 12);
    layout->setSpacing(16);
    layout->addWidget(iconLabel(VotingSymbols::calendarBlocked(QColor::fromRgba(Theme::black54)),
                                QStringLiteral("noItemsIcon"),
                                QStringLiteral("Keine Abstimmungen")));
    layout->addWidget(textLabel(QStringLiteral("Zur Zeit sind keine Abstimmungen vorhanden"),
                                kRowTitleSize, false, Theme::black87),
                      1);
    return row;
}

QWidget* VotingListPage::_votingItem(const std::shared_ptr<Voting>& voting, bool active) {
    const bool highlighted = controller_->highlightedVoting == voting;
    QPointer<VotingListController> controller = controller_.get();
    auto* row = new VotingRow(highlighted, [controller, voting] {
        if (controller) {
            controller->onGoToVoting(voting);  // runs on until the opened screen closes
        }
    });
    row->setObjectName(QStringLiteral("voting:") + voting->id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowPadding, 8, kRowPadding, 8);
    layout->setSpacing(16);

    if (active) {
        const bool canVote = controller_->account != nullptr;
        QLabel* icon = iconLabel(VotingSymbols::ballotBox(QColor::fromRgba(
                                     canVote ? VotingSymbols::green : Theme::black54)),
                                 QStringLiteral("ballotIcon"),
                                 canVote ? QStringLiteral("Abstimmung offen")
                                         : QStringLiteral("Abstimmung offen, ohne Stimmrecht"));
        icon->setProperty("green", canVote);
        layout->addWidget(icon, 0, Qt::AlignVCenter);
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = textLabel(voting->title, kRowTitleSize,
                              voting->status == QStringLiteral("open"), Theme::black87);
    title->setObjectName(QStringLiteral("votingTitle"));
    texts->addWidget(title);
    const QString shortDescription = voting->clientData.shortDescription;
    if (!shortDescription.isEmpty()) {
        QLabel* subtitle = textLabel(shortDescription, Theme::bodySize, false, Theme::black54);
        subtitle->setObjectName(QStringLiteral("votingSubtitle"));
        texts->addWidget(subtitle);
    }
    const QString accepted = controller_->acceptedLine(*voting);
    if (!accepted.isEmpty()) {
        QLabel* line = textLabel(accepted, Theme::bodySize, false, Theme::primaryDark);
        line->setObjectName(QStringLiteral("acceptedLine"));
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    // After sending, the focus comes back to this row: it says that the
    // ballot was accepted.
    row->setAccessibleName(accepted.isEmpty() ? voting->title
                                              : voting->title + QStringLiteral(", ") + accepted);

    if (QWidget* trailing = _votingItemIcon(*voting)) {
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return row;
}

QWidget* VotingListPage::_votingItemIcon(const Voting& voting) const {
    if (voting.status == QStringLiteral("finished")) {
        const StatusIcon status = voting.statusIcon();
        QLabel* icon = iconLabel(VotingSymbols::status(status), QStringLiteral("statusSymbol"),
                                 QStringLiteral("Abstimmung beendet, Ergebnis liegt vor"));
        icon->setProperty("symbol", status.symbol);
        return icon;
    }
    if (controller_->isVoted(voting)) {
        return iconLabel(VotingSymbols::checkCircle(QColor::fromRgba(VotingSymbols::green)),
                         QStringLiteral("votedMark"), QStringLiteral("Abgestimmt"));
    }
    return nullptr;
}
