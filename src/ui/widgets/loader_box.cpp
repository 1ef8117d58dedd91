#include "ui/widgets/loader_box.h"

#include "ui/widgets/focus_keeper.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kIndicatorBox = 50;
constexpr int kIndicatorTop = 20;
// The band the body moves down by while covered: the indicator lies in it
// instead of on the title at the body's top.
constexpr int kBandHeight = kIndicatorTop + kIndicatorBox + 10;

// Paints the translucent layer; being on top, it also takes the clicks meant
// for the body.
class Cover : public QWidget {
public:
    explicit Cover(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(Theme::overlay));
    }
};

}  // namespace

LoaderBox::LoaderBox(QWidget* body, bool busy, QWidget* parent)
    : QWidget(parent), body_(body), cover_(new Cover(this)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Row 0 is the indicator's band while busy (see setBusy), row 1 the body.
    layout->addWidget(body_, 1, 0);
    layout->addWidget(cover_, 0, 0, 2, 1);
    layout->setRowStretch(1, 1);

    auto* coverLayout = new QVBoxLayout(cover_);
    coverLayout->setContentsMargins(0, kIndicatorTop, 0, 0);
    BusyIndicator* indicator = Widgets::loaderL();
    indicator->setFixedSize(kIndicatorBox, kIndicatorBox);
    indicator->setAccessibleName(QStringLiteral("Bitte warten"));
    coverLayout->addWidget(indicator, 0, Qt::AlignHCenter | Qt::AlignTop);
    coverLayout->addStretch();

    // It holds the focus while the body is busy: what a screen reader says then.
    cover_->setAccessibleName(QStringLiteral("Bitte warten"));
    cover_->raise();
    cover_->hide();
    setBusy(busy);
}

void LoaderBox::setBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    static_cast<QGridLayout*>(layout())->setRowMinimumHeight(0, busy ? kBandHeight : 0);
    if (busy) {
        keeper_.emplace(body_);
        cover_->show();
        // The focus waits on the cover; Tab leads from there past the body.
        if (keeper_->isHoldingFocus()) {
            cover_->setFocus(Qt::OtherFocusReason);
        }
        body_->setEnabled(false);
        return;
    }
    const bool waiting = FocusKeeper::focusIn(this) == cover_;
    body_->setEnabled(true);
    if (waiting) {
        keeper_->restore();
    }
    cover_->hide();
    keeper_.reset();
}

bool LoaderBox::isBusy() const {
    return busy_;
}
