#pragma once
// The ballot of one voting: an information card and one card per option in
// a scrolled area, and under it the comment on the voting and the send
// button. Leaving a changed ballot asks whether to send it first.

#include "controllers/controller_lease.h"
#include "ui/shell/page.h"

#include "controllers/voting/voting_controller.h"

#include <memory>
#include <vector>

class ButtonSubmit;
class CommentBoxForVoting;
class ErrorMessageSnackBar;
class QLabel;
class QPushButton;
class OptionItem;
class QToolButton;
class QVBoxLayout;
class ScrollBody;
class VotingOption;
struct VotingPageRequest;

class VotingPage : public Page {
    Q_OBJECT
public:
    explicit VotingPage(const VotingPageRequest& request, QWidget* parent = nullptr);
    ~VotingPage() override;

    [[nodiscard]] VotingController* controller() const { return controller_.get(); }
    [[nodiscard]] QToolButton* menuButton() const { return menu_; }
    [[nodiscard]] ScrollBody* body() const { return body_; }
    [[nodiscard]] const std::vector<OptionItem*>& optionItems() const { return items_; }
    // Null when the voting takes no comment on the whole.
    [[nodiscard]] CommentBoxForVoting* votingCommentBox() const { return votingComment_; }
    // Null without an event account.
    [[nodiscard]] ButtonSubmit* sendButton() const { return send_; }
    [[nodiscard]] ErrorMessageSnackBar* snackBar() const { return snackBar_; }
    // The accepted line(s) and the "Quittung" button; hidden without a receipt.
    [[nodiscard]] QWidget* receiptCard() const { return receiptCard_; }
    [[nodiscard]] QLabel* receiptLines() const { return receiptLines_; }
    [[nodiscard]] QPushButton* receiptButton() const { return receiptButton_; }

    QCoro::Task<bool> onWillPop() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the option cards were built for; a change builds them anew.
    struct Built {
        std::vector<const VotingOption*> options;
        bool embedded = false;
        bool slowMachine = false;
        bool operator==(const Built&) const = default;
    };

    [[nodiscard]] Built _wanted() const;
    void _redraw();
    void _buildOptions();
    [[nodiscard]] QWidget* _bottomCard();
    [[nodiscard]] QWidget* _receiptCard();
    void _refreshReceipt();
    void _openReceipt();

    ControllerLease<VotingController> controller_{Lease::fresh};
    QToolButton* menu_ = nullptr;
    ScrollBody* body_ = nullptr;
    QWidget* options_ = nullptr;
    QVBoxLayout* optionsLayout_ = nullptr;
    std::vector<OptionItem*> items_;
    QWidget* bottom_ = nullptr;
    Built built_;
    CommentBoxForVoting* votingComment_ = nullptr;
    ButtonSubmit* send_ = nullptr;
    ErrorMessageSnackBar* snackBar_ = nullptr;
    QWidget* receiptCard_ = nullptr;
    QLabel* receiptLines_ = nullptr;
    QPushButton* receiptButton_ = nullptr;
};
