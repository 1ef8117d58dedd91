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
#include "ui/widgets/text_label.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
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
    QIcon icon;
    QString name;
};

AccessSymbol accessSymbol(EventRow::Access access) {
    switch (access) {
        case EventRow::Access::valid:
            return {EventIcons::check(QColor::fromRgba(kGreen)),
                    QStringLiteral("Teilnahmecode vorhanden")};
        case EventRow::Access::invalid:
            return {EventIcons::badge(QColor::fromRgba(kRed)),
                    QStringLiteral("Teilnahmecode ungültig")};
        case EventRow::Access::none:
            break;
    }
    return {EventIcons::badge(QColor::fromRgba(kFaint)), QStringLiteral("Kein Teilnahmecode")};
}

QLabel* countLabel(const QString& text, QRgb color, bool bold) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(Theme::font(kCountSize, bold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::css(kDivider)));
    return line;
}

}  // namespace

EventRow::EventRow(Params params, QWidget* parent)
    : TappableWidget([this] { Q_EMIT tapped(); }, parent),
      event_(std::move(params.event)),
      access_(params.access),
      highlighted_(params.highlighted) {
    setObjectName(QStringLiteral("eventRow"));
    setAttribute(Qt::WA_StyledBackground, false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(16);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("eventIcon"));
    const AccessSymbol symbol = accessSymbol(access_);
    icon->setAccessibleName(symbol.name);
    icon->setPixmap(symbol.icon.pixmap(QSize(kRowIcon, kRowIcon), devicePixelRatioF()));
    icon->setFixedSize(kRowIcon, kRowIcon);
    layout->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new QLabel(event_->name);
    title_->setObjectName(QStringLiteral("eventTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(Theme::font(kTitleSize, access_ != Access::none));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black87)));
    texts->addWidget(title_);
    if (const QString& description = event_->clientData.shortDescription; !description.isEmpty()) {
        description_ = new ReadMoreText(description);
        texts->addWidget(description_);
    }
    layout->addLayout(texts, 1);

    auto* counts = new QVBoxLayout;
    counts->setSpacing(2);
    const qint64 open = event_->votingCount.open;
    if (access_ == Access::valid) {
        open_ = countLabel(QStringLiteral("neu: %1 (von %2)").arg(params.newCount).arg(open),
                           kGreen, params.newCount > 0);
    } else {
        open_ = countLabel(QStringLiteral("offen: %1").arg(open), Theme::black87, false);
    }
    open_->setObjectName(QStringLiteral("eventOpen"));
    finished_ = countLabel(QStringLiteral("beendet: %1").arg(event_->votingCount.finished),
                           Theme::black87, false);
    finished_->setObjectName(QStringLiteral("eventFinished"));
    counts->addWidget(open_);
    counts->addWidget(finished_);
    layout->addLayout(counts);
}

void EventRow::paintEvent(QPaintEvent*) {
    if (!highlighted_ && !isPressed()) {
        return;
    }
    QPainter(this).fillRect(rect(), QColor::fromRgba(isPressed() ? kPressed : kHighlight));
}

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
    auto* body = new ScrollBody({_groupCard(), eventArea_});
    loader_ = Widgets::loaderBox(body, false);
    setUpFrame({.title = QStringLiteral("Veranstaltungen & Abstimmungen"), .actions = {refresh_}},
               loader_);

    errorBar_ = new ErrorMessageSnackBar(this);

    connect(controller_.get(), &EventController::changed, this, &EventListPage::redraw);
    redraw();
}

QWidget* EventListPage::_groupCard() {
    groups_ = new QComboBox;
    groups_->setObjectName(QStringLiteral("groupBox"));
    groups_->setAccessibleName(QStringLiteral("Gruppe"));
    groups_->setIconSize(QSize(kGroupIcon, kGroupIcon));
    groups_->setMinimumWidth(kMinGroupWidth);
    groups_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    groups_->setFont(Theme::font(Theme::bodySize + 2));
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
    groups_->setMaximumWidth(
        std::max(kMinGroupWidth, int(kGroupWidthShare * fieldBoxMaxWidth(this))));
}

void EventListPage::onShownAgain() {
    redraw();
}

void EventListPage::redraw() {
    if (!controller_) {
        return;
    }
    loader_->setBusy(controller_->serverResponse.busy);
    _fillGroups();
    {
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
    const std::vector<Group>& serverGroups =
        c.apiServer ? c.apiServer->groups : std::vector<Group>{};
    const bool withEmpty = c.selectedGroup.id.isEmpty();
    // What the drop-down shows, to leave it alone while nothing changed (it
    // may be open under the user's pointer).
    QStringList shown;
    shown << c.selectedGroup.id << (withEmpty ? QStringLiteral("+") : QStringLiteral("-"));
    for (const Group& group : serverGroups) {
        shown << group.id << group.name << QString::number(int(c.groupAccounts(group)));
    }
    if (shown == groupsShown_) {
        return;
    }
    groupsShown_ = shown;

    const QSignalBlocker block(groups_);
    groups_->clear();
    if (withEmpty) {
        const Group empty = EventController::emptyGroup();
        groups_->addItem(EventIcons::group(groupColor(EventController::GroupAccounts::none)),
                         empty.name);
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
    const int selected = groups_->findData(c.selectedGroup.id, groupIdRole);
    groups_->setCurrentIndex(std::max(0, selected));
}

void EventListPage::_onGroupChosen(int index) {
    if (!controller_ || !controller_->apiServer || index < 0) {
        return;
    }
    const QString id = groups_->itemData(index, groupIdRole).toString();
    const Group group =
        controller_->apiServer->getGroupById(id).value_or(EventController::emptyGroup());
    controller_->onGroupsChanges(group);
}

QStringList EventListPage::_eventsShown() const {
    QStringList shown;
    shown << (controller_->serverResponse.busy ? QStringLiteral("busy") : QStringLiteral("idle"));
    for (const auto& event : controller_->activeEventsForGroup()) {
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
    // included) redraws this page; rows are rebuilt only when what they show
    // changed, so an expanded description stays open.
    const QStringList shown = _eventsShown();
    if (shown == eventsShown_) {
        return;
    }
    eventsShown_ = shown;
    QSet<QString> expanded;
    for (const QPointer<EventRow>& row : rows_) {
        if (row && row->description() != nullptr && !row->description()->isCollapsed()) {
            expanded.insert(row->event()->id);
        }
    }
    while (QLayoutItem* item = eventLayout_->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            child->hide();
            child->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    notice_.clear();
    const std::vector<std::shared_ptr<VotingEvent>> listed = controller_->activeEventsForGroup();
    if (listed.empty()) {
        notice_ = _noEventsInGroup();
        if (notice_) {
            eventLayout_->addWidget(notice_);
        }
        return;
    }
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto& event : listed) {
        EventRow* row = _eventItem(event);
        if (row->description() != nullptr && expanded.contains(event->id)) {
            row->description()->toggle();
        }
        rows_ << row;
        column->addWidget(row);
        column->addWidget(divider());
    }
    eventLayout_->addWidget(new CardWidget(
        {.title = QStringLiteral("Bitte wähle die Veranstaltung, an der Du teilnehmen möchtest: "),
         .gap = true,
         .child = list}));
}

EventRow::Params EventListPage::_rowParams(const std::shared_ptr<VotingEvent>& event) const {
    const std::shared_ptr<Account> account = controller_->accountForEvent(*event);
    const bool valid = account && account->isValidAccount();
    EventRow::Params params;
    params.event = event;
    params.access = valid     ? EventRow::Access::valid
                    : account ? EventRow::Access::invalid
                              : EventRow::Access::none;
    params.newCount = valid ? controller_->newVotingsCount(*event) : 0;
    params.highlighted = controller_->highlightedEvent == event;
    return params;
}

EventRow* EventListPage::_eventItem(const std::shared_ptr<VotingEvent>& event) {
    const EventRow::Params params = _rowParams(event);
    const bool valid = params.access == EventRow::Access::valid;
    auto* row = new EventRow(params);
    connect(row, &EventRow::tapped, this, [this, event, valid] {
        if (!controller_) {
            return;
        }
        if (valid) {
            controller_->goToVotingPage(event);
        } else {
            controller_->goToVotingLotPage(event);
        }
    });
    return row;
}

QWidget* EventListPage::_noEventsInGroup() const {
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

QList<EventRow*> EventListPage::rows() const {
    QList<EventRow*> shown;
    for (const QPointer<EventRow>& row : rows_) {
        if (row) {
            shown << row.data();
        }
    }
    return shown;
}

QWidget* EventListPage::emptyNotice() const {
    return notice_.data();
}
