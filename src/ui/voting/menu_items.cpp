/*
 * Builds a popup menu whose single row holds a check box, and the tool button that opens it. The
 * box is loaded from MainController each time the menu is about to show. A change by the user is
 * stored there first, then the screen's callback runs, so that its redraw can already read the new
 * value, and last the menu closes.
 */
#include "ui/voting/menu_items.h"

#include "core/services/main_controller.h"
#include "core/utils/log.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace {

const QString kTag = QStringLiteral("IndexMenu");
constexpr int kRowHeight = 48;

}  // namespace

QMenu* popupMenuItems(std::function<void()> updateMe, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("votingMenu"));
    auto* row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    auto* box = new QCheckBox(QStringLiteral("Vereinfachte Darstellung (schneller)"));
    box->setObjectName(QStringLiteral("slowMachine"));
    layout->addWidget(box);
    auto* entry = new QWidgetAction(menu);
    // The action takes ownership of the row and is itself a child of the menu, so deleting the
    // menu frees them all.
    entry->setDefaultWidget(row);
    entry->setData(int(MenuItems::slowMachine));
    menu->addAction(entry);

    QObject::connect(menu, &QMenu::aboutToShow, box, [box] {
        const MainController* main = MainController::to();
        // Without the blocker, loading the value would count as a change by the user: it would be
        // stored again, redraw the screen and close the menu while it opens.
        const QSignalBlocker quiet(box);
        box->setChecked(main != nullptr && main->slowMachine);
    });
    QObject::connect(box, &QCheckBox::toggled, menu, [menu, updateMe](bool value) {
        Log::d(kTag, QStringLiteral("IndexMenu onClick slowMachine => new Val: ") +
                         (value ? QStringLiteral("true") : QStringLiteral("false")));
        if (MainController* main = MainController::to()) {
            main->setSlowMachine(value);
        }
        if (updateMe) {
            updateMe();
        }
        menu->close();
    });
    QObject::connect(menu, &QMenu::triggered, menu, [](QAction* action) {
        handleMenuClick(static_cast<MenuItems>(action->data().toInt()));
    });
    return menu;
}

void handleMenuClick(MenuItems item) {
    Q_UNUSED(item)
}

QToolButton* menuButton(std::function<void()> updateMe) {
    QToolButton* button = MyAppBar::actionButton(Icons::menu(QColor::fromRgba(Theme::black54)),
                                                 QStringLiteral("Menü"));
    button->setObjectName(QStringLiteral("menuButton"));
    // The button is the menu's parent, so both go together.
    QMenu* menu = popupMenuItems(std::move(updateMe), button);
    // Opened without a nested event loop, under the button's trailing edge.
    QObject::connect(button, &QToolButton::clicked, menu, [button, menu] {
        const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
        // Moves the menu left by its own width: with the corner at x 800 and a menu 300 wide it
        // opens at x 500, and the right edges meet.
        menu->popup(corner - QPoint(menu->sizeHint().width(), 0));
    });
    return button;
}
