/*
 * Builds the program's window around one navigator, opens its first screen and, on close, removes
 * the lock file through the main controller. The flag given to the constructor decides both: it
 * selects the error screen over the home screen and later keeps closeEvent from touching the lock
 * file.
 */
#include "ui/shell/main_window.h"

#include "controllers/page_requests.h"
#include "core/services/main_controller.h"
#include "core/utils/log.h"
#include "ui/shell/navigator.h"
#include "ui/shell/page.h"
#include "ui/shell/page_factory.h"

#include <QCloseEvent>

MainWindow::MainWindow(bool storeOpenFailed, QWidget* parent)
    : QMainWindow(parent), navigator_(new Navigator(this)), storeOpenFailed_(storeOpenFailed) {
    setWindowTitle(QString::fromLatin1(title));
    setCentralWidget(navigator_);
    resize(1000, 760);
    // Registered before the first page is built, so that its builder already finds this window
    // through Interaction::current().
    Interaction::setCurrent(navigator_);
    std::shared_ptr<PageRequest> first;
    if (storeOpenFailed) {
        const MainController* main = MainController::to();
        // While the store is in use, the cause is passed empty and only the failure text goes
        // along.
        first = main != nullptr ? std::make_shared<IndexErrorPageRequest>(
                                      main->storeFailureText(),
                                      main->storeInUse ? QString() : main->storeFailureCause)
                                : std::make_shared<IndexErrorPageRequest>();
    } else {
        first = std::make_shared<IndexPageRequest>();
    }
    navigator_->setRoot(PageFactory::instance().build(first));
    Log::d(QStringLiteral("MainWindow"), QStringLiteral("first screen: ") + first->pageName());
}

MainWindow::~MainWindow() {
    // Another navigator registered since then stays current.
    if (Interaction::current() == navigator_) {
        Interaction::setCurrent(nullptr);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A second instance never wrote the lock file; it must not delete the
    // first instance's one.
    if (!storeOpenFailed_) {
        if (MainController* main = MainController::to()) {
            main->lockFileDelete();
        }
    }
    event->accept();
}
