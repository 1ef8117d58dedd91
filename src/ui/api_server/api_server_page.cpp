/*
 * Shows the controller's servers as a column of tappable tiles with a line under each. The page
 * builds its frame once, then redraws on the controller's changed signal: busy cover, list and
 * error bar are set from the controller's state. A tap runs the tile's stored action, which hands
 * the server back to the controller. That may change the list while the tile's own event handler
 * is still running, so actions are copied before the call and old tiles are deleted later.
 */
#include "ui/api_server/api_server_page.h"

#include "controllers/api_server/api_server_controller.h"
#include "core/objects/api_server.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 24;
// Room for a title of two lines and a line of community text.
constexpr int kThreeLineHeight = 88;

// Two chain links crossing, drawn as outlines at the icon colour.
class LinkIcon : public QWidget {
public:
    LinkIcon() { setFixedSize(kIconSize, kIconSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(Theme::black54), 2.0));
        // The origin moves to the centre, so that the rotation and the offsets below are symmetric
        // around it.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(-45);
        // Each link is 11 by 7 with a corner radius of half its height, which gives round ends.
        // Shifted by 4 either way, they span -9.5 to 1.5 and -1.5 to 9.5, so they overlap by 3 in
        // the middle.
        const QRectF link(-5.5, -3.5, 11, 7);
        painter.drawRoundedRect(link.translated(-4, 0), 3.5, 3.5);
        painter.drawRoundedRect(link.translated(4, 0), 3.5, 3.5);
    }
};

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
    return line;
}

}  // namespace

ServerListTile::ServerListTile(const QString& title, const QString& subtitle,
                               std::function<void()> onTap, QWidget* parent)
    : QFrame(parent),
      onTap_(std::move(onTap)),
      title_(new QLabel(title)),
      subtitle_(new QLabel(subtitle)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Repaints the tile when the pointer enters or leaves; paintEvent relies on this for its hover
    // shade.
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(kThreeLineHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(Theme::font(Theme::bodySize + 2));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black87)));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setFont(Theme::font(Theme::bodySize));
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::labelGrey)));
    subtitle_->setVisible(!subtitle.isEmpty());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(32);
    layout->addWidget(new LinkIcon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The stretch above and the one below keep the texts centred when the tile is taller than they
    // need.
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    layout->addLayout(texts, 1);
}

void ServerListTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // The press only arms the tile; the action waits for the release. The event is not passed to
    // the base class, which would ignore it and let it go on to the parent.
    pressed_ = true;
    update();
}

void ServerListTile::mouseReleaseEvent(QMouseEvent* event) {
    // Counts as a tap only if the press began on this tile and the pointer is still over it, so
    // dragging off before letting go cancels it.
    const bool tapped = pressed_ && event->button() == Qt::LeftButton &&
                        rect().contains(event->position().toPoint());
    // Reset before the action runs, since that may take this tile out of the list.
    pressed_ = false;
    update();
    if (tapped) {
        tap();
    }
}

void ServerListTile::tap() {
    if (onTap_) {
        // A copy: the tap may redraw the list and so delete this item.
        const std::function<void()> action = onTap_;
        action();
    }
}

void ServerListTile::keyPressEvent(QKeyEvent* event) {
    const bool confirm = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                         event->key() == Qt::Key_Enter;
    // Other keys, and any key on a tile without an action, go to the base class so that the parent
    // widgets can still handle them.
    if (!confirm || !onTap_) {
        QFrame::keyPressEvent(event);
        return;
    }
    // Copied for the same reason as in tap().
    const std::function<void()> action = onTap_;
    action();
}

void ServerListTile::paintEvent(QPaintEvent*) {
    // At rest nothing is painted. Hover or focus gives a faint black shade (alpha 10 of 255), a
    // press a stronger one (24). The labels and the icon are child widgets and appear on top of
    // it.
    if (!pressed_ && !hasFocus() && !underMouse()) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, pressed_ ? 24 : 10));
}

ApiServerPage::ApiServerPage(QWidget* parent) : Page(parent) {
    auto* subtitle =
        new QLabel(QStringLiteral("Wähle den Server aus, mit dem Du arbeiten möchtest"));
    subtitle->setWordWrap(true);
    subtitle->setFont(Theme::font(Theme::bodySize));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::labelGrey)));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("serverList"));
    listLayout_ = new QVBoxLayout(list);
    listLayout_->setContentsMargins(0, 8, 0, 0);
    listLayout_->setSpacing(0);
    auto* card = new CardWidget(
        {.titleRow = CardWidget::listTileTitle(nullptr, static_cast<QWidget*>(nullptr), subtitle),
         .child = list});

    loader_ = Widgets::loaderBox(new ScrollBody({card}), false);
    setUpFrame({.title = QStringLiteral("Mit Server verbinden")}, loader_);
    errorBar_ = new ErrorMessageSnackBar(this);

    // Connected before the first redraw, which fills the page from the state the controller
    // already has. The widgets that _redraw() uses must exist by now.
    if (controller_) {
        connect(controller_.get(), &ApiServerController::changed, this, &ApiServerPage::_redraw);
    }
    _redraw();
}

// The controller decides whether the page may be left.
QCoro::Task<bool> ApiServerPage::onWillPop() {
    co_return co_await controller_->onWillPop();
}

QList<ServerListTile*> ApiServerPage::tiles() const {
    QList<ServerListTile*> found;
    for (int i = 0; i < listLayout_->count(); ++i) {
        // The layout holds dividers between the tiles; the cast skips them. Replaced tiles that
        // still await deletion are no longer in the layout and so are not found.
        if (auto* tile = qobject_cast<ServerListTile*>(listLayout_->itemAt(i)->widget())) {
            found.append(tile);
        }
    }
    return found;
}

void ApiServerPage::onFirstFrame() {
    if (controller_) {
        controller_->initController();
    }
}

void ApiServerPage::_redraw() {
    loader_->setBusy(controller_->serverResponse.busy);
    _rebuildList();
    errorBar_->setError(controller_->serverResponse);
}

void ApiServerPage::_rebuildList() {
    QStringList titles;
    for (const auto& server : controller_->serverList) {
        titles << ApiServerController::itemTitle(*server);
    }
    // The servers are compared by pointer, not by content. The titles are compared as well,
    // because the same server object can come to have a different title.
    if (controller_->serverList == shownServers_ && titles == shownTitles_) {
        return;
    }
    shownServers_ = controller_->serverList;
    shownTitles_ = titles;
    // takeAt() hands over only the layout item; the widget stays a child of the list and has to be
    // removed separately.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Later: the item being tapped may be what asked for this redraw.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The tile's action can outlive the controller, so it holds a guarded pointer that turns null.
    // The server is held by shared pointer and stays valid after the controller replaces its list.
    const QPointer<ApiServerController> controller = controller_.get();
    for (qsizetype i = 0; i < qsizetype(shownServers_.size()); ++i) {
        const std::shared_ptr<ApiServer> server = shownServers_[size_t(i)];
        listLayout_->addWidget(
            new ServerListTile(titles[i], server->community, [controller, server] {
                if (controller) {
                    controller->onServerSelected(server);
                }
            }));
        listLayout_->addWidget(divider());
    }
}
