#include "browser/browser_main_window.h"

#include <QAction>
#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QScreen>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QToolBar>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// What the window would like to be, and the room it leaves on the screen for
// its frame and the desktop's panels.
constexpr QSize kWantedSize(900, 760);
constexpr int kScreenMargin = 48;

// The program's icon in every size that is compiled in.
QIcon programIcon() {
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/assets/icons/hicolor"), {QStringLiteral("*.png")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (sizes.hasNext()) {
        icon.addFile(sizes.next());
    }
    return icon;
}

// The installation's extra CA certificates (TRELVO_CA_FILE, as in the
// client): a certificate they vouch for is accepted, with every other check
// of the chain and the host name still made.
bool trustedByExtraCa(const QWebEngineCertificateError& error) {
    const QString caFile = qEnvironmentVariable("TRELVO_CA_FILE");
    if (caFile.isEmpty() || !error.isOverridable()) {
        return false;
    }
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (extra.isEmpty()) {
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(extra);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return QSslCertificate::verify(error.certificateChain(), error.url().host()).isEmpty();
}

}  // namespace

BrowserMainWindow::BrowserMainWindow(const QUrl& url, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Identitätsprüfung"));
    setWindowIcon(programIcon());
    // On a small screen the window fits whole, frame included.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        const QRect room = screen->availableGeometry().adjusted(
            kScreenMargin / 2, kScreenMargin / 2, -kScreenMargin / 2, -kScreenMargin / 2);
        const QSize size = kWantedSize.boundedTo(room.size());
        setGeometry(QRect(room.center() - QPoint(size.width() / 2, size.height() / 2), size));
    } else {
        resize(kWantedSize);
    }

    // A profile without a storage name is off the record.
    profile_ = new QWebEngineProfile(this);
    view_ = new QWebEngineView(this);
    auto* page = new QWebEnginePage(profile_, view_);
    view_->setPage(page);
    connect(page, &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError error) {
        if (trustedByExtraCa(error)) {
            error.acceptCertificate();
        } else {
            error.rejectCertificate();
        }
    });
    setCentralWidget(view_);

    auto* bar = new QToolBar(this);
    bar->setMovable(false);
    QAction* reload = view_->pageAction(QWebEnginePage::Reload);
    reload->setText(QStringLiteral("Neu laden"));
    reload->setToolTip(QStringLiteral("Seite neu laden"));
    bar->addAction(reload);
    address_ = new QLineEdit(bar);
    address_->setReadOnly(true);
    address_->setObjectName(QStringLiteral("address"));
    bar->addWidget(address_);
    addToolBar(bar);

    connect(view_, &QWebEngineView::urlChanged, this,
            [this](const QUrl& shown) { address_->setText(shown.toString()); });
    connect(view_, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        setWindowTitle(title.isEmpty() ? QStringLiteral("Identitätsprüfung") : title);
    });
    address_->setText(url.toString());
    view_->load(url);
}

BrowserMainWindow::~BrowserMainWindow() {
    // The page goes before the profile it uses.
    delete view_;
}
