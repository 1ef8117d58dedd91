/*
 * Builds the screen on which a participation code is entered for one event, and keeps it in step
 * with an EventController. The constructor creates every card once; from then on redraw() only
 * shows, hides and updates them. Typed text goes to the controller through onInputChanged, the
 * controller's changed signal runs redraw(), and redraw() writes the controller's text back into
 * the field where the two differ. Whether that controller is shared with the event list or belongs
 * to this page is settled by controllerFor before the first widget exists.
 */
#include "ui/event/event_lot_page.h"

#include "core/objects/api_server.h"
#include "core/objects/voting_event.h"
#include "core/services/controller_registry.h"
#include "core/services/interaction.h"
#include "core/utils/log.h"
#include "core/utils/s_util_date.h"
#include "ui/event/event_icons.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/masked_input_validator.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb kRed = 0xFFF44336;
constexpr int kIcon = 32;
constexpr int kTextSize = 15;

const QString kWrongCodeTitle =
    QStringLiteral("Teilnahmecodes für diese Abstimmung konnten nicht entschlüsselt werden");
const QString kWrongCodeText = QStringLiteral(
    "Der Veranstaltungsleiter hat Dir bereits einen verschlüsselten Teilnahmecode hinterlegt, "
    "welcher von dieser Trelvo App abgerufen wurde, die App konnte den Teilnahmecode jedoch "
    "nicht entschlüsseln.\n\nDie wahrscheinlichste Ursache dafür ist, dass Du Dich erneut, mit "
    "einem anderen Gerät, registriert hast, nachdem der Teilnahmecode verschlüsselt wurde.\n\n"
    "Lösungsvorschläge:\n\n- Wenn Du das ursprüngliche Benutzerprofil exportiert und "
    "gespeichert hast, importiere dieses in diese App.\n\n- Wenn das ursprüngliche "
    "Benutzerprofil sich auf einem anderen Gerät befindet, welches Du jetzt nutzen kannst, "
    "wechsle zu dem anderen Gerät und rufe 'Neue Teilnahmecodes' erneut auf\n\n- Wende Dich an "
    "den Veranstaltungsleiter, damit er für Dich Deinen Teilnahmecode erneut verschlüsseln und "
    "auf den Server hinterlassen kann");

QLabel* textLabel(const QString& text, QRgb color = Theme::black87) {
    auto* label = new QLabel(text);
    // Event data such as the short description is shown literally; markup in it is not
    // interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(kTextSize));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
    return label;
}

// `owner` only supplies the pixel ratio, since the new label has no parent or screen of its own
// yet. At a ratio of 2 the 32 pixel icon is requested with up to 64 device pixels a side, while
// the label stays 32 wide.
QLabel* iconLabel(const QIcon& icon, const QString& name, const QWidget* owner) {
    auto* label = new QLabel;
    label->setAccessibleName(name);
    label->setPixmap(icon.pixmap(QSize(kIcon, kIcon), owner->devicePixelRatioF()));
    label->setFixedSize(kIcon, kIcon);
    return label;
}

// The event list's controller when that list opened the page for `event`.
// Otherwise (the home screen's code entry) one of the page's own, kept out of
// the registry: an event list further down keeps its controller.
ControllerLease<EventController> controllerFor(std::shared_ptr<ApiServer> server,
                                               const std::shared_ptr<VotingEvent>& event) {
    // The match is by object, not by id: another VotingEvent object with the same id gets a
    // controller of its own. A null event never matches, even if the list has no current event
    // either. In the shared case `server` is not used.
    if (const EventController* listed = ControllerRegistry::instance().find<EventController>();
        listed != nullptr && event && listed->currentEvent == event) {
        return ControllerLease<EventController>(Lease::shared);
    }
    auto own = std::make_unique<EventController>(ControllerRegistry::instance().context());
    own->initController(std::move(server));
    own->currentEvent = event;
    return ControllerLease<EventController>(std::move(own));
}

}  // namespace

// controllerFor reads the member event_, because the parameter has already been moved from. This
// depends on event_ being declared before controller_ in the class, as members are initialised in
// that order.
EventLotPage::EventLotPage(std::shared_ptr<ApiServer> server, std::shared_ptr<VotingEvent> event,
                           QWidget* parent)
    : Page(parent),
      event_(std::move(event)),
      controller_(controllerFor(std::move(server), event_)) {
    // The builder calls do more than return cards: they also set field_, codeCard_, submit_,
    // submitCard_, notice_ and back_. redraw() uses these, loader_ and errorBar_ without null
    // checks, so all of them must exist before the signal is connected and redraw() runs for the
    // first time.
    auto* body = new ScrollBody(
        {_head(), _lotCode(), _submitLotCodeBtn(), _wrongLotCodeExists(), _nextWoRegister()});
    loader_ = Widgets::loaderBox(body, false);
    setUpFrame({.title = QStringLiteral("Anmeldung")}, loader_);
    errorBar_ = new ErrorMessageSnackBar(this);

    connect(controller_.get(), &EventController::changed, this, &EventLotPage::redraw);
    // Brings in the state the controller already has, such as a text it holds for the field,
    // without waiting for its next change.
    redraw();
    field_->editor()->setFocus();
}

// The heading reads "date, name", or just the name when the event has no date, and is empty
// without an event. redraw() does not touch this card, so it keeps what the event held when the
// page was built.
QWidget* EventLotPage::_head() const {
    QString title = event_ ? event_->name : QString();
    if (event_ && event_->date) {
        title = SUtilDate::shortDate(*event_->date, QLocale(QLocale::German, QLocale::Germany)) +
                QStringLiteral(", ") + title;
    }
    QLabel* description =
        textLabel(event_ ? event_->clientData.shortDescription : QString(), Theme::black54);
    description->setVisible(!description->text().isEmpty());
    QLabel* heading = CardWidget::titleStyled(title);
    heading->setObjectName(QStringLiteral("eventHeading"));
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return new CardWidget({.titleRow = CardWidget::listTileTitle(
                               iconLabel(Icons::calendar(QColor::fromRgba(Theme::black54)),
                                         QStringLiteral("Veranstaltung"), this),
                               heading, description)});
}

QWidget* EventLotPage::_lotCode() {
    const LotCodeRules rules = event_ ? event_->lotCodeRules : LotCodeRules{};
    TextFieldWidget::Params params;
    params.labelText = QStringLiteral("Teilnahmecode");
    // The mask doubles as the hint, so the empty field shows the shape of the code.
    params.hintText = rules.pattern;
    params.obscuringCharacter = u'#';
    // Without a pattern there is no mask: the text stays as typed.
    params.inputFormatter =
        rules.pattern.isEmpty() ? nullptr : new MaskedInputValidator(rules.pattern);
    params.keyboardType = rules.isNumeric() ? TextFieldWidget::KeyboardType::number
                                            : TextFieldWidget::KeyboardType::text;
    field_ = new TextFieldWidget(params);
    field_->setObjectName(QStringLiteral("lotCodeField"));
    connect(field_, &TextFieldWidget::changed, this, [this](const QString& text) {
        if (controller_) {
            controller_->onInputChanged(text);
        }
    });
    // Enter sends the code as it is, without waiting for the check characters.
    connect(field_, &TextFieldWidget::submitted, this, [this] {
        if (controller_) {
            controller_->onEventLotCodeSubmit();
        }
    });

    // Kept as a member so that redraw() can hide the explanation and the field together.
    codeCard_ = new CardWidget(
        {.titleRow = CardWidget::listTileTitle(
             nullptr, QStringLiteral("Bitte gebe Deinen Teilnahmecode ein"),
             textLabel(QStringLiteral("Um mit abzustimmen, ist ein Teilnahmecode erforderlich. Du "
                                      "erhältst diesen in der Regel vom Veranstaltungsleiter."),
                       Theme::black54)),
         .gap = true,
         .child = field_});
    return codeCard_;
}

// The button is marked as allowed once and stays so. What a press does is decided by redraw(),
// which gives it the submit action or an empty one.
QWidget* EventLotPage::_submitLotCodeBtn() {
    submit_ = new ButtonSubmit(QStringLiteral("Anmelden"));
    submit_->setObjectName(QStringLiteral("submitLotCode"));
    submit_->setAllowed(true);
    submitCard_ = new CardWidget({.child = submit_});
    return submitCard_;
}

// The notice is built for every event, whether or not a code is broken, and redraw() alone decides
// if it is visible. That way a change of the account needs no rebuilding of the page.
QWidget* EventLotPage::_wrongLotCodeExists() {
    back_ = new ButtonSubmit(QStringLiteral("Zurück"));
    back_->setObjectName(QStringLiteral("wrongLotCodeBack"));
    back_->setAllowed(true);
    // The Interaction is looked up at the press, not stored, so without a current one the button
    // does nothing.
    back_->setAction([] {
        if (Interaction* ui = Interaction::current()) {
            ui->pop();
        }
    });
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    QLabel* text = textLabel(kWrongCodeText);
    text->setObjectName(QStringLiteral("wrongLotCodeText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    column->addWidget(back_);
    notice_ = new CardWidget({.titleRow = CardWidget::listTileTitle(
                                  iconLabel(EventIcons::badge(QColor::fromRgba(kRed)),
                                            QStringLiteral("Teilnahmecode ungültig"), this),
                                  kWrongCodeTitle),
                              .gap = true,
                              .child = content});
    notice_->setObjectName(QStringLiteral("wrongLotCodeExists"));
    return notice_;
}

// Opens the votings of event_ without looking at the code field. The card is not kept as a member
// and redraw() leaves it alone, so this way on stays visible beside the code card as well as
// beside the notice.
QWidget* EventLotPage::_nextWoRegister() {
    next_ = new QPushButton(QStringLiteral("Weiter ohne Anmeldung (Abstimmen nicht möglich)"));
    next_->setObjectName(QStringLiteral("nextWithoutSignIn"));
    next_->setFlat(true);
    next_->setCursor(Qt::PointingHandCursor);
    next_->setFont(Theme::font(kTextSize));
    next_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }"
                                        "QPushButton:hover { background: rgba(0,0,0,15); }")
                             .arg(Theme::css(Theme::blueAccent)));
    connect(next_, &QPushButton::clicked, this, [this] {
        if (controller_ && event_) {
            controller_->goToVotingPage(event_);
        }
    });
    return new CardWidget({.child = next_});
}

void EventLotPage::onShownAgain() {
    redraw();
}

// Sets the page to the controller's present state and may run at any time after construction. It
// can lead to a further run of itself through onInputChanged, so it must stay harmless when
// repeated.
void EventLotPage::redraw() {
    if (!controller_) {
        return;
    }
    const EventController& c = *controller_;
    const bool busy = c.serverResponse.busy;
    loader_->setBusy(busy);

    const std::shared_ptr<Account> account = event_ ? c.accountForEvent(*event_) : nullptr;
    // Only an account that exists but is not valid counts as undecryptable. No account at all is
    // the ordinary case of someone not signed in yet: account null or valid shows the submit card,
    // account invalid shows the notice in its place.
    const bool undecryptable = account && !account->isValidAccount();
    if (!c.currentEvent) {
        Log::d(c.tag, QStringLiteral("_lotCode: no current event (event: %1, account: %2)")
                          .arg(event_ ? event_->id : QStringLiteral("null"),
                               account ? QStringLiteral("yes") : QStringLiteral("null")));
    }
    // The code card also needs a current event in the controller; the submit card depends on the
    // account alone.
    codeCard_->setVisible(!undecryptable && c.currentEvent);
    submitCard_->setVisible(!undecryptable);
    notice_->setVisible(undecryptable);

    // Comparing first keeps a redraw caused by typing from writing the same text back into the
    // field being edited.
    if (field_->text() != c.lotCodeTextController) {
        field_->setText(c.lotCodeTextController);
        // The mask of this event may reshape a text typed for another one;
        // the controller then takes what the field shows, so that the check
        // and Enter use the text on screen.
        if (field_->text() != c.lotCodeTextController) {
            // If the mask turns a held "AB12" into "12", the controller is given "12". Once it
            // holds that same text, the next run skips this block, which ends the cycle.
            controller_->onInputChanged(field_->text());
            // The button, the busy marks and the error bar are left to the redraw that follows
            // when the controller reports the new text as a change.
            return;
        }
    }
    submit_->setBusy(busy);
    // The action is set anew on each run, so the button follows the controller's check of the
    // text. Enter in the field does not pass through here and submits regardless.
    if (c.votingAllowNext()) {
        submit_->setAction([this] {
            if (controller_) {
                controller_->onEventLotCodeSubmit();
            }
        });
    } else {
        submit_->setAction({});
    }
    back_->setBusy(busy);
    errorBar_->setError(c.serverResponse);
}
