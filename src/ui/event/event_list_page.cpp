/*
 * Shows a server's groups, the event filters and the filtered events as rows of one card, and
 * passes the user's input to the controller. State flows one way: an input calls the controller,
 * the controller emits changed, and redraw copies its state into the widgets. The drop-down and
 * the row area each keep a list of strings describing what they last showed and are touched only
 * when a new list differs. A row draws one event and reports taps; the page decides which screen a
 * tap leads to.
 */
#include "ui/event/event_list_page.h"

#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "ui/event/event_icons.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/field_box_max_width.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/read_more_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/symbol_cache.h"
#include "ui/widgets/text_label.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kOrange = 0xFFFF9800;
constexpr QRgb kFaint = 0x1F000000;  // black at 12 %
constexpr QRgb kHighlight = 0xFFF2F2F2;
constexpr QRgb kPressed = 0xFFE6E6E6;
constexpr QRgb kDivider = 0x1F000000;
constexpr int kRowIcon = 28;
constexpr int kGroupIcon = 22;
constexpr int kTitleSize = 16;
constexpr int kCountSize = 14;
constexpr int kMinGroupWidth = 100;
constexpr double kGroupWidthShare = 0.9;

// `none` leaves the switch instead of returning, so it shares the neutral colour with a value
// outside the enumeration.
QColor groupColor(EventController::GroupAccounts accounts) {
    switch (accounts) {
        case EventController::GroupAccounts::withKeys:
            return QColor::fromRgba(kGreen);
        case EventController::GroupAccounts::withoutKeys:
            return QColor::fromRgba(kRed);
        case EventController::GroupAccounts::both:
            return QColor::fromRgba(kOrange);
        case EventController::GroupAccounts::none:
            break;
    }
    return QColor::fromRgba(Theme::black54);
}

// The access symbol of a row, and what it says to screen readers.
struct AccessSymbol {
    // Names the picture in the symbol cache. The colour is not passed to the cache, so the key has
    // to differ wherever the picture does.
    QString key;
    QRgb color;
    // True draws the check mark, false the identity card.
    bool check;
    QString name;
};

AccessSymbol accessSymbol(EventRow::Access access) {
    switch (access) {
        case EventRow::Access::valid:
            return {QStringLiteral("event.access.valid"), kGreen, true,
                    QStringLiteral("Teilnahmecode vorhanden")};
        case EventRow::Access::invalid:
            return {QStringLiteral("event.access.invalid"), kRed, false,
                    QStringLiteral("Teilnahmecode ungültig")};
        case EventRow::Access::none:
            break;
    }
    return {QStringLiteral("event.access.none"), kFaint, false,
            QStringLiteral("Kein Teilnahmecode")};
}

// A text colour of the palette, not a style sheet of its own: a style sheet
// per label makes every row costly to build and to lay out.
void setTextColor(QLabel* label, QRgb color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
}

QLabel* countLabel() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Sets text, weight and colour together, because a row can switch between the two wordings in
// place and nothing of the earlier look may remain.
void showCount(QLabel* label, const QString& text, QRgb color, bool bold) {
    label->setText(text);
    label->setFont(Theme::font(kCountSize, bold));
    setTextColor(label, color);
}

}  // namespace

// The event must not be null, as its name is read at once. Name and description are fixed here;
// setParams later changes only access, counts and highlight.
EventRow::EventRow(Params params, QWidget* parent)
    : TappableWidget([this] { Q_EMIT tapped(); }, parent),
      event_(std::move(params.event)),
      access_(params.access),
      highlighted_(params.highlighted) {
    setObjectName(QStringLiteral("eventRow"));
    // The row paints its own background in paintEvent.
    setAttribute(Qt::WA_StyledBackground, false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(16);

    icon_ = new QLabel;
    icon_->setObjectName(QStringLiteral("eventIcon"));
    icon_->setFixedSize(kRowIcon, kRowIcon);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new QLabel(event_->name);
    title_->setObjectName(QStringLiteral("eventTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    setTextColor(title_, Theme::black87);
    texts->addWidget(title_);
    // description_ is set only when there is a text, which is why _showRows tests it for null.
    if (const QString& description = event_->clientData.shortDescription; !description.isEmpty()) {
        description_ = new ReadMoreText(description);
        texts->addWidget(description_);
    }
    layout->addLayout(texts, 1);

    auto* counts = new QVBoxLayout;
    counts->setSpacing(2);
    open_ = countLabel();
    open_->setObjectName(QStringLiteral("eventOpen"));
    finished_ = countLabel();
    finished_->setObjectName(QStringLiteral("eventFinished"));
    counts->addWidget(open_);
    counts->addWidget(finished_);
    layout->addLayout(counts);

    // These two fill the icon, title and count labels, so they come after all of them have been
    // created.
    _showAccess();
    _showCounts(params.newCount);
}

// Compares just what the constructor wrote into fixed labels. An event whose open count goes from
// 2 to 3 keeps its row, since setParams can update that, while a renamed event needs a new one.
bool EventRow::shows(const VotingEvent& event) const {
    return event.id == event_->id && event.name == event_->name &&
           event.clientData.shortDescription == event_->clientData.shortDescription;
}

void EventRow::setParams(Params params) {
    // Taken before access_ is overwritten. Both members must hold the new values before the calls
    // below, which read them.
    const bool accessChanged = params.access != access_;
    event_ = std::move(params.event);
    access_ = params.access;
    if (accessChanged) {
        _showAccess();
    }
    // Refreshed on each call, because the new event object may bring other numbers even when the
    // access is the same.
    _showCounts(params.newCount);
    if (params.highlighted != highlighted_) {
        highlighted_ = params.highlighted;
        update();
    }
}

void EventRow::_showAccess() {
    const AccessSymbol symbol = accessSymbol(access_);
    icon_->setAccessibleName(symbol.name);
    // The drawing function refers to the local symbol, so it has to run within this call and must
    // not be kept for later.
    icon_->setPixmap(
        SymbolCache::pixmap(symbol.key, QSize(kRowIcon, kRowIcon), devicePixelRatioF(), [&symbol] {
            const QColor color = QColor::fromRgba(symbol.color);
            return symbol.check ? EventIcons::check(color) : EventIcons::badge(color);
        }));
    // Bold for an account of either kind, valid or not.
    title_->setFont(Theme::font(kTitleSize, access_ != Access::none));
}

void EventRow::_showCounts(qint64 newCount) {
    const qint64 open = event_->votingCount.open;
    // With 3 open votings and 2 of them new, a valid account shows "neu: 2 (von 3)" in bold; with
    // 0 new the weight is normal. Any other access shows "offen: 3" and ignores newCount.
    if (access_ == Access::valid) {
        showCount(open_, QStringLiteral("neu: %1 (von %2)").arg(newCount).arg(open), kGreen,
                  newCount > 0);
    } else {
        showCount(open_, QStringLiteral("offen: %1").arg(open), Theme::black87, false);
    }
    showCount(finished_, QStringLiteral("beendet: %1").arg(event_->votingCount.finished),
              Theme::black87, false);
}

void EventRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Pressed wins over highlighted. In neither state is anything filled, so the card shows
    // through.
    if (highlighted_ || isPressed()) {
        painter.fillRect(rect(), QColor::fromRgba(isPressed() ? kPressed : kHighlight));
    }
    // The divider under each row.
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(kDivider));
}

// The controller gets its server first, because the redraw at the end already reads the groups and
// the restored selection.
EventListPage::EventListPage(std::shared_ptr<ApiServer> server, QWidget* parent) : Page(parent) {
    controller_->initController(std::move(server));

    refresh_ = MyAppBar::actionButton(Icons::refresh(QColor::fromRgba(Theme::black54)),
                                      QStringLiteral("Aktualisieren"));
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    connect(refresh_, &QToolButton::clicked, this, [this] {
        if (controller_) {
            controller_->onRefresh();
        }
    });
    eventArea_ = new QWidget;
    eventLayout_ = new QVBoxLayout(eventArea_);
    eventLayout_->setContentsMargins(0, 0, 0, 0);
    eventLayout_->setSpacing(0);
    // _groupCard also creates the filter boxes, which redraw needs.
    auto* body = new ScrollBody({_groupCard(), eventArea_});
    loader_ = Widgets::loaderBox(body, false);
    setUpFrame({.title = QStringLiteral("Veranstaltungen & Abstimmungen"), .actions = {refresh_}},
               loader_);

    errorBar_ = new ErrorMessageSnackBar(this);

    // Connected once all widgets exist, since redraw touches the loader, drop-down, filters, event
    // area and error bar. initController emits no signal, so the first drawing is called by hand.
    connect(controller_.get(), &EventController::changed, this, &EventListPage::redraw);
    redraw();
}

QWidget* EventListPage::_groupCard() {
    groups_ = new QComboBox;
    groups_->setObjectName(QStringLiteral("groupBox"));
    groups_->setAccessibleName(QStringLiteral("Gruppe"));
    groups_->setIconSize(QSize(kGroupIcon, kGroupIcon));
    groups_->setMinimumWidth(kMinGroupWidth);
    // The width follows the entries, between the minimum set here and the maximum that resizeEvent
    // sets.
    groups_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    groups_->setFont(Theme::font(Theme::bodySize + 2));
    // Qt sends activated only for a choice by the user, so refilling the box requests nothing. It
    // is also sent when the current entry is chosen again, which fetches that group's events anew.
    connect(groups_, &QComboBox::activated, this, &EventListPage::_onGroupChosen);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(groups_, 0, Qt::AlignLeft);
    column->addWidget(_eventListFilter());
    return new CardWidget(
        {.title = QStringLiteral("Bitte wähle eine Gruppe aus"), .gap = true, .child = content});
}

QWidget* EventListPage::_eventListFilter() {
    // Takes the controller's handler as a member pointer, so the three boxes share one way of
    // creating and connecting.
    const auto box = [this](const QString& text, const QString& name,
                            void (EventController::*on)(bool)) {
        auto* check = new QCheckBox(text);
        check->setObjectName(name);
        // Only the user's clicks: redraws set the boxes without reporting.
        connect(check, &QCheckBox::clicked, this, [this, on](bool value) {
            if (controller_) {
                (controller_.get()->*on)(value);
            }
        });
        return check;
    };
    filterOpen_ = box(QStringLiteral("laufende"), QStringLiteral("filterOpen"),
                      &EventController::onEventFilterOpen);
    filterClosed_ = box(QStringLiteral("beendete"), QStringLiteral("filterClosed"),
                        &EventController::onEventFilterClosed);
    filterWithLotCode_ =
        box(QStringLiteral("mit Zugangsdaten"), QStringLiteral("filterWithLotCode"),
            &EventController::onEventFilterWithLotCode);
    return new TextLabel(QStringLiteral("Veranstaltungsfilter:"),
                         {filterOpen_, filterClosed_, filterWithLotCode_});
}

void EventListPage::onFirstFrame() {
    if (controller_) {
        controller_->onPostFrameCallback();
    }
}

void EventListPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    // The limit is 90 % of the field width but not less than the minimum: 400 gives 360, while 80
    // would give 72 and is raised to 100.
    groups_->setMaximumWidth(
        std::max(kMinGroupWidth, int(kGroupWidthShare * fieldBoxMaxWidth(this))));
}

// The rows depend on the wallet's accounts, which can change while another screen is on top, so
// they are compared afresh on return.
void EventListPage::onShownAgain() {
    redraw();
}

void EventListPage::redraw() {
    loader_->setBusy(controller_->serverResponse.busy);
    _fillGroups();
    {
        // setChecked would emit toggled; the blockers keep this copying of state silent and end
        // with the braces, before the rows are filled.
        const QSignalBlocker blockOpen(filterOpen_);
        const QSignalBlocker blockClosed(filterClosed_);
        const QSignalBlocker blockCode(filterWithLotCode_);
        filterOpen_->setChecked(controller_->eventFilterOpen);
        filterClosed_->setChecked(controller_->eventFilterClosed);
        filterWithLotCode_->setChecked(controller_->eventFilterWithLotCode);
    }
    _fillEvents();
    errorBar_->setError(controller_->serverResponse);
}

void EventListPage::_fillGroups() {
    const EventController& c = *controller_;
    // The conditional yields a temporary copy of the list, and the const reference keeps it alive
    // to the end of the method.
    const std::vector<Group>& serverGroups =
        c.apiServer ? c.apiServer->groups : std::vector<Group>{};
    // The empty entry is offered only until a group is chosen.
    const bool withEmpty = c.selectedGroup.id.isEmpty();
    // What the drop-down shows, to leave it alone while nothing changed (it
    // may be open under the user's pointer).
    QStringList shown;
    shown << c.selectedGroup.id << (withEmpty ? QStringLiteral("+") : QStringLiteral("-"));
    // The account state belongs to the description too, because it sets the colour of the group's
    // icon.
    for (const Group& group : serverGroups) {
        shown << group.id << group.name << QString::number(int(c.groupAccounts(group)));
    }
    if (shown == groupsShown_) {
        return;
    }
    groupsShown_ = shown;

    // Clearing and adding items moves the current index, which would otherwise be signalled as a
    // change.
    const QSignalBlocker block(groups_);
    groups_->clear();
    if (withEmpty) {
        const Group empty = EventController::emptyGroup();
        groups_->addItem(EventIcons::group(groupColor(EventController::GroupAccounts::none)),
                         empty.name);
        // The empty entry is added to a cleared box, so its index is 0. Ids are stored beside the
        // names because _onGroupChosen looks the group up by id.
        groups_->setItemData(0, empty.id, groupIdRole);
        groups_->setItemData(0, int(EventController::GroupAccounts::none), groupAccountsRole);
    }
    for (const Group& group : serverGroups) {
        const EventController::GroupAccounts accounts = c.groupAccounts(group);
        groups_->addItem(EventIcons::group(groupColor(accounts)), group.name);
        const int index = groups_->count() - 1;
        groups_->setItemData(index, group.id, groupIdRole);
        groups_->setItemData(index, int(accounts), groupAccountsRole);
    }
    // findData gives -1 for an id that is not in the box; max turns that into the first entry.
    const int selected = groups_->findData(c.selectedGroup.id, groupIdRole);
    groups_->setCurrentIndex(std::max(0, selected));
}

void EventListPage::_onGroupChosen(int index) {
    if (!controller_ || !controller_->apiServer || index < 0) {
        return;
    }
    const QString id = groups_->itemData(index, groupIdRole).toString();
    // An id the server no longer lists becomes the empty group, for which onGroupsChanges returns
    // without a request. The returned task is not awaited here: the outcome arrives through
    // changed.
    const Group group =
        controller_->apiServer->getGroupById(id).value_or(EventController::emptyGroup());
    controller_->onGroupsChanges(group);
}

QStringList EventListPage::_eventsShown() const {
    QStringList shown;
    // Part of the description because the notice for an empty list is withheld while a request
    // runs.
    shown << (controller_->serverResponse.busy ? QStringLiteral("busy") : QStringLiteral("idle"));
    for (const auto& event : controller_->activeEventsForGroup()) {
        // The object's address is included because a new fetch can bring new objects with equal
        // texts. The rows must then take over the new object, which a tap passes on and the
        // highlight is compared with. The order of the strings also reveals a changed order of
        // events.
        const EventRow::Params row = _rowParams(event);
        shown << QString::number(quintptr(event.get())) << event->id << event->name
              << event->clientData.shortDescription << QString::number(event->votingCount.open)
              << QString::number(event->votingCount.finished) << QString::number(int(row.access))
              << QString::number(row.newCount) << QString::number(int(row.highlighted));
    }
    return shown;
}

void EventListPage::_fillEvents() {
    // Every change of the controller (a keystroke on the sign-in screen above
    // included) redraws this page; rows change only when what they show
    // changed, and a row whose event stays keeps its place in the card, so an
    // expanded description stays open.
    const QStringList shown = _eventsShown();
    if (shown == eventsShown_) {
        return;
    }
    eventsShown_ = shown;
    const std::vector<std::shared_ptr<VotingEvent>> listed = controller_->activeEventsForGroup();
    // Without events the card goes too and the notice stands alone. While a request runs there is
    // no notice either, and the area stays empty.
    if (listed.empty()) {
        _clearEvents();
        notice_ = _noEventsInGroup();
        if (notice_) {
            eventLayout_->addWidget(notice_);
        }
        return;
    }
    // Hidden at once, because deleteLater acts only after control returns to the event loop. The
    // pointer is cleared so that emptyNotice does not report it in the meantime.
    if (notice_) {
        eventLayout_->removeWidget(notice_);
        notice_->hide();
        notice_->deleteLater();
        notice_.clear();
    }
    _showRows(listed);
}

void EventListPage::_clearEvents() {
    // takeAt hands over the layout item but not its widget, so the item is deleted here and the
    // widget separately. deleteLater keeps a row alive whose tap is still being handled.
    while (QLayoutItem* item = eventLayout_->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            child->hide();
            child->deleteLater();
        }
        delete item;
    }
    // The rows live inside the card and go with it. The pointers are cleared by hand because the
    // widgets still exist until the event loop runs, and rowLayout_ is a plain pointer that would
    // be left dangling.
    rows_.clear();
    notice_.clear();
    eventCard_.clear();
    rowLayout_ = nullptr;
}

void EventListPage::_showRows(const std::vector<std::shared_ptr<VotingEvent>>& listed) {
    // Created once and kept until the list becomes empty, so that rows can stay in place between
    // updates.
    if (!eventCard_) {
        auto* list = new QWidget;
        rowLayout_ = new QVBoxLayout(list);
        rowLayout_->setContentsMargins(0, 0, 0, 0);
        rowLayout_->setSpacing(0);
        eventCard_ = new CardWidget(
            {.title = QStringLiteral("Bitte wähle die Veranstaltung, an der Du teilnehmen "
                                     "möchtest: "),
             .gap = true,
             .child = list});
        eventLayout_->addWidget(eventCard_);
    }
    // Starts with the present rows by event id. Rows that are reused are taken out below, and
    // those left over at the end are removed.
    QHash<QString, EventRow*> kept;
    QSet<QString> expanded;
    for (const QPointer<EventRow>& row : rows_) {
        if (!row) {
            continue;
        }
        kept.insert(row->event()->id, row);
        // Noted before any row is replaced, so that its successor can be opened as well.
        if (row->description() != nullptr && !row->description()->isCollapsed()) {
            expanded.insert(row->event()->id);
        }
    }
    QList<QPointer<EventRow>> shown;
    for (const auto& event : listed) {
        // take gives null for an event that has no row yet.
        EventRow* row = kept.take(event->id);
        if (row != nullptr && row->shows(*event)) {
            row->setParams(_rowParams(event));
        } else {
            if (row != nullptr) {
                kept.insert(event->id, row);  // replaced: goes below
            }
            row = _eventItem(event);
            // If an event is renamed while its description is open, shows fails, the old row
            // returns to kept and the new row is toggled open. This relies on a new ReadMoreText
            // starting collapsed.
            if (row->description() != nullptr && expanded.contains(event->id) &&
                kept.contains(event->id)) {
                row->description()->toggle();
            }
        }
        shown << row;
    }
    // Removed before the ordering below, so that the layout's positions count only rows that stay.
    for (EventRow* gone : std::as_const(kept)) {
        rowLayout_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // In the listed order: a row that stays is only moved.
    for (int index = 0; index < shown.size(); ++index) {
        // Positions before index are already right. With A, B, C present and C, A listed, B is
        // gone, C moves from 1 to 0, and A is then at 1 and left alone. A new row has position -1
        // and is therefore inserted.
        if (rowLayout_->indexOf(shown.at(index)) != index) {
            rowLayout_->removeWidget(shown.at(index));
            rowLayout_->insertWidget(index, shown.at(index));
        }
    }
    rows_ = shown;
}

EventRow::Params EventListPage::_rowParams(const std::shared_ptr<VotingEvent>& event) const {
    // One lookup separates the three states: no account, an account that is not valid, and a valid
    // one.
    const std::shared_ptr<Account> account = controller_->accountForEvent(*event);
    const bool valid = account && account->isValidAccount();
    EventRow::Params params;
    params.event = event;
    params.access = valid     ? EventRow::Access::valid
                    : account ? EventRow::Access::invalid
                              : EventRow::Access::none;
    // Only the valid state displays this number, so the votings are not counted for the others.
    params.newCount = valid ? controller_->newVotingsCount(*event) : 0;
    params.highlighted = controller_->highlightedEvent == event;
    return params;
}

EventRow* EventListPage::_eventItem(const std::shared_ptr<VotingEvent>& event) {
    // Created without a parent; inserting it into the row layout in _showRows gives it one.
    auto* row = new EventRow(_rowParams(event));
    // What the row shows when it is tapped: it may have changed in place.
    connect(row, &EventRow::tapped, this, [this, row] {
        // A valid account leads straight to the votings, a missing or invalid one to the entry of
        // the code.
        if (row->access() == EventRow::Access::valid) {
            controller_->goToVotingPage(row->event());
        } else {
            controller_->goToVotingLotPage(row->event());
        }
    });
    return row;
}

QWidget* EventListPage::_noEventsInGroup() const {
    // The pending answer may still bring events, so nothing is claimed yet; the caller handles the
    // null. When idle, the notice also appears if the filters hide all events of the group.
    if (controller_->serverResponse.busy) {
        return nullptr;
    }
    auto* icon = new QLabel;
    icon->setAccessibleName(QStringLiteral("Keine Veranstaltungen"));
    icon->setPixmap(Icons::closeCircle(QColor::fromRgba(kRed))
                        .pixmap(QSize(kRowIcon, kRowIcon), devicePixelRatioF()));
    auto* text =
        new QLabel(QStringLiteral("In dieser Gruppe finden zur Zeit keine Veranstaltungen statt."));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(Theme::font(kTitleSize));
    auto* card = new CardWidget({.titleRow = CardWidget::listTileTitle(icon, text)});
    card->setObjectName(QStringLiteral("noEventsInGroup"));
    return card;
}

// Leaves out rows that have been destroyed since the last update.
QList<EventRow*> EventListPage::rows() const {
    QList<EventRow*> shown;
    for (const QPointer<EventRow>& row : rows_) {
        if (row) {
            shown << row.data();
        }
    }
    return shown;
}

// Null while rows are shown, and while an empty list still waits for its answer.
QWidget* EventListPage::emptyNotice() const {
    return notice_.data();
}
