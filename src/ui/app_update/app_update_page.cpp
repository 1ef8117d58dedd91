/*
 * Shows what is installed and what is available as rows of caption and value, with a button that
 * asks the controller to check. The rows are created once and keep their value labels; each
 * changed signal from the controller rewrites all five texts. Values pass through linkedText(), so
 * addresses in them become links, and a click on one is handled here rather than by the label
 * itself.
 */
#include "ui/app_update/app_update_page.h"

#include "controllers/app_update/app_update_controller.h"
#include "core/services/interaction.h"
#include "core/services/launch_url.h"
#include "ui/widgets/button_sub.h"
#include "ui/widgets/linked_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
    return line;
}

}  // namespace

AppUpdatePage::AppUpdatePage(QWidget* parent) : Page(parent) {
    auto* body = new ScrollBody;
    packageName_ = _addRow(body, QStringLiteral("Package name"));
    installed_ = _addRow(body, QStringLiteral("Installed App Rev"));
    directory_ = _addRow(body, QStringLiteral("App Directory"));
    body->addWidget(divider());
    available_ = _addRow(body, QStringLiteral("Available App Rev"));
    url_ = _addRow(body, QStringLiteral("Available App URL"));
    body->addWidget(divider());
    auto* check = new ButtonSub(QStringLiteral("Check for updates"));
    check->setObjectName(QStringLiteral("checkForUpdates"));
    // The button's action holds a guarded pointer, so a click after the controller is gone does
    // nothing.
    const QPointer<AppUpdateController> controller = controller_.get();
    check->setAction([controller] {
        if (controller) {
            controller->getAppRev();
        }
    });
    // In line with the rows' texts.
    auto* checkRow = new QWidget;
    auto* checkLayout = new QHBoxLayout(checkRow);
    checkLayout->setContentsMargins(16, 8, 16, 8);
    checkLayout->addWidget(check);
    // Takes up the spare width, so that the button stays at the left at its own size.
    checkLayout->addStretch(1);
    body->addWidget(checkRow);
    body->addWidget(divider());
    setUpFrame({.title = QStringLiteral("App Info")}, body);

    // Placed after the rows are built, because _redraw() writes to all five value labels without
    // checking them.
    if (controller_) {
        connect(controller_.get(), &AppUpdateController::changed, this, &AppUpdatePage::_redraw);
    }
    _redraw();
}

// Adds one row to the body and returns its value label, still empty; _redraw() fills it. The
// caption is not kept, since its text does not change.
QLabel* AppUpdatePage::_addRow(ScrollBody* body, const QString& title) {
    auto* row = new QWidget;
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(16, 8, 16, 8);
    rowLayout->setSpacing(2);
    auto* caption = new QLabel(title);
    caption->setFont(Theme::font(Theme::bodySize + 2));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black87)));
    auto* value = new QLabel;
    // The row title doubles as the object name by which valueLabel() finds this label, so titles
    // must be unique on the page.
    value->setObjectName(title);
    // Set explicitly because linkedText() returns HTML; automatic detection could take a short
    // value for plain text.
    value->setTextFormat(Qt::RichText);
    value->setWordWrap(true);
    value->setFont(Theme::font(Theme::bodySize));
    value->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::labelGrey)));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                   Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while it does not open links itself, and the connection
    // below depends on that signal.
    value->setOpenExternalLinks(false);
    // A failure is logged there; nothing else is to be done about it here.
    connect(value, &QLabel::linkActivated, this,
            [](const QString& link) { (void)launchURL(Interaction::current(), link); });
    rowLayout->addWidget(caption);
    rowLayout->addWidget(value);
    body->addWidget(row);
    return value;
}

QLabel* AppUpdatePage::valueLabel(const QString& rowTitle) const {
    // Searches the whole widget tree below the page. The title must match exactly, capitals
    // included; an unknown one gives null.
    return findChild<QLabel*>(rowTitle);
}

QString AppUpdatePage::linkedText(const QString& value) {
    // An empty value gets a visible placeholder, so that its row does not look broken or still
    // loading.
    if (value.isEmpty()) {
        return QStringLiteral("Not set");
    }
    return LinkedText::html(value, {.hideScheme = true});
}

// The controller's start-up work waits for the first frame; until then the rows show the state it
// had when the page was built.
void AppUpdatePage::onFirstFrame() {
    if (controller_) {
        controller_->onPostFrameCallback();
    }
}

void AppUpdatePage::_redraw() {
    packageName_->setText(linkedText(controller_->packageInfo.packageName));
    installed_->setText(linkedText(controller_->packageInfo.version));
    directory_->setText(linkedText(controller_->appDirectory));
    available_->setText(linkedText(controller_->availableRevision()));
    url_->setText(linkedText(controller_->appUrl()));
}
