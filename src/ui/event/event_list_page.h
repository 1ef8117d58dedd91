#pragma once
// The events of one server, group by group: the group drop-down, the three
// filters and one row per event with the profile's access to it. A row opens
// the event's votings or its sign-in screen.

#include "controllers/controller_lease.h"
#include "controllers/event/event_controller.h"
#include "ui/shell/page.h"
#include "ui/widgets/tappable_widget.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class ApiServer;
class ErrorMessageSnackBar;
class LoaderBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;
class ReadMoreText;
class VotingEvent;

// One event of the list: access icon, name, short description, the counts of
// open (or new) and finished votings. Tapping it reports `tapped`.
class EventRow : public TappableWidget {
    Q_OBJECT
public:
    enum class Access { none, invalid, valid };

    struct Params {
        std::shared_ptr<VotingEvent> event;
        Access access = Access::none;
        // Votings new to the valid account, shown as "neu: N (von M)".
        qint64 newCount = 0;
        bool highlighted = false;
    };

    explicit EventRow(Params params, QWidget* parent = nullptr);

    // Whether the row can show the event by taking new params: it has its
    // name and short description (the other parts change in place).
    [[nodiscard]] bool shows(const VotingEvent& event) const;
    // Takes over the access, the counts and the highlight.
    void setParams(Params params);

    [[nodiscard]] const std::shared_ptr<VotingEvent>& event() const { return event_; }
    [[nodiscard]] Access access() const { return access_; }
    [[nodiscard]] bool isHighlighted() const { return highlighted_; }
    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    // "neu: N (von M)" or "offen: M".
    [[nodiscard]] QLabel* openLabel() const { return open_; }
    // "beendet: F".
    [[nodiscard]] QLabel* finishedLabel() const { return finished_; }
    // The short description; null when the event has none.
    [[nodiscard]] ReadMoreText* description() const { return description_; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _showAccess();
    void _showCounts(qint64 newCount);

    std::shared_ptr<VotingEvent> event_;
    Access access_;
    bool highlighted_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* open_ = nullptr;
    QLabel* finished_ = nullptr;
    ReadMoreText* description_ = nullptr;
};

class EventListPage : public Page {
    Q_OBJECT
public:
    // Item data of the group drop-down: the group's id, and which accounts
    // the profile holds for its events (EventController::GroupAccounts).
    static constexpr int groupIdRole = Qt::UserRole;
    static constexpr int groupAccountsRole = Qt::UserRole + 1;

    explicit EventListPage(std::shared_ptr<ApiServer> server, QWidget* parent = nullptr);

    [[nodiscard]] EventController* controller() const { return controller_.get(); }
    [[nodiscard]] QComboBox* groupBox() const { return groups_; }
    [[nodiscard]] QCheckBox* filterOpen() const { return filterOpen_; }
    [[nodiscard]] QCheckBox* filterClosed() const { return filterClosed_; }
    [[nodiscard]] QCheckBox* filterWithLotCode() const { return filterWithLotCode_; }
    [[nodiscard]] QToolButton* refreshButton() const { return refresh_; }
    [[nodiscard]] LoaderBox* loader() const { return loader_; }
    [[nodiscard]] ErrorMessageSnackBar* errorBar() const { return errorBar_; }
    // The rows shown now, in order.
    [[nodiscard]] QList<EventRow*> rows() const;
    // The notice of a group without (listed) events; null while not shown.
    [[nodiscard]] QWidget* emptyNotice() const;

    void onShownAgain() override;

protected:
    void onFirstFrame() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    void _fillGroups();
    void _fillEvents();
    // What the rows would show now; the rows are rebuilt only when it changes.
    [[nodiscard]] QStringList _eventsShown() const;
    [[nodiscard]] QWidget* _groupCard();
    [[nodiscard]] QWidget* _eventListFilter();
    [[nodiscard]] EventRow::Params _rowParams(const std::shared_ptr<VotingEvent>& event) const;
    [[nodiscard]] EventRow* _eventItem(const std::shared_ptr<VotingEvent>& event);
    // Shows the listed events, keeping the rows of events that stay.
    void _showRows(const std::vector<std::shared_ptr<VotingEvent>>& listed);
    void _clearEvents();
    [[nodiscard]] QWidget* _noEventsInGroup() const;
    void _onGroupChosen(int index);

    ControllerLease<EventController> controller_{Lease::fresh};
    QToolButton* refresh_ = nullptr;
    LoaderBox* loader_ = nullptr;
    ErrorMessageSnackBar* errorBar_ = nullptr;
    QComboBox* groups_ = nullptr;
    QStringList groupsShown_;
    QCheckBox* filterOpen_ = nullptr;
    QCheckBox* filterClosed_ = nullptr;
    QCheckBox* filterWithLotCode_ = nullptr;
    QWidget* eventArea_ = nullptr;
    QVBoxLayout* eventLayout_ = nullptr;
    // The card of the rows and the column that holds them, while shown.
    QPointer<QWidget> eventCard_;
    QVBoxLayout* rowLayout_ = nullptr;
    QList<QPointer<EventRow>> rows_;
    QStringList eventsShown_;
    QPointer<QWidget> notice_;
};
