/*
 * Draws the home screen from the state of IndexController and MainController. Change signals from
 * both lead to scheduleRedraw(), which gathers them into one redraw(); that shows a loading text,
 * the locked screen or the unlocked one. The sections above and below the code card are built anew
 * on a redraw, while the code card itself stays. User actions go back to the controller through
 * guarded callbacks made by on(), and the menu is refilled each time it opens.
 */
#include "ui/home/index_page.h"

#include "controllers/home/index_controller.h"
#include "controllers/wallet/export_wallet.h"
#include "core/objects/account.h"
#include "core/objects/wallet.h"
#include "core/services/interaction.h"
#include "core/services/main_controller.h"
#include "core/utils/log.h"
#include "core/utils/s_util_date.h"
#include "ui/home/event_item_index_page.h"
#include "ui/home/home_widgets.h"
#include "ui/home/short_code_card.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/button_text.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/focus_keeper.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/read_more_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace {

const QString kTag = QStringLiteral("IndexPage");
// Where the welcome texts send the user to learn more about the project.
const QString kProjectWebAddress = QStringLiteral("https://www.trelvo.org");
const QString kWelcomeTitle = QStringLiteral(
    "Willkommen bei Trelvo Vote, dem Werkzeug für vertrauenswürdige elektronische Abstimmungen!");
constexpr double kWelcomeScale = 1.3;
constexpr int kWelcomeTop = 100;
constexpr int kWeiterWidth = 100;
constexpr int kRowIconSize = 28;

using ControllerPtr = QPointer<IndexController>;

// A card or menu action that runs `step` on the controller while it exists.
template <typename Step>
std::function<void()> on(const ControllerPtr& controller, Step step) {
    // The guarded pointer turns null when the controller is destroyed, so a click that comes later
    // does nothing.
    return [controller, step] {
        if (controller) {
            step(controller.data());
        }
    };
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The decrypted key pairs of the profile's own account are there.
bool isUnlocked(const MainController* main) {
    if (main == nullptr || !main->wallet || !main->wallet->walletAccount) {
        return false;
    }
    const Account& own = *main->wallet->walletAccount;
    return own.keyPairX.has_value() && own.keyPairEd.has_value();
}

// The menu entries that act on the current profile.
bool profileEntriesEnabled(const MainController* main) {
    if (main == nullptr || !main->wallet || !main->wallet->walletAccount) {
        return false;
    }
    const Account& own = *main->wallet->walletAccount;
    // Only one state disables the entries here: keyPairX present while keyPairEd is missing. With
    // both missing, as in a locked profile, or both present, they stay enabled.
    return !(own.keyPairX.has_value() && !own.keyPairEd.has_value());
}

// Web and e-mail addresses as links that show the address without its scheme.
QString withLinks(const QString& text) {
    // A web match may not end in a punctuation mark such as a full stop or comma, so the one that
    // closes a sentence stays outside the link. The expression is static and is therefore built
    // only once.
    static const QRegularExpression address(
        QStringLiteral(R"(https?://[^\s<>"]*[^\s<>".,;:!?)]|[\w.+-]+@[\w-]+(?:\.[\w-]+)+)"));
    QString html;
    qsizetype last = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The text is escaped piece by piece, after matching. Escaping it as a whole first would
        // turn an & inside an address into &amp;amp; once the address is escaped for the link.
        html += text.mid(last, match.capturedStart() - last).toHtmlEscaped();
        const QString found = match.captured();
        const bool web = found.startsWith(QStringLiteral("http"));
        QString shown = found;
        shown.remove(QRegularExpression(QStringLiteral("^https?://")));
        const QString href = web ? found : QStringLiteral("mailto:") + found;
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // chained calls, a %2 inside an address would be taken for a place to fill.
        html += QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(href.toHtmlEscaped(), shown.toHtmlEscaped());
        last = match.capturedEnd();
    }
    return html + text.mid(last).toHtmlEscaped();
}

// The text is set as plain text because callers also pass data such as profile titles, which must
// not be read as markup.
QLabel* textLabel(const QString& text, int pixelSize = Theme::bodySize) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(pixelSize));
    return label;
}

// Rich text is acceptable here because withLinks() escapes what lies outside its own link tags. A
// clicked link goes to the current Interaction; without one the click is ignored, and a failed
// opening is only logged.
QLabel* linkedLabel(const QString& text, int pixelSize) {
    auto* label = new QLabel(withLinks(text));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(Theme::font(pixelSize));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
        Interaction* ui = Interaction::current();
        if (ui == nullptr) {
            return;
        }
        if (const Status opened = ui->openUrl(link); !opened) {
            Log::w(kTag, opened.error());
        }
    });
    return label;
}

// Stacks the children without outer margins and takes ownership of them through the layout. Null
// entries are skipped, so callers can pass the result of updateCard() unchecked.
QWidget* column(const QList<QWidget*>& children, int spacing = 6) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) {
        if (child != nullptr) {
            layout->addWidget(child);
        }
    }
    return box;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
    return line;
}

// A missing time gives an empty string, so the row's caption then keeps its words without a date.
QString shortDate(const std::optional<ProfileTime>& time) {
    return time ? SUtilDate::shortDate(time->toDateTime(), QLocale()) : QString();
}

// A wallet without an account still gets a row, with an empty title and no dates. The tap action
// holds the shared pointer, so the wallet lives at least as long as the row.
QWidget* walletRow(const std::shared_ptr<Wallet>& wallet, const ControllerPtr& controller) {
    const std::shared_ptr<Account> own = wallet->walletAccount;
    auto* row =
        new TapRow(on(controller, [wallet](IndexController* c) { c->onWalletChoose(wallet); }));
    row->setObjectName(QStringLiteral("walletRow"));
    auto* icon = new QLabel;
    icon->setAccessibleName(QStringLiteral("Benutzerprofil"));
    // The pixmap is requested for the row's pixel ratio to stay sharp: at a ratio of 2, the 28 by
    // 28 icon is drawn with 56 by 56 device pixels.
    icon->setPixmap(HomeWidgets::wallet(QColor::fromRgba(Theme::black54))
                        .pixmap(QSize(kRowIconSize, kRowIconSize), row->devicePixelRatioF()));
    QLabel* title = textLabel(own ? own->title() : QString(), 16);
    title->setObjectName(QStringLiteral("walletTitle"));
    QLabel* dates = textLabel(
        QStringLiteral("Erstellt am ") + shortDate(own ? own->dateC : std::nullopt) +
        QStringLiteral(" - zuletzt verwendet ") + shortDate(own ? own->dateU : std::nullopt));
    dates->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black54)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(16);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(column({title, dates}, 2), 1);
    return row;
}

// The pointer is taken by value so that it lives in the coroutine's frame; a reference could
// dangle once the caller has returned. The caller does not wait for the task, so exceptions are
// caught and logged here.
QCoro::Task<> exportWallet(ControllerPtr controller) {
    try {
        (void)co_await ExportWallet::download(ControllerRegistry::instance().context());
    } catch (const std::exception& exception) {
        Log::e(kTag, QStringLiteral("export: ") + QString::fromUtf8(exception.what()));
    }
    // Checked again because the controller may have been destroyed while the export was waiting.
    if (controller) {
        controller->updateMe();
    }
}

}  // namespace

// Builds the lasting widgets first, then connects the change signals, draws once and only then
// starts the controller. redraw() uses nearly everything created here, so a new widget that it
// needs must be created before that call.
IndexPage::IndexPage(QWidget* parent) : Page(parent), controller_(Lease::permanent) {
    IndexController* controller = controller_.get();

    menuButton_ = MyAppBar::actionButton(HomeWidgets::menu(QColor::fromRgba(Theme::black54), false),
                                         QStringLiteral("Menü"));
    menuButton_->setObjectName(QStringLiteral("menuButton"));
    connect(menuButton_, &QToolButton::clicked, this, &IndexPage::openMenu);
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("functionMenu"));

    loading_ = new QLabel(QStringLiteral("loading..."));
    loading_->setAlignment(Qt::AlignCenter);
    before_ = new QWidget;
    after_ = new QWidget;
    codeCard_ = new ShortCodeCard(controller);
    // Hidden explicitly, because redraw() takes isHidden() as the sign that the card has yet to
    // appear and then gives its field the focus.
    codeCard_->hide();
    // before_ and after_ are placeholders that redraw() swaps for fresh sections. The code card
    // stands between them and is not replaced, so its input field survives a redraw.
    body_ = new ScrollBody({before_, codeCard_, after_});
    loaderBox_ = Widgets::loaderBox(body_, false);
    stack_ = new QStackedWidget;
    stack_->addWidget(loading_);
    stack_->addWidget(loaderBox_);

    setUpFrame(
        {.title = QStringLiteral("Trelvo Vote "), .actions = {menuButton_}, .isStartPage = true},
        stack_);
    errorBar_ = new ErrorMessageSnackBar(this);

    connect(controller, &IndexController::changed, this, &IndexPage::scheduleRedraw);
    if (MainController* main = MainController::to()) {
        connect(main, &MainController::settingsChanged, this, &IndexPage::scheduleRedraw);
    }
    // Drawn directly, not scheduled, so that the page shows a proper state before the controller
    // starts its work.
    redraw();
    controller->initController();
}

IndexPage::~IndexPage() = default;

IndexController* IndexPage::controller() const {
    return controller_.get();
}

// Merges a burst of changes: five signals in one turn of the event loop cause one redraw. Because
// the redraw is queued, a signal sent from within redraw() cannot call it recursively.
void IndexPage::scheduleRedraw() {
    if (redrawPending_) {
        return;
    }
    redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so that a change reported during the redraw schedules another
        // one instead of being lost.
        redrawPending_ = false;
        redraw();
    });
}

// Puts `fresh` in the place of `section` and makes the caller's member point to it, so the member
// names the widget in the layout again when this returns.
void IndexPage::replaceSection(QWidget*& section, QWidget* fresh) {
    // The layout hands back the old section's item, which is ours to delete.
    delete body_->contentLayout()->replaceWidget(section, fresh);
    // The old section is out of the layout but still a child of the same parent, so it would go on
    // being painted until it is deleted. The deletion waits for the event loop, which lets a
    // handler still running in one of its widgets finish.
    section->hide();
    section->deleteLater();
    section = fresh;
}

void IndexPage::redraw() {
    IndexController* controller = controller_.get();
    if (controller == nullptr) {
        return;
    }
    MainController* main = MainController::to();
    appBar()->setTitle(QStringLiteral("Trelvo Vote ") +
                       (main != nullptr ? main->currentWalletAppBarTitle() : QString()));
    menuButton_->setIcon(
        HomeWidgets::menu(QColor::fromRgba(Theme::black54), controller->updateAvailable));
    // Set before the check for readiness, as are the title and the menu icon, so a message also
    // appears while the page is still loading.
    errorBar_->setError(
        std::nullopt, controller->errorMessage,
        on(controller_.get(), [](IndexController* c) { c->onErrorMessageDismiss(); }));
    if (!controller->ready) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    stack_->setCurrentWidget(loaderBox_);
    loaderBox_->setBusy(controller->response.busy);

    const bool unlocked = isUnlocked(main);
    // Must be worked out before setVisible() changes the state. isHidden() asks whether the card
    // itself was hidden; isVisible() would also be false when merely the page around it is not
    // shown.
    const bool codeCardAppears = unlocked && codeCard_->isHidden();
    codeCard_->setVisible(unlocked);
    // The code field is where the unlocked home screen is used first.
    // Also when the screen had put the focus elsewhere while it loaded, or
    // the screen it replaced took the focus along.
    if (codeCardAppears && isVisible()) {
        codeCard_->field()->editor()->setFocus(Qt::OtherFocusReason);
    }
    // Created before the sections are swapped and asked to restore afterwards, because the swap
    // removes the widgets of the old sections, including one that may have the focus.
    const FocusKeeper focus(this);
    if (unlocked) {
        codeCard_->refresh();
        // An empty widget still takes the section's place, so the next locked redraw has something
        // to replace.
        replaceSection(before_, new QWidget);
        before_->hide();  // takes no spacing above the code card
        replaceSection(after_, buildUnlocked(main));
    } else {
        // The rows these entries belong to leave with the old section. Expanded descriptions are
        // therefore not carried over a locked screen.
        descriptions_.clear();
        replaceSection(before_, buildLocked(main));
        replaceSection(after_, column({updateCard()}));
    }
    focus.restore();
    // Where the screen is used first: the code field, or on the locked
    // screen of the one profile its "Weiter".
    setInitialFocus(unlocked ? codeCard_->field()->editor()
                             : before_->findChild<QWidget*>(QStringLiteral("weiterButton")));
    takeFocusAfterLoading();
    focusCodeFromLink();
}

void IndexPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // After the window has put back the focus this screen had before.
    QTimer::singleShot(0, this, &IndexPage::focusCodeFromLink);
}

// Moves the focus to the code field once after a code came in by link. The mark is cleared only
// when the field can be seen, so a code that arrives on a locked or hidden screen waits for a
// later redraw or show. Once cleared, it no longer pulls the focus away from the user.
void IndexPage::focusCodeFromLink() {
    IndexController* controller = controller_.get();
    if (controller == nullptr || !controller->linkCodeWaiting || !isVisible() ||
        !codeCard_->isVisible()) {
        return;
    }
    controller->linkCodeWaiting = false;
    codeCard_->field()->editor()->setFocus(Qt::OtherFocusReason);
}

// Chooses between two locked screens. In simple mode with at least one wallet, only the welcome
// block for the first one is shown: with three wallets, the other two are not offered. In extended
// mode, or without wallets, there are cards for creating and importing, headed by the profile list
// or, if that would be empty, by the welcome card.
QWidget* IndexPage::buildLocked(MainController* main) {
    const std::vector<std::shared_ptr<Wallet>> wallets =
        main != nullptr ? main->walletsInBox() : std::vector<std::shared_ptr<Wallet>>();
    const bool extended = main != nullptr && main->extendedAppMode;
    if (!wallets.empty() && !extended) {
        return welcomeBlock(wallets.front());
    }
    QWidget* first = wallets.empty() ? welcomeCard() : profileListCard(wallets);
    return column(
        {first,
         HomeWidgets::buttonCard(
             QStringLiteral("createCard"), QStringLiteral("Neues Benutzerprofil erstellen"),
             QStringLiteral("Beim ersten Einrichten oder wenn Du Dein Passwort vergessen hast oder "
                            "Dein Gerät mit einer anderen Person teilst."),
             QStringLiteral("erstellen"),
             on(controller_.get(), [](IndexController* c) { c->goToCreateWallet(); })),
         HomeWidgets::buttonCard(
             QStringLiteral("importCard"), QStringLiteral("Benutzerprofil importieren"),
             QStringLiteral("Wenn Du zu einem früheren Zeitpunkt ein Benutzerprofil exportiert "
                            "hast, kannst Du es hier wieder einlesen."),
             QStringLiteral("importieren"),
             on(controller_.get(), [](IndexController* c) { c->goToImportWallet(); }))});
}

// The address is plain text here; in welcomeBlock() it is a link.
QWidget* IndexPage::welcomeCard() const {
    QLabel* text = textLabel(
        QStringLiteral("Trelvo Vote ist freie Software, die von einer Gemeinschaft "
                       "ehrenamtlich tätiger Menschen entwickelt und betreut wird. Auf der "
                       "Webseite ") +
        kProjectWebAddress + QStringLiteral(" kannst Du mehr über das Projekt erfahren."));
    auto* card = new CardWidget({.title = kWelcomeTitle, .gap = true, .child = text});
    card->setObjectName(QStringLiteral("welcomeCard"));
    return card;
}

QWidget* IndexPage::welcomeBlock(const std::shared_ptr<Wallet>& latest) const {
    const int size = qRound(Theme::bodySize * kWelcomeScale);
    QLabel* title = textLabel(kWelcomeTitle, size);
    title->setAlignment(Qt::AlignCenter);
    QLabel* text = linkedLabel(
        QStringLiteral("Trelvo Vote ist freie Software, die von einer Gemeinschaft "
                       "ehrenamtlich tätiger Menschen entwickelt und betreut wird. Auf der "
                       "Webseite ") +
            kProjectWebAddress + QStringLiteral(" kannst Du mehr über das Projekt erfahren."),
        size);
    text->setObjectName(QStringLiteral("welcomeText"));
    text->setAlignment(Qt::AlignCenter);

    auto* weiter = new ButtonSub(QStringLiteral("Weiter"));
    // redraw() finds the button by this name to give it the initial focus, so both places must
    // change together.
    weiter->setObjectName(QStringLiteral("weiterButton"));
    weiter->setFixedWidth(kWeiterWidth);
    weiter->setAction(
        on(controller_.get(), [latest](IndexController* c) { c->onWalletChoose(latest); }));

    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("welcomeBlock"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(24, kWelcomeTop, 24, 0);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(weiter, 0, Qt::AlignHCenter);
    return block;
}

QWidget* IndexPage::profileListCard(const std::vector<std::shared_ptr<Wallet>>& wallets) const {
    QList<QWidget*> rows;
    for (const std::shared_ptr<Wallet>& wallet : wallets) {
        rows << walletRow(wallet, controller_.get());
    }
    auto* card =
        new CardWidget({.titleRow = CardWidget::listTileTitle(
                            nullptr, QStringLiteral("Vorhandenes Benutzerprofil auswählen:")),
                        .gap = true,
                        .child = column(rows, 0)});
    card->setObjectName(QStringLiteral("profileListCard"));
    return card;
}

// Called only after isUnlocked() has accepted `main`, which is why neither it nor its account is
// checked for null here or in serverCards().
QWidget* IndexPage::buildUnlocked(MainController* main) {
    QList<QWidget*> cards{eventsCard()};
    if (main->extendedAppMode) {
        cards << serverCards(main);
    }
    cards << updateCard();
    return column(cards);
}

QWidget* IndexPage::eventsCard() {
    IndexController* controller = controller_.get();
    controller->requestEvents();  // fetches once; redraws as it goes

    // Descriptions the user expanded stay expanded in the new rows.
    QSet<QString> expanded;
    // The old rows can still be asked, because redraw() replaces their section only after the new
    // one has been built. The states must be read before the map is cleared below.
    for (auto it = descriptions_.cbegin(); it != descriptions_.cend(); ++it) {
        if (it.value() && !it.value()->isCollapsed()) {
            expanded.insert(it.key());
        }
    }
    descriptions_.clear();

    QToolButton* refresh = MyAppBar::actionButton(Icons::refresh(QColor::fromRgba(Theme::black54)),
                                                  QStringLiteral("Aktualisieren"));
    refresh->setObjectName(QStringLiteral("refreshEvents"));
    connect(refresh, &QToolButton::clicked, this,
            on(controller_.get(), [](IndexController* c) { c->reRequestEvents(); }));

    QWidget* content = nullptr;
    // A load in progress takes precedence over a list that is already there, so during a reload
    // the loader stands in place of the rows. A missing list and an empty one both lead to the
    // hint text.
    if (controller->loadingEvents) {
        content = column({Widgets::loaderM()});
        content->layout()->setAlignment(Qt::AlignHCenter);
    } else if (controller->myEvents && !controller->myEvents->empty()) {
        QList<QWidget*> rows;
        for (const EventObj& entry : *controller->myEvents) {
            ReadMoreText* description = nullptr;
            rows << EventItemIndexPage::build(entry, controller, &description) << divider();
            // Stays null for a row without a description, and then nothing is remembered for it.
            if (description != nullptr) {
                // The server's address is part of the key because two servers may use the same
                // event id: id 7 on both gives two separate entries.
                const QString key = entry.server->url + u'|' + entry.event->id;
                descriptions_.insert(key, description);
                // toggle() merely flips the state, so this relies on a new description starting
                // out collapsed.
                if (expanded.contains(key)) {
                    description->toggle();
                }
            }
        }
        content = column(rows, 0);
    } else {
        content =
            textLabel(QStringLiteral("Wenn Du Teilnahmecodes einlöst, werden hier die betreffenden "
                                     "Veranstaltungen aufgelistet."));
        content->setObjectName(QStringLiteral("noEvents"));
    }
    auto* card =
        new CardWidget({.titleRow = CardWidget::listTileTitle(
                            nullptr, QStringLiteral("Meine Veranstaltungen"), nullptr, refresh),
                        .gap = true,
                        .child = content});
    card->setObjectName(QStringLiteral("eventsCard"));
    return card;
}

// Without a server there is only the card for connecting. With one, the cards depend on
// registration: if it is required, a missing user id or a key not confirmed as valid brings a
// registration card, and otherwise the code check is offered. A server that needs no registration
// gets neither. The cards for browsing and disconnecting appear in each of these cases.
QWidget* IndexPage::serverCards(MainController* main) const {
    IndexController* controller = controller_.get();
    const std::shared_ptr<ApiServer> server = controller->apiServer();
    if (!server) {
        return HomeWidgets::buttonCard(
            QStringLiteral("connectCard"), QStringLiteral("Verbinden"),
            QStringLiteral("Dein Benutzerprofil ist bereit, mit Server verbinden"),
            QStringLiteral("verbinden"),
            on(controller_.get(), [](IndexController* c) { c->goToServerPage(); }));
    }
    QList<QWidget*> cards;
    const auto registerAgain =
        on(controller_.get(), [](IndexController* c) { c->goToServerUserManagerPage(); });
    bool codesAllowed = false;
    if (server->registrationRequired()) {
        const Account& own = *main->wallet->walletAccount;
        if (!own.userId) {
            cards << HomeWidgets::buttonCard(
                QStringLiteral("registerCard"), QStringLiteral("Registrierung erforderlich"),
                QStringLiteral("Eine Registrierung am Server ist erforderlich"),
                QStringLiteral("registrieren"), registerAgain);
        } else if (own.pubKeysOnServerValid != true) {
            cards << HomeWidgets::buttonCard(
                QStringLiteral("reRegisterCard"),
                QStringLiteral("Wiederholung der Registrierung erforderlich"),
                QStringLiteral("Eine erneute Registrierung am Server ist erforderlich, da der am "
                               "Server hinterlegte öffentliche Schlüssel nicht mit dem Schlüssel "
                               "dieses Schlüsselbundes übereinstimmt"),
                QStringLiteral("registrieren"), registerAgain);
        } else {
            codesAllowed = true;
        }
    }
    cards << HomeWidgets::buttonCard(
        QStringLiteral("browseCard"), QStringLiteral("Veranstaltungen durchstöbern"),
        QStringLiteral("Zu den Veranstaltungen und Abstimmungen"), QStringLiteral("stöbern"),
        on(controller_.get(), [](IndexController* c) { c->goToIdPage(); }));
    if (codesAllowed) {
        const bool checking = controller->checkingForCodes;
        // While a check is running the action is empty, which makes buttonCard() disable the card,
        // so a second check cannot be started from it.
        cards << HomeWidgets::buttonCard(
            QStringLiteral("codesCard"), QStringLiteral("Neue Teilnahmecodes"),
            QStringLiteral("Prüfen, ob auf dem Server neue Teilnahmecodes für Veranstaltungen für "
                           "Dich vorliegen"),
            checking ? QStringLiteral("prüfe ...") : QStringLiteral("prüfen"),
            checking ? std::function<void()>()
                     : on(controller_.get(), [](IndexController* c) { c->checkForNewKeys(); }));
    }
    // Asked again on each redraw until the server is marked as checked.
    if (!server->newKeysChecked) {
        // The key check of a newly chosen server may still be under way.
        controller->triggerCheckForNewKeys();
    }
    cards << HomeWidgets::buttonCard(QStringLiteral("serverCard"), QStringLiteral("Verbunden"),
                                     QStringLiteral("Server: ") + server->host(),
                                     QStringLiteral("trennen"),
                                     on(controller_.get(), [](IndexController* c) {
                                         // The server is dropped first, so that a redraw set off
                                         // by updateMe() already finds it gone.
                                         c->forgetServer();
                                         c->updateMe();
                                     }));
    return column(cards);
}

// Null means there is nothing to show; column() leaves such an entry out.
QWidget* IndexPage::updateCard() const {
    if (!controller_ || !controller_->updateAvailable) {
        return nullptr;
    }
    return HomeWidgets::buttonCard(
        QStringLiteral("updateCard"), QStringLiteral("Neue Version"),
        QStringLiteral("Eine neue Version ist vorhanden"), QStringLiteral("update"),
        on(controller_.get(), [](IndexController* c) { c->goToAppUpdatePage(); }));
}

// The menu is filled first because its width depends on its entries. Its right edge is then lined
// up with the button's: if that lies at x 400 and the menu is 250 wide, it opens at x 150.
void IndexPage::openMenu() {
    fillMenu();
    const QPoint below =
        menuButton_->mapToGlobal(QPoint(menuButton_->width(), menuButton_->height()));
    menu_->popup(below - QPoint(menu_->sizeHint().width(), 0));
}

void IndexPage::fillMenu() {
    // Deletes the old actions and with them their connections, so reopening the menu does not make
    // an action run twice.
    menu_->clear();
    MainController* main = MainController::to();
    const bool profile = profileEntriesEnabled(main);
    const bool update = controller_ && controller_->updateAvailable;

    const auto add = [this](const QString& text, const QString& name, bool enabled,
                            std::function<void()> action) {
        QAction* entry = menu_->addAction(buttonText(text));
        entry->setObjectName(name);
        entry->setEnabled(enabled);
        connect(entry, &QAction::triggered, this, [action] { action(); });
        return entry;
    };
    // The returned task is dropped on purpose; the coroutine runs on without it and handles its
    // own errors.
    add(QStringLiteral("Benutzerprofil exportieren"), QStringLiteral("exportEntry"), profile,
        [controller = ControllerPtr(controller_.get())] { exportWallet(controller); });
    add(QStringLiteral("Benutzerprofil löschen"), QStringLiteral("deleteEntry"), profile,
        on(controller_.get(), [](IndexController* c) { c->deleteWallet(); }));
#if !defined(Q_OS_IOS) && !defined(Q_OS_WASM)
    QAction* info =
        add(QStringLiteral("Versionsinformationen & Updates"), QStringLiteral("updateEntry"), true,
            on(controller_.get(), [](IndexController* c) { c->goToAppUpdatePage(); }));
    // The same flag puts the badge on the menu button, so the dot there leads the user to this
    // entry.
    if (update) {
        info->setIcon(HomeWidgets::badge());
    }
#endif

    QAction* extended = menu_->addAction(QStringLiteral("Erweiterter Modus"));
    extended->setObjectName(QStringLiteral("extendedEntry"));
    extended->setCheckable(true);
    extended->setChecked(main != nullptr && main->extendedAppMode);
    // triggered() passes the new check state and is sent when the user activates the entry, not by
    // setChecked(), so filling the menu does not write the setting back. The main controller is
    // looked up at the click and not captured.
    connect(extended, &QAction::triggered, this,
            [controller = ControllerPtr(controller_.get())](bool value) {
                Log::d(kTag, QStringLiteral("IndexMenu onClick extendedAppMode => new Val: ") +
                                 flag(value));
                if (MainController* m = MainController::to()) {
                    m->setExtendedAppMode(value);
                }
                if (controller) {
                    controller->updateMe();
                }
            });
    QAction* slow = menu_->addAction(QStringLiteral("Vereinfachte Darstellung (schneller)"));
    slow->setObjectName(QStringLiteral("slowMachineEntry"));
    slow->setCheckable(true);
    slow->setChecked(main != nullptr && main->slowMachine);
    connect(slow, &QAction::triggered, this,
            [controller = ControllerPtr(controller_.get())](bool value) {
                Log::d(kTag,
                       QStringLiteral("IndexMenu onClick slowMachine => new Val: ") + flag(value));
                if (MainController* m = MainController::to()) {
                    m->setSlowMachine(value);
                }
                if (controller) {
                    controller->updateMe();
                }
            });

    add(QStringLiteral("About"), QStringLiteral("aboutEntry"), true,
        on(controller_.get(), [](IndexController* c) { c->goToAboutPage(); }));
    add(QStringLiteral("Anwendung sperren"), QStringLiteral("lockEntry"), profile,
        on(controller_.get(), [](IndexController* c) { c->lockWallet(); }));
}
