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
    layout->addWidget(body_, 0, 0);
    layout->addWidget(cover_, 0, 0);

    auto* coverLayout = new QVBoxLayout(cover_);
    coverLayout->setContentsMargins(0, kIndicatorTop, 0, 0);
    BusyIndicator* indicator = Widgets::loaderL();
    indicator->setFixedSize(kIndicatorBox, kIndicatorBox);
    indicator->setAccessibleName(QStringLiteral("Bitte warten"));
    coverLayout->addWidget(indicator, 0, Qt::AlignHCenter | Qt::AlignTop);
    coverLayout->addStretch();

    cover_->raise();
    cover_->hide();
    setBusy(busy);
}

void LoaderBox::setBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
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
