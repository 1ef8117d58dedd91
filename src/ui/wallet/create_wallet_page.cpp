/*
 * Builds the page for setting up a profile from three cards and shows either the introduction with
 * the fields or the confirmation. What is typed goes through _onFieldChanged into the controller,
 * and _redraw then sets the widgets from the controller's state. The controller's changed signal
 * leads to the same _redraw, so visibility, texts and the finish button's action are decided in
 * one place. The cards must exist before the first _redraw, which uses their widgets unchecked.
 */
#include "ui/wallet/create_wallet_page.h"

#include "controllers/wallet/create_wallet_controller.h"
#include "ui/widgets/button_main.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Limits each single field and also the column that holds the three.
constexpr int kFieldWidth = 350;

QLabel* bodyText(const QString& text) {
    auto* label = new QLabel(text);
    // Plain text keeps the line breaks of the messages and shows any markup characters as they
    // are.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(Theme::bodySize + 1));
    return label;
}

// Adding the children to the box's layout makes the box their parent, so they are deleted with it.
QWidget* column(const QList<QWidget*>& children) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* child : children) {
        layout->addWidget(child);
    }
    return box;
}

// `child` as wide as there is room, up to `maxWidth`, in the middle.
QWidget* centred(QWidget* child, int maxWidth) {
    child->setMaximumWidth(maxWidth);
    child->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return Widgets::centred(child);
}

TextFieldWidget* field(const QString& label, const QString& hint, bool obscure,
                       const QString& objectName) {
    auto* widget =
        new TextFieldWidget({.labelText = label,
                             .hintText = hint,
                             .maxWidth = kFieldWidth,
                             .obscure = obscure,
                             .obscuringCharacter = u'*',
                             .keyboardType = TextFieldWidget::KeyboardType::visiblePassword});
    widget->setObjectName(objectName);
    return widget;
}

}  // namespace

CreateWalletPage::CreateWalletPage(QWidget* parent) : Page(parent) {
    introCard_ = _introCard();
    fieldsCard_ = _fieldsCard();
    createdCard_ = _createdCard();
    setUpFrame({.title = QStringLiteral("Benutzerprofil einrichten")},
               new ScrollBody({introCard_, fieldsCard_, createdCard_}));

    connect(controller_.get(), &CreateWalletController::changed, this, &CreateWalletPage::_redraw);
    // Starts from empty fields. The _redraw after it draws this first state without relying on a
    // signal.
    controller_->initController();
    _redraw();
    // name_ is made in _fieldsCard, so this can come only after the cards are built.
    setInitialFocus(name_->editor());
}

CreateWalletController* CreateWalletPage::controller() const {
    return controller_.get();
}

// Defined here, where the controller's full type is included.
CreateWalletPage::~CreateWalletPage() = default;

QWidget* CreateWalletPage::_introCard() {
    return new CardWidget(
        {.title = QStringLiteral("Ein Benutzerprofil für Deine persönlichen Zugangsdaten"),
         .gap = true,
         .child = bodyText(QStringLiteral(
             "Ein Benutzerprofil dient dazu, Deine persönlichen Daten zu speichern. Bitte lege "
             "ein Passwort fest, das nur Dir bekannt und schwer zu erraten ist. Es dient dazu, "
             "Dein Benutzerprofil auf diesem Gerät zu schützen und damit zu verhindern, dass "
             "jemand in Deinem Namen an Abstimmungen teilnimmt oder herausfindet, wie Du "
             "abgestimmt hast.\n\n"
             "Bitte beachte, dass es keine Möglichkeit gibt, ein verlorenes Passwort "
             "wiederherzustellen. Darum merke es Dir gut oder notiere es und bewahre es an einem "
             "sicheren Ort auf."))});
}

QWidget* CreateWalletPage::_fieldsCard() {
    name_ =
        field(QStringLiteral("Name"), QStringLiteral("Name"), false, QStringLiteral("nameField"));
    password_ = field(QStringLiteral("Passwort"), QStringLiteral("Passwort"), true,
                      QStringLiteral("passwordField"));
    repeat_ = field(QStringLiteral("Passwort wiederholen"), QStringLiteral("Passwort"), true,
                    QStringLiteral("repeatField"));
    for (TextFieldWidget* each : {name_, password_, repeat_}) {
        connect(each, &TextFieldWidget::changed, this, &CreateWalletPage::_onFieldChanged);
    }
    // Enter in the last field does the same as the finish button, under the same condition, since
    // it does not pass through the button's action.
    connect(repeat_, &TextFieldWidget::submitted, this, [this] {
        if (controller_ && controller_->allowEncrypt()) {
            _onEncrypt();
        }
    });

    fatalError_ = new QLabel;
    fatalError_->setObjectName(QStringLiteral("fatalError"));
    // The detail can hold the text of an exception, which must not be read as markup. It can be
    // selected with the mouse to be copied.
    fatalError_->setTextFormat(Qt::PlainText);
    fatalError_->setWordWrap(true);
    fatalError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fatalError_->setFont(Theme::font(Theme::bodySize));
    fatalError_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::error)));

    finish_ = new ButtonMain(QStringLiteral("Fertigstellen"));
    finish_->setObjectName(QStringLiteral("finishButton"));

    // Only the fields are held to the narrow column; the error and the button may use the card's
    // whole width.
    auto* content =
        column({centred(column({name_, password_, repeat_}), kFieldWidth), fatalError_, finish_});
    // The cast holds because column() always installs a QVBoxLayout; a change there has to be
    // followed here.
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    // Adds to the column's own spacing of 8, to set the button apart from what stands above it.
    layout->insertSpacing(layout->indexOf(finish_), 8);
    return new CardWidget({.child = content});
}

QWidget* CreateWalletPage::_createdCard() {
    auto* understood = new ButtonMain(QStringLiteral("Verstanden"));
    understood_ = understood;
    understood->setObjectName(QStringLiteral("understoodButton"));
    understood->setAction([this] {
        if (controller_) {
            controller_->onFinish();
        }
    });
    // Left empty because _redraw chooses the message.
    createdText_ = bodyText(QString());
    createdText_->setObjectName(QStringLiteral("createdText"));
    QWidget* content = column({createdText_, understood});
    return new CardWidget(
        {.title = QStringLiteral("Benutzerprofil eingerichtet"), .gap = true, .child = content});
}

// Copies all three fields whichever one changed, so the controller never compares a new password
// with an outdated repetition.
void CreateWalletPage::_onFieldChanged() {
    if (!controller_) {
        return;
    }
    // The copies must come before _redraw, which writes nameText back and empties a password field
    // whose bytes are empty. The other way round, a letter just typed would be lost.
    controller_->nameText = name_->text();
    controller_->passwordText = pwdBytesFromText(password_->text());
    controller_->repeatText = pwdBytesFromText(repeat_->text());
    _redraw();
}

void CreateWalletPage::_onEncrypt() {
    if (controller_) {
        // Runs on by itself (it may ask first); the controller redraws the page.
        controller_->onClickEncryptKeys();
    }
}

// Can run at any time and any number of times: it derives everything from the controller's state,
// and moves the focus only when the confirmation first appears.
void CreateWalletPage::_redraw() {
    if (!controller_) {
        return;
    }
    const CreateWalletController& state = *controller_;
    appBar()->setTitle(state.created ? QStringLiteral("Benutzerprofil eingerichtet")
                                     : QStringLiteral("Benutzerprofil einrichten"));
    const QString createdMessage =
        state.withoutPassword
            ? QStringLiteral(
                  "Dein Benutzerprofil wurde ohne Passwort eingerichtet. Deine persönlichen "
                  "Zugangs- und Abstimmungsdaten auf diesem Gerät sind daher nicht geschützt: "
                  "Jeder, der diesen Rechner benutzt, kann mit Deinem Profil abstimmen.\n\n"
                  "Wenn Du Dein Profil schützen möchtest, richte ein neues Benutzerprofil mit "
                  "Passwort ein, bevor Du Teilnahmecodes einlöst.")
            : QStringLiteral(
                  "Dein Passwort wurde erfolgreich gespeichert und wird ab sofort dafür "
                  "verwendet, Deine persönlichen Zugangs- und Abstimmungsdaten auf diesem Gerät "
                  "zu schützen.\n\n"
                  "Bitte notiere das Passwort an einem sicheren Ort, damit Du es gegebenenfalls "
                  "nachschlagen kannst. Wenn Du das Passwort verlierst, gibt es keine "
                  "Möglichkeit, das Benutzerprofil wiederherzustellen. Der Zugriff auf bereits "
                  "eingelöste Teilnahmecodes und die Teilnahme an den betreffenden Abstimmungen "
                  "ist dann nicht mehr möglich.");
    // Set on every redraw, even while the card is hidden, so that text and description are in
    // place before the button receives the focus below.
    createdText_->setText(createdMessage);
    // The confirmation is read out with the button that has the focus.
    understood_->setAccessibleDescription(createdMessage);
    // Has to be asked before setVisible changes the answer. Later redraws find the card shown and
    // leave the focus where the user has put it.
    const bool createdNow = state.created && createdCard_->isHidden();
    // The confirmation first, so that the focus can go to it before the
    // fields that had it go away (not through the back button).
    createdCard_->setVisible(state.created);
    if (createdNow) {
        understood_->setFocus(Qt::OtherFocusReason);
    }
    introCard_->setVisible(!state.created);
    fieldsCard_->setVisible(!state.created);
    // The fields follow the controller when it empties them (initController).
    name_->setText(state.nameText);
    // Only emptying is carried back to the password fields. The controller holds bytes, not the
    // typed text, and a filled field already shows what the user entered.
    if (state.passwordText.empty()) {
        password_->setText(QString());
    }
    if (state.repeatText.empty()) {
        repeat_->setText(QString());
    }
    // The text is set each time but seen only with fatalError; the detail may be empty, leaving
    // just the first line.
    fatalError_->setVisible(state.fatalError);
    fatalError_->setText(QStringLiteral("Fatal Error: Can not create keys\n\n") +
                         state.fatalErrorDetail);
    // Decided anew after each keystroke and each signal: with matching passwords, the name "A"
    // leaves the button without an action and "Al" gives it one. created is tested here because
    // allowEncrypt does not look at it.
    if (state.allowEncrypt() && !state.created) {
        finish_->setAction([this] { _onEncrypt(); });
    } else {
        finish_->setAction({});
    }
}
