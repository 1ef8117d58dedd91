/*
 * Shows the program's name, version and purpose above a list of delivered documents, and renders a
 * single document on a page of its own. Tapping a row pushes an AboutDocumentPageRequest with the
 * title and file name, the two values AboutDocumentPage is built from. That page reads the text
 * through AboutPage::documentText and gives it to a MarkdownView. A document that cannot be read
 * yields a German note as its text, so the page still has something to show.
 */
#include "ui/home/about_page.h"

#include "core/services/main_controller.h"
#include "core/utils/log.h"
#include "ui/home/home_widgets.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/markdown_view.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kTag = QStringLiteral("AboutPage");
constexpr int kLogoSize = 72;

QLabel* centred(const QString& text, int pixelSize, bool bold = false) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Theme::font(pixelSize, bold));
    return label;
}

QWidget* head() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(6);
    // Without a logo the picture is left out and the name moves to the top.
    if (const QPixmap logo = MyAppBar::logo(); !logo.isNull()) {
        auto* picture = new QLabel;
        picture->setAccessibleName(QStringLiteral("Logo"));
        picture->setAlignment(Qt::AlignCenter);
        picture->setPixmap(logo.scaled(QSize(kLogoSize, kLogoSize) * picture->devicePixelRatioF(),
                                       Qt::KeepAspectRatio, Qt::SmoothTransformation));
        layout->addWidget(picture);
    }
    QLabel* name = centred(QStringLiteral("Trelvo Vote"), 24, true);
    name->setObjectName(QStringLiteral("appName"));
    layout->addWidget(name);
    QLabel* version = centred(QStringLiteral("Version ") + MainController::getAppRev(), 15);
    version->setObjectName(QStringLiteral("appVersion"));
    layout->addWidget(version);
    layout->addWidget(
        centred(QStringLiteral("Das Werkzeug für vertrauenswürdige elektronische Abstimmungen auf "
                               "Trelvo-Servern."),
                Theme::bodySize));
    QLabel* authors = centred(
        QStringLiteral("Freie Software, entwickelt von einer Gemeinschaft ehrenamtlich tätiger "
                       "Menschen."),
        Theme::bodySize - 1);
    authors->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black54)));
    layout->addWidget(authors);
    return box;
}

// The tap handler holds its own copy of the document, so the row does not depend on the reference
// passed in. With no current Interaction a tap does nothing.
QWidget* documentRow(const AboutPage::Document& document) {
    auto* row = new TapRow([document] {
        Interaction* ui = Interaction::current();
        if (ui == nullptr) {
            return;
        }
        ui->push(std::make_shared<AboutDocumentPageRequest>(document.entry, document.fileName));
    });
    // The rows share this object name; the accessible name tells them apart.
    row->setObjectName(QStringLiteral("aboutEntry"));
    row->setAccessibleName(document.entry);
    auto* title = new QLabel(document.entry);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::font(16));
    auto* chevron = new QLabel(QStringLiteral("›"));
    chevron->setFont(Theme::font(22));
    chevron->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black54)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(title, 1);
    layout->addWidget(chevron);
    return row;
}

}  // namespace

// The list is created on the first call and lives until the program ends, so the returned
// reference stays valid. Its order is the order of the rows. A new document needs an entry here
// and a file of exactly that name below the path used in documentPath.
const QList<AboutPage::Document>& AboutPage::documents() {
    static const QList<Document> all{
        {QStringLiteral("View Readme"), QStringLiteral("README.md")},
        {QStringLiteral("View Changelog"), QStringLiteral("CHANGELOG.md")},
        {QStringLiteral("View License"), QStringLiteral("LICENSE.md")},
        {QStringLiteral("Contributing"), QStringLiteral("CONTRIBUTING.md")},
        {QStringLiteral("Code of conduct"), QStringLiteral("CODE_OF_CONDUCT.md")},
        {QStringLiteral("Open source Licenses"), QStringLiteral("OPEN_SOURCE_LICENSES.md")},
    };
    return all;
}

// Looks in the Qt resources: "README.md" becomes ":/assets/about/README.md". An empty result means
// that nothing exists there.
QString AboutPage::documentPath(const QString& fileName) {
    const QString path = QStringLiteral(":/assets/about/") + fileName;
    return QFile::exists(path) ? path : QString();
}

QString AboutPage::documentText(const QString& fileName) {
    QFile file(documentPath(fileName));
    // An empty name is what documentPath returns for a missing document; testing it first avoids
    // opening a file without a name. The log and the note use `fileName`, because the file object
    // has no name in that case.
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        Log::w(kTag, QStringLiteral("document missing: ") + fileName);
        return QStringLiteral("Das Dokument %1 liegt dieser Installation nicht bei.").arg(fileName);
    }
    // The documents have to be stored as UTF-8, or their umlauts and special characters come out
    // wrong.
    return QString::fromUtf8(file.readAll());
}

AboutPage::AboutPage(QWidget* parent) : Page(parent) {
    auto* entries = new QWidget;
    auto* list = new QVBoxLayout(entries);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const Document& document : documents()) {
        list->addWidget(documentRow(document));
    }
    auto* card = new CardWidget({.child = entries});

    setUpFrame({.title = QStringLiteral("About")}, new ScrollBody({head(), card}));
}

// The view is created in the initialiser list because the page takes its app bar from it. The
// document is read here, once, so an open page does not follow later changes.
AboutDocumentPage::AboutDocumentPage(const QString& title, const QString& fileName, QWidget* parent)
    : Page(parent), view_(new MarkdownView(title, AboutPage::documentText(fileName))) {
    setAppBar(view_->appBar());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view was created without a parent; adding it to the layout makes the page its owner.
    layout->addWidget(view_);
}
