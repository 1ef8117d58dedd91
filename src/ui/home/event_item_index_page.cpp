/*
 * Builds the widget for one event entry: name, short description, server and event id, and the
 * counts of new and finished votings. build() is the way in; it leaves the work to buildRow and
 * turns a std::exception into a plain error label, so a bad entry costs only its own row.
 * openVotedCount delivers the number that counts() takes off the open votings to get the new ones.
 * A tap on the row starts the controller's goToVotingPage with the row's own copy of the entry.
 */
#include "ui/home/event_item_index_page.h"

#include "core/services/owned_task.h"
#include "core/utils/log.h"
#include "ui/home/home_widgets.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/read_more_text.h"
#include "ui/widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace {

const QString kTag = QStringLiteral("EventWidgets");
constexpr QRgb kLastOpened = 0xFFF2F2F2;
constexpr QRgb kNewVotings = 0xFF4CAF50;
constexpr int kIconSize = 32;

// Phones leave the icon out to give the texts the width.
constexpr bool kShowIcon =
#if defined(Q_OS_ANDROID)
    false;
#else
    true;
#endif

QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* counts(const EventObj& entry) {
    const qint64 open = entry.event->votingCount.open;
    // With 5 open votings, 2 of them already in the account, the line reads "neu: 3 (von 5)". The
    // total comes from the event's counter and the deduction from its list of votings, so the
    // result depends on both describing the same state. Bold and colour are used only above zero.
    const qint64 fresh = open - EventItemIndexPage::openVotedCount(entry);
    QLabel* openLine = plainLabel(QStringLiteral("neu: %1 (von %2)").arg(fresh).arg(open));
    openLine->setObjectName(QStringLiteral("openVotings"));
    if (fresh > 0) {
        openLine->setFont(Theme::font(Theme::bodySize, true));
        openLine->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(kNewVotings)));
    }
    QLabel* finishedLine =
        plainLabel(QStringLiteral("beendet: %1").arg(entry.event->votingCount.finished));
    finishedLine->setObjectName(QStringLiteral("finishedVotings"));

    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(openLine, 0, Qt::AlignRight);
    column->addWidget(finishedLine, 0, Qt::AlignRight);
    return box;
}

// `description` is an optional output. It is written only when the event has a short description,
// so a caller should set its pointer to null beforehand.
QWidget* buildRow(const EventObj& entry, IndexController* index, ReadMoreText** description) {
    // Checked before any widget is created, so nothing half built is left behind by the throw. The
    // code below, counts() and openVotedCount() use these pointers without testing them again.
    if (!entry.server || !entry.account || !entry.event) {
        throw std::runtime_error("incomplete event entry");
    }
    // The row can outlive the controller. The QPointer then turns null and a tap does nothing,
    // while the captured entry keeps its server, account and event alive as long as the row.
    QPointer<IndexController> controller(index);
    auto* row = new TapRow([controller, entry] {
        if (controller) {
            startFor(controller.data(), controller->tag, controller->goToVotingPage(entry));
        }
    });
    row->setObjectName(QStringLiteral("eventRow"));
    row->setAccessibleName(entry.event->name);
    const std::shared_ptr<VotingEvent>& last = index != nullptr ? index->lastEvent : nullptr;
    // The id is compared as well, so the highlight stays when the event has been loaded anew as a
    // different object. Without a controller there is no last event and no highlight.
    if (last && (last == entry.event || last->id == entry.event->id)) {
        row->setBackground(QColor::fromRgba(kLastOpened));
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* name = plainLabel(entry.event->name);
    name->setObjectName(QStringLiteral("eventName"));
    name->setWordWrap(true);
    name->setFont(Theme::font(16));
    texts->addWidget(name);
    const QString shortDescription = entry.event->clientData.shortDescription;
    if (!shortDescription.isEmpty()) {
        auto* more = new ReadMoreText(shortDescription);
        texts->addWidget(more);
        if (description != nullptr) {
            *description = more;
        }
    }
    QLabel* where = plainLabel(entry.server->url + QStringLiteral(" - ") + entry.event->id);
    where->setObjectName(QStringLiteral("eventWhere"));
    where->setWordWrap(true);
    QFont italic = Theme::font(Theme::bodySize - 1);
    italic.setItalic(true);
    where->setFont(italic);
    where->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black54)));
    texts->addWidget(where);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(16);
    if (kShowIcon) {
        auto* icon = new QLabel;
        icon->setAccessibleName(QStringLiteral("Veranstaltung"));
        icon->setPixmap(Icons::calendar(QColor::fromRgba(Theme::black54))
                            .pixmap(QSize(kIconSize, kIconSize), row->devicePixelRatioF()));
        layout->addWidget(icon, 0, Qt::AlignVCenter);
    }
    // The texts take all spare width; the counts keep the width they need.
    layout->addLayout(texts, 1);
    QWidget* votingCounts = counts(entry);
    layout->addWidget(votingCounts, 0, Qt::AlignTop);
    // Read out after the event's name: how many votings are new and finished.
    QStringList countTexts;
    // The labels come in the order in which counts() added them, giving for example "neu: 3 (von
    // 5), beendet: 4". A further label added there would be read out too.
    for (const QLabel* line : votingCounts->findChildren<QLabel*>()) {
        countTexts << line->text();
    }
    row->setAccessibleDescription(countTexts.join(QStringLiteral(", ")));
    return row;
}

}  // namespace

// Counts the votings that are open and whose id is among the account's votings. Of A (open, in the
// account), B (open, not in it) and C (finished, in the account) only A counts, so the result is
// 1. The entry must have both an event and an account.
int EventItemIndexPage::openVotedCount(const EventObj& entry) {
    const QString prefix = QStringLiteral("openVotedCount_ : ");
    int voted = 0;
    for (const std::shared_ptr<Voting>& voting : entry.event->votings) {
        Log::d(kTag, prefix + voting->id + QStringLiteral("; voting.status: ") + voting->status);
        if (voting->status == u"open" && entry.account->votings.contains(voting->id)) {
            ++voted;
            Log::d(kTag, prefix + QString::number(voted));
        }
    }
    return voted;
}

// Returns a widget for an incomplete entry too. That one is a simple label with an object name of
// its own, does not react to taps, and leaves `description` unwritten.
QWidget* EventItemIndexPage::build(const EventObj& entry, IndexController* index,
                                   ReadMoreText** description) {
    try {
        return buildRow(entry, index, description);
    } catch (const std::exception& exception) {
        const QString error = QString::fromUtf8(exception.what());
        Log::w(kTag, QStringLiteral("Fehler beim Abruf des Events: ") + error);
        QLabel* failed = plainLabel(QStringLiteral("Fehler beim Abruf des Events"));
        failed->setObjectName(QStringLiteral("eventRowFailed"));
        return failed;
    }
}
