/*
 * Builds the screen that lists the active and the ended votings of an event, and the page that
 * shows the event's details as markdown. A change in the controller schedules one redraw, which
 * compares keys made from the listed votings with those last shown. Equal keys only refresh the
 * looks of the existing rows, while different ones rebuild the cards. Both ways depend on the same
 * order, active votings before ended ones, because rows are matched to votings by position. A tap
 * carries only the voting's id back to the controller's current lists.
 */
#include "ui/voting/voting_list_page.h"

#include "controllers/page_requests.h"
#include "controllers/voting/voting_list_controller.h"
#include "core/services/owned_task.h"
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
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

// Multiplied with the body size and rounded, as the label helpers take whole font sizes.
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
    // QLabel would otherwise guess the format and could render a title that contains tags as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(size, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

QLabel* textLabel(const QString& text, int size, bool bold, QRgb color) {
    return styled(new QLabel(text), size, bold, color);
}

QLabel* headline(const QString& text, bool bold, const QString& name) {
    QLabel* label = styled(new HeadingLabel(text), qRound(Theme::bodySize * kHeadlineScale), bold,
                           Theme::black87);
    // The underline goes onto a copy of the font that styled has set, so this has to follow that
    // call; the other way round the font would be replaced.
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setObjectName(name);
    return label;
}

// The voting of that id as the controller lists it now.
std::shared_ptr<Voting> listedVoting(const VotingListController& controller, const QString& id) {
    // Open votings are searched before closed ones. The result is null when a refresh has dropped
    // the id from both lists. The entries themselves must not be null.
    for (const auto* list : {&controller.openList, &controller.closedList}) {
        for (const auto& voting : *list) {
            if (voting->id == id) {
                return voting;
            }
        }
    }
    return nullptr;
}

}  // namespace

MarkdownViewPage::MarkdownViewPage(const MarkdownViewPageRequest& request, QWidget* parent)
    : Page(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new MarkdownView(request.title, request.markdownText);
    layout->addWidget(view);
    // The markdown view supplies the app bar, so the page takes that one over and does not set up
    // a frame of its own.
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
    // Texts made of blanks count as absent. If both are blank, the subtitle stays null and the
    // card shows just the title, with no empty room below it.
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
            // Title and description are captured as copies, since the references passed in may be
            // gone by the time of the click. The page receives the description untrimmed.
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
    // The controller needs its data before the widgets are built: the scroll key and the first
    // redraw below are read from it.
    controller_->initController(request.server, request.account, request.event);

    refresh_ = MyAppBar::actionButton(Icons::refresh(QColor::fromRgba(Theme::black54)),
                                      QStringLiteral("Aktualisieren"));
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    // The handlers take this plain pointer and also name the controller as their context object,
    // so Qt drops the calls once the controller is destroyed.
    VotingListController* controller = controller_.get();
    connect(refresh_, &QToolButton::clicked, controller,
            [controller] { startFor(controller, controller->tag, controller->refreshList()); });
    body_ = new ScrollBody;
    body_->setProperty("scrollBodyKey", controller_->scrollBodyKey);
    loader_ = Widgets::loaderBox(body_, false);
    setUpFrame({.title = request.event ? request.event->name : QString(), .actions = {refresh_}},
               loader_);
    snackBar_ = new ErrorMessageSnackBar(this);

    connect(controller_.get(), &VotingListController::changed, this,
            &VotingListPage::_scheduleRedraw);
    // Called directly and not through the timer, so the page already has its content when the
    // constructor returns.
    _redraw();
    // The votings are asked for once the screen stands.
    QTimer::singleShot(0, controller, [controller] { controller->onPostFrameCallback(); });
}

QCoro::Task<bool> VotingListPage::onWillPop() {
    // The controller is told about the leaving, but it has no say in it: the page may close in
    // either case.
    if (controller_) {
        controller_->onWillPop();
    }
    co_return true;
}

// Redraws after the controller's change has run its course: a row that was
// tapped must not be deleted while it handles the tap.
void VotingListPage::_scheduleRedraw() {
    // Several changes before the timer fires lead to a single redraw: three signals in a row start
    // one timer, and the redraw reads the state left by the last.
    if (redrawPending_) {
        return;
    }
    redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Reset before the redraw, so that a change emitted while drawing schedules another one
        // and is not lost.
        redrawPending_ = false;
        _redraw();
    });
}

// Only what changed is redrawn: the rows stay while the lists hold the same
// votings in the same order (a return from a ballot, a refresh that brings
// the same list), and each takes over its new look by itself.
void VotingListPage::_redraw() {
    VotingListController& c = *controller_;
    // The busy state, the error and the info card are brought up to date on each redraw, also when
    // the lists below turn out to be unchanged.
    loader_->setBusy(c.serverResponse.busy);
    snackBar_->setError(c.serverResponse, c.errorMessage,
                        [controller = &c] { controller->errorMessage.reset(); });
    _showInfo();
    // A voting that moves from open to closed changes its key from "open:" to "past:" and so
    // forces a rebuild; a new title alone does not, and reaches the row through _updateRows.
    QStringList shown = _listsShown();
    if (shown == listsShown_) {
        _updateRows();
        return;
    }
    listsShown_ = std::move(shown);
    _buildLists();
}

void VotingListPage::_showInfo() {
    const VotingListController& c = *controller_;
    QStringList shown;
    if (c.event) {
        shown << c.event->clientData.description << c.event->clientData.shortDescription
              << c.event->name;
    }
    // Compares the texts and not the event object, so a reloaded event with the same texts keeps
    // its card, and with it the focus on the details button.
    if (info_ && shown == infoShown_) {
        return;
    }
    infoShown_ = shown;
    if (info_) {
        body_->contentLayout()->removeWidget(info_);
        // deleteLater takes effect only when control is back in the event loop. Until then the old
        // card would remain visible beside its successor, hence the hiding.
        info_->hide();
        info_->deleteLater();
    }
    if (c.event) {
        info_ = infoWidget(shown.at(0), shown.at(1), shown.at(2));
        // Position 0 keeps the card on top, even when the list cards are already in the layout.
        body_->contentLayout()->insertWidget(0, info_);
    }
}

QStringList VotingListPage::_listsShown() const {
    const VotingListController& c = *controller_;
    // The result tells three states apart: empty while nothing has been loaded, "none" for a
    // loaded but empty list, and "lists" followed by the keys. Open votings a and b with a closed
    // c give "lists", "open:a", "open:b", "past:c".
    QStringList shown;
    if (!c.openList.empty() || !c.closedList.empty()) {
        shown.reserve(qsizetype(c.openList.size() + c.closedList.size()) + 1);
        shown << QStringLiteral("lists");
        for (const auto& voting : c.openList) {
            shown << QStringLiteral("open:") + voting->id;
        }
        for (const auto& voting : c.closedList) {
            shown << QStringLiteral("past:") + voting->id;
        }
    } else if (c.listLoaded) {
        shown << QStringLiteral("none");
    }
    return shown;
}

void VotingListPage::_buildLists() {
    // Created while the old cards still exist and restored after the new ones are in the layout.
    // Moved below the removal, it would find the focused row's card already hidden.
    const FocusKeeper focus(this);
    for (const QPointer<QWidget>& card : cards_) {
        // A card that has been deleted elsewhere reads as null here and is skipped.
        if (card) {
            body_->contentLayout()->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
    }
    cards_.clear();
    // The rows live inside the cards just given up, so both lists are emptied together;
    // _votingItem fills this one again.
    rows_.clear();
    const VotingListController& c = *controller_;
    if (!c.openList.empty() || !c.closedList.empty()) {
        // The active card is built first, which puts its rows at the front of rows_, as
        // _updateRows expects.
        cards_.emplace_back(_votingListActive());
        if (QWidget* past = _votingListPast()) {
            cards_.emplace_back(past);
        }
    } else if (c.listLoaded) {
        auto* card = new CardWidget({.child = _noItems()});
        card->setObjectName(QStringLiteral("noItemsCard"));
        cards_.emplace_back(card);
    }
    for (const QPointer<QWidget>& card : cards_) {
        body_->addWidget(card);
    }
    focus.restore();
    // Newly created widgets join the end of Qt's tab chain, behind the snack bar, which is
    // therefore moved back to the last place after each rebuild.
    TabOrder::moveToEnd(snackBar_);
}

void VotingListPage::_updateRows() {
    const VotingListController& c = *controller_;
    // One index runs through both lists: with two open votings and one closed, the closed one
    // belongs to row 2. This holds because the method is called only when the keys equal those the
    // rows were built from.
    std::size_t index = 0;
    const auto update = [this, &index](const std::vector<std::shared_ptr<Voting>>& list,
                                       bool active) {
        for (const auto& voting : list) {
            if (index < rows_.size() && rows_.at(index)) {
                rows_.at(index)->setLook(_lookOf(*voting, active));
            }
            // Counted up even when a row is gone, as otherwise each later voting would be given to
            // the wrong row.
            ++index;
        }
    };
    update(c.openList, true);
    update(c.closedList, false);
}

QWidget* VotingListPage::_votingListActive() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        headline(QStringLiteral("Aktive Abstimmungen"), true, QStringLiteral("headlineActive")));
    // Reached when there are only ended votings: the active card still appears, with the notice
    // under its headline.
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
    // Null tells _buildLists to leave the card out altogether, unlike the active card, which is
    // shown even when empty.
    if (controller_->closedList.empty()) {
        return nullptr;
    }
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The gap sets the ended votings apart from the active ones and is left out when no active
    // voting is listed above.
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
    // Made anew on each call, since a widget can have only one parent; it serves both as the
    // content of its own card and as a line in the active card.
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

VotingRow* VotingListPage::_votingItem(const std::shared_ptr<Voting>& voting, bool active) {
    VotingListController* controller = controller_.get();
    // The row stays when a refresh brings the voting anew: a tap opens the
    // voting the list holds then. The page owns its controller, and its rows
    // go with it.
    auto* row = new VotingRow(voting->id, _lookOf(*voting, active), [controller, id = voting->id] {
        // Runs on until the opened screen closes.
        startFor(controller, controller->tag,
                 controller->onGoToVoting(listedVoting(*controller, id)));
    });
    // Appended in the order of the calls, which must stay that of the lists for _updateRows to
    // find the right row.
    rows_.emplace_back(row);
    return row;
}

VotingRow::Look VotingListPage::_lookOf(const Voting& voting, bool active) const {
    const VotingListController& c = *controller_;
    VotingRow::Look look;
    look.title = voting.title;
    // Bold follows the status and not the list, so an entry of the open list with another status
    // is shown in normal weight.
    look.bold = voting.status == QStringLiteral("open");
    look.subtitle = voting.clientData.shortDescription;
    look.accepted = c.acceptedLine(voting);
    // For ended votings the leading symbol is left at the default of the look.
    if (active) {
        look.leading =
            c.account != nullptr ? VotingRow::Leading::ballotWithVote : VotingRow::Leading::ballot;
    }
    // The result takes precedence: a finished voting in which the user has voted shows its result
    // symbol and not the voted mark.
    if (voting.status == QStringLiteral("finished")) {
        look.trailing = VotingRow::Trailing::result;
        look.result = voting.statusIcon();
    } else if (c.isVoted(voting)) {
        look.trailing = VotingRow::Trailing::voted;
    }
    // Compares addresses, not ids, so at most the one object the controller points to is
    // highlighted; with a null pointer there, no row is.
    look.highlighted = c.highlightedVoting.get() == &voting;
    return look;
}
