#pragma once
// The voting list of one event: the active and the past votings, the voted
// marks, and the information card that also heads the ballot and results
// screens.

#include "controllers/controller_lease.h"
#include "controllers/voting/voting_list_controller.h"
#include "core/services/interaction.h"
#include "ui/shell/page.h"
#include "ui/voting/voting_row.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ErrorMessageSnackBar;
class LoaderBox;
class QToolButton;
class ScrollBody;
struct VotingListPageRequest;

// A markdown text shown on a screen of its own under a title (the "Details"
// of the information card).
struct MarkdownViewPageRequest : PageRequest {
    MarkdownViewPageRequest(QString title, QString markdownText)
        : title(std::move(title)), markdownText(std::move(markdownText)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("MarkdownView"); }

    QString title;
    QString markdownText;
};

// The information card: the title, the short description and, when there
// is a description, a "Details" button that opens it in the markdown view.
[[nodiscard]] QWidget* infoWidget(const QString& description, const QString& shortDescription,
                                  const QString& title);

// The screen of a MarkdownView, whose title bar it takes over.
class MarkdownViewPage : public Page {
    Q_OBJECT
public:
    explicit MarkdownViewPage(const MarkdownViewPageRequest& request, QWidget* parent = nullptr);
};

class VotingListPage : public Page {
    Q_OBJECT
public:
    explicit VotingListPage(const VotingListPageRequest& request, QWidget* parent = nullptr);

    [[nodiscard]] VotingListController* controller() const { return controller_.get(); }
    [[nodiscard]] QToolButton* refreshButton() const { return refresh_; }
    [[nodiscard]] ScrollBody* body() const { return body_; }

    QCoro::Task<bool> onWillPop() override;

private:
    void _scheduleRedraw();
    void _redraw();
    void _showInfo();
    // What the lists show: which rows in which card, or the notice.
    [[nodiscard]] QStringList _listsShown() const;
    void _buildLists();
    // Gives each row the look of its voting as the controller has it now.
    void _updateRows();
    [[nodiscard]] QWidget* _votingListActive();
    [[nodiscard]] QWidget* _votingListPast();
    [[nodiscard]] static QWidget* _noItems();
    [[nodiscard]] VotingRow* _votingItem(const std::shared_ptr<Voting>& voting, bool active);
    [[nodiscard]] VotingRow::Look _lookOf(const Voting& voting, bool active) const;

    ControllerLease<VotingListController> controller_{Lease::fresh};
    QToolButton* refresh_ = nullptr;
    ScrollBody* body_ = nullptr;
    LoaderBox* loader_ = nullptr;
    ErrorMessageSnackBar* snackBar_ = nullptr;
    bool redrawPending_ = false;
    QPointer<QWidget> info_;
    QStringList infoShown_;
    // The cards of the lists (or the notice) and the rows in them, in the
    // order of the controller's open and closed lists.
    std::vector<QPointer<QWidget>> cards_;
    std::vector<QPointer<VotingRow>> rows_;
    QStringList listsShown_;
};
