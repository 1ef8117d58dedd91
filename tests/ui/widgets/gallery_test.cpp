// Draws every common control on screens like the program's, and keeps the
// pictures in the build folder for looking at them.
#include "support/gui/screenshot.h"
#include "ui/widgets/button_main.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/markdown_view.h"
#include "ui/widgets/masked_input_validator.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/read_more_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/text_field_widget.h"
#include "ui/widgets/text_label.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The tests build a page with screen() and hand it to shoot(). What is checked is that the window
// appears and the picture is saved; no pixels are compared, so a change in looks does not fail
// here.
class GalleryTest : public ::testing::Test {
protected:
    // Done once before the first test of the suite, so the widgets are built with the theme
    // already in place.
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    // A screen as the pages build it: title bar over a body in a busy cover.
    static QWidget* screen(MyAppBar* appBar, QWidget* body, LoaderBox** box = nullptr) {
        // The page has no parent, so the caller owns it. Adding the title bar and the loader to
        // its layout makes them its children, and they are deleted with it.
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(appBar);
        LoaderBox* loader = Widgets::loaderBox(body, false);
        // The stretch gives the body all the height the title bar leaves.
        layout->addWidget(loader, 1);
        // The loader is handed out only on request, for a test that wants to switch the busy state
        // itself.
        if (box != nullptr) {
            *box = loader;
        }
        return page;
    }

    // The ASSERT needs a function returning void, and on failure it leaves this function only: the
    // calling test goes on, but is marked as failed.
    static void shoot(QWidget* widget, const QString& name, QSize size) {
        widget->resize(size);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        // Keeps the event loop running for a moment, so that layout and paint events still queued
        // after the exposure are handled before the picture is taken.
        QTest::qWait(50);
        // An empty result counts as a picture that was not saved.
        EXPECT_FALSE(saveScreenshot(widget, name).isEmpty()) << name.toStdString();
    }
};

QLabel* text(const QString& content) {
    // A QLabel does not wrap by default, and a long text would then ask for the width of its
    // longest line.
    auto* label = new QLabel(content);
    label->setWordWrap(true);
    return label;
}

TEST_F(GalleryTest, ButtonsCardsAndFields) {
    // The two submit buttons have the same text, permission and action, so any difference between
    // them in the picture comes from the busy state.
    auto* submitBusy = new ButtonSubmit(QStringLiteral("Profil entsperren"));
    submitBusy->setAllowed(true);
    submitBusy->setAction([] {});
    submitBusy->setBusy(true);
    auto* submitReady = new ButtonSubmit(QStringLiteral("Profil entsperren"));
    submitReady->setAllowed(true);
    submitReady->setAction([] {});
    auto* main = new ButtonMain(QStringLiteral("Neues Profil erstellen"));
    main->setAction([] {});
    auto* voting = new ButtonMain(QStringLiteral("Stimme abgeben"), ButtonMain::styleVoting);
    voting->setAction([] {});
    // No setAction() here, so the picture shows how the button looks without an action; sub3 does
    // the same for the small buttons.
    auto* disabled = new ButtonMain(QStringLiteral("Ohne Aktion"));

    auto* buttons = new QWidget;
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    // The element type is spelled out because the pointers are of different classes and a bare
    // braced list could not settle on one. The order of the list is the order on the screen, here
    // and for the fields below.
    for (QWidget* button : QList<QWidget*>{main, submitReady, submitBusy, disabled, voting}) {
        column->addWidget(button);
    }

    auto* sub1 = new ButtonSub(QStringLiteral("Alle"));
    sub1->setAction([] {});
    auto* sub2 = new ButtonSub(QStringLiteral("Aktiv"));
    sub2->setAction([] {});
    auto* sub3 = new ButtonSub(QStringLiteral("Beendet"));

    // Designated initialisers must keep the order in which the members are declared; members left
    // out keep their defaults.
    auto* password = new TextFieldWidget({.labelText = QStringLiteral("Passwort"),
                                          .hintText = QStringLiteral("Passwort eingeben"),
                                          .obscure = true,
                                          .obscuringCharacter = u'*'});
    password->setText(QStringLiteral("geheim"));
    auto* code = new TextFieldWidget(
        {.labelText = QStringLiteral("Teilnahmecode"),
         .errorText = QStringLiteral("Der Teilnahmecode ist ungültig."),
         .inputFormatter = new MaskedInputValidator(QStringLiteral("####-####-####"))});
    // Fills 10 of the 12 places of the mask, so the field shows an unfinished code together with
    // its error text.
    code->setText(QStringLiteral("ABCD-1234-XY"));
    // Gets no text, so that the hint can be seen; the password field has a hint as well, but is
    // filled.
    auto* name = new TextFieldWidget(
        {.labelText = QStringLiteral("Profilname"), .hintText = QStringLiteral("z. B. Verein")});
    auto* comment = new TextFieldWidget({.labelText = QStringLiteral("Kommentar"),
                                         .maxLines = 4,
                                         .keyboardType = TextFieldWidget::KeyboardType::multiline});
    // Two lines of text in a field set to four.
    comment->setText(QStringLiteral("Erste Zeile des Kommentars\nund eine zweite"));

    auto* fields = new QWidget;
    auto* fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    for (QWidget* field : QList<QWidget*>{name, password, code, comment}) {
        fieldColumn->addWidget(field);
    }

    // This row becomes the heading of the last card through titleRow, where the other cards pass a
    // plain title.
    auto* tile = CardWidget::listTileTitle(
        Widgets::loaderM(), QStringLiteral("Mitgliederversammlung 2024"),
        text(QStringLiteral("3 Abstimmungen aktiv")),
        MyAppBar::actionButton(Icons::arrowBack(QColor::fromRgba(Theme::black54))));
    auto* body = new ScrollBody({
        new CardWidget({.title = QStringLiteral("Profil"), .gap = true, .child = buttons}),
        new TextLabel(QStringLiteral("Veranstaltungsfilter:"), {sub1, sub2, sub3}),
        new CardWidget({.title = QStringLiteral("Eingaben"), .gap = true, .child = fields}),
        new CardWidget({.titleRow = tile, .onTap = [] {}}),
    });
    auto* appBar = new MyAppBar(
        QStringLiteral("Trelvo@Client"),
        {MyAppBar::actionButton(Icons::eye(QColor::fromRgba(Theme::black54), false))}, true);
    // Deletes the page and everything below it at the end of the test, while the application
    // object still exists.
    std::unique_ptr<QWidget> page(screen(appBar, body));
    shoot(page.get(), QStringLiteral("widgets_controls"), {720, 1080});
}

TEST_F(GalleryTest, BusyScreenWithErrorBar) {
    auto* body = new ScrollBody({
        new CardWidget({.title = QStringLiteral("Server auswählen"),
                        .gap = true,
                        .child = text(QStringLiteral("Die Serverliste wird geladen …"))}),
        new CardWidget({.title = QStringLiteral("Veranstaltungen"),
                        .child = new ReadMoreText(QStringLiteral(
                            "Die jährliche Versammlung aller Mitglieder. Auf der Tagesordnung "
                            "stehen der Haushalt, die Änderung der Satzung, die Wahl des "
                            "Vorstands und verschiedene Anträge der Ortsgruppen, über die "
                            "nacheinander abgestimmt wird."))}),
    });
    auto* appBar = new MyAppBar(QStringLiteral("Server"));
    appBar->setBackButtonVisible(true);
    LoaderBox* box = nullptr;
    // screen() fills box here, which makes the setBusy() call on the next line possible.
    std::unique_ptr<QWidget> page(screen(appBar, body, &box));
    box->setBusy(true);
    auto* bar = new ErrorMessageSnackBar(page.get());
    // The page gets its final size before the error is set. shoot() asks for the same 720 x 600
    // again, so the bar is not moved by a later resize.
    page->resize(720, 600);
    ServerResponse response;
    // The message contains a line break, so the bar is drawn with more than one line of text.
    response.setErrorMessage(QStringLiteral(
        "Could not convert server's YAML message:\n mapping values are not allowed"));
    bar->setError(response);
    // The page is not shown until shoot(), so whatever setError() has queued is delivered first.
    QCoreApplication::processEvents();
    shoot(page.get(), QStringLiteral("widgets_busy_error"), {720, 600});
}

TEST_F(GalleryTest, MarkdownAndReadMore) {
    // The sample mixes Markdown and raw HTML on purpose: bold text in both notations, a div with
    // the h1 class, a list and a link. The view is a window of its own and needs no screen()
    // around it.
    MarkdownView view(QStringLiteral("Information"),
                      QStringLiteral("# Abstimmung über den Haushalt\n\n"
                                     "Bitte lesen Sie den **Entwurf** vor der Abstimmung. "
                                     "Der Vorstand empfiehlt <b>Zustimmung</b>.\n\n"
                                     "<div class=\"h1\">Die Abstimmung endet am Freitag.</div>\n\n"
                                     "- Einnahmen: 12.000 €\n- Ausgaben: 11.500 €\n\n"
                                     "Mehr unter [trelvo.example](https://trelvo.example)."));
    shoot(&view, QStringLiteral("widgets_markdown"), {600, 480});

    QStringList lines;
    // Ten lines are well above the three that a collapsed text shows.
    for (int i = 1; i <= 10; ++i) {
        lines << QStringLiteral("Punkt %1 der Tagesordnung").arg(i);
    }
    auto* collapsed = new ReadMoreText(lines.join(u'\n'));
    auto* expanded = new ReadMoreText(lines.join(u'\n'));
    // The text starts collapsed, so one toggle() opens it. Both cards hold the same lines and can
    // be compared directly.
    expanded->toggle();
    auto* body = new ScrollBody(
        {new CardWidget({.title = QStringLiteral("Eingeklappt"), .child = collapsed}),
         new CardWidget({.title = QStringLiteral("Ausgeklappt"), .child = expanded})});
    std::unique_ptr<QWidget> page(screen(new MyAppBar(QStringLiteral("Veranstaltungen")), body));
    shoot(page.get(), QStringLiteral("widgets_read_more"), {500, 700});
}

}  // namespace
