#include "ui/shell/accessible_widgets.h"

#include "ui/api_server/api_server_page.h"
#include "ui/voting/vote_controls/vote_popup_page.h"
#include "ui/voting/vote_controls/voting_icon_widget.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/heading.h"
#include "ui/widgets/read_more_text.h"
#include "ui/widgets/tappable_widget.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>

namespace {

// The text of the first label in `widget` that shows one: a row's title.
QString firstLabelText(const QWidget* widget) {
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        QString text = label->text();
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        }
        text = text.simplified();
        if (!text.isEmpty() && !label->isHidden()) {
            return text;
        }
    }
    return {};
}

// A drawn control that acts when tapped: a button to assistive tools, named
// by its own name or else by the title it shows, pressed through its tap.
template <typename Tappable>
class TappableInterface : public QAccessibleWidget {
public:
    explicit TappableInterface(Tappable* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = firstLabelText(widget());
        }
        return text;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& action) override {
        if (action == pressAction() && widget()->isEnabled()) {
            static_cast<Tappable*>(widget())->tap();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// A description cut short: a link ("Show more" / "Show less") while it has
// one, else plain text.
class ReadMoreInterface : public QAccessibleWidget {
public:
    explicit ReadMoreInterface(ReadMoreText* widget)
        : QAccessibleWidget(widget, QAccessible::StaticText) {}

    [[nodiscard]] ReadMoreText* readMore() const { return static_cast<ReadMoreText*>(widget()); }

    QAccessible::Role role() const override {
        return readMore()->hasLink() ? QAccessible::Link : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return readMore()->displayedText().simplified();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (readMore()->hasLink()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& action) override {
        if (action == pressAction() && readMore()->hasLink()) {
            readMore()->toggle();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// A section title: a heading named by its text.
class HeadingInterface : public QAccessibleWidget {
public:
    explicit HeadingInterface(HeadingLabel* label)
        : QAccessibleWidget(label, QAccessible::Heading) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return static_cast<QLabel*>(widget())->text().simplified();
        }
        return QAccessibleWidget::text(t);
    }
};

// A vote button of a row where one is the chosen one: one of a group of
// radio buttons, checked while it is the option's vote.
class VoteChoiceInterface : public TappableInterface<VotingIconWidget> {
public:
    using TappableInterface::TappableInterface;

    QAccessible::Role role() const override { return QAccessible::RadioButton; }

    QAccessible::State state() const override {
        QAccessible::State state = TappableInterface::state();
        state.checkable = true;
        state.checked = static_cast<VotingIconWidget*>(widget())->isChecked();
        return state;
    }
};

// The vote buttons: a choice in a ballot row, the toolkit's button where
// one acts by itself, else a shown vote.
QAccessibleInterface* describeVoteButton(VotingIconWidget* button) {
    if (button->isCheckable()) {
        return new VoteChoiceInterface(button);
    }
    return button->hasTapAction() ? nullptr
                                  : new QAccessibleWidget(button, QAccessible::StaticText);
}

QAccessibleInterface* describe(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    if (className == QLatin1String("HeadingLabel")) {
        return new HeadingInterface(static_cast<HeadingLabel*>(widget));
    }
    if (className == QLatin1String("TappableWidget")) {
        auto* tappable = static_cast<TappableWidget*>(widget);
        // Without an action, or with a button of its own for it, it is only
        // a frame around what it shows.
        return tappable->isTappable() && tappable->focusPolicy() != Qt::NoFocus
                   ? new TappableInterface(tappable)
                   : nullptr;
    }
    if (className == QLatin1String("ServerListTile")) {
        return new TappableInterface(static_cast<ServerListTile*>(widget));
    }
    if (className == QLatin1String("VotingIconWidget")) {
        return describeVoteButton(static_cast<VotingIconWidget*>(widget));
    }
    if (className == QLatin1String("VotePopupPage")) {
        // Named after the option it is for.
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    }
    if (className == QLatin1String("ReadMoreText")) {
        return new ReadMoreInterface(static_cast<ReadMoreText*>(widget));
    }
    if (className == QLatin1String("ErrorMessageSnackBar")) {
        // Screen readers speak a notification as it comes up; an alert
        // message that only appears they leave unspoken.
        return new QAccessibleWidget(widget, QAccessible::Notification);
    }
    if (className == QLatin1String("BusyIndicator")) {
        return new QAccessibleWidget(widget, QAccessible::ProgressBar);
    }
    return nullptr;
}

}  // namespace

void AccessibleWidgets::install() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    QAccessible::installFactory(describe);
}
