/*
 * Puts the ballot screen together and keeps it in step with its controller. The constructor lays
 * out the scrolled cards, connects the controller's change signal, starts the controller and then
 * asks it which bottom card to add. From then on a change lands in _redraw, which compares what
 * the option cards should be built for with what they were built for, and either rebuilds them or
 * refreshes them in place. A resize hands the new size to the controller first and redraws if that
 * comparison then differs.
 */
#include "ui/voting/voting_page.h"

#include "controllers/page_requests.h"
#include "controllers/voting/voting_controller.h"
#include "core/services/owned_task.h"
#include "ui/voting/comment_box.h"
#include "ui/voting/menu_items.h"
#include "ui/voting/option_item.h"
#include "ui/voting/receipt_dialog.h"
#include "ui/voting/voting_list_page.h"
#include "ui/widgets/button_submit.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/error_message_snack_bar.h"
#include "ui/widgets/focus_keeper.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/tab_order.h"
#include "ui/widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kOptionSpacing = 8;

}  // namespace

VotingPage::VotingPage(const VotingPageRequest& request, QWidget* parent) : Page(parent) {
    VotingController* controller = controller_.get();

    // The page owns its controller: what its widgets call finds it alive.
    menu_ = ::menuButton([controller] { controller->updateMe(); });
    body_ = new ScrollBody;
    // Without a voting in the request there is no information card and the title stays empty. The
    // card is filled from the request once; _redraw does not touch it.
    if (request.voting) {
        const ClientData& data = request.voting->clientData;
        body_->addWidget(
            infoWidget(data.description, data.shortDescription, request.voting->title));
    }
    body_->addWidget(_receiptCard());
    options_ = new QWidget;
    options_->setObjectName(QStringLiteral("optionsCard"));
    optionsLayout_ = new QVBoxLayout(options_);
    optionsLayout_->setContentsMargins(0, 0, 0, 0);
    optionsLayout_->setSpacing(kOptionSpacing);
    body_->addWidget(options_);

    QVBoxLayout* layout = setUpFrame(
        {.title = request.voting ? request.voting->title : QString(), .actions = {menu_}}, body_);
    // Has to exist before the controller starts, because _redraw uses it without a null test.
    snackBar_ = new ErrorMessageSnackBar(this);

    // The controller starts with what it shows; the bottom card follows it.
    controller->screenSize = size();
    // Connected before the start, so a change signalled while initController runs is not lost.
    // Such an early _redraw finds bottom_, votingComment_ and send_ still null, hence its tests
    // for them.
    connect(controller, &VotingController::changed, this, &VotingPage::_redraw);
    startFor(
        controller, controller->tag,
        controller->initController(request.server, request.account, request.voting, request.event));
    // Decided once, from the controller's state after the start: a later change does not add or
    // remove the comment box or the send button.
    bottom_ = _bottomCard();
    if (bottom_ != nullptr) {
        layout->addWidget(bottom_);
    }
    _redraw();
}

// The controller is told of the closing while the lease still holds it, since members are
// destroyed after this body has run.
VotingPage::~VotingPage() {
    if (controller_) {
        controller_->onClose();
    }
}

QWidget* VotingPage::_bottomCard() {
    VotingController& c = *controller_;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (c.showsVotingCommentBox()) {
        votingComment_ = new CommentBoxForVoting(c.voting);
        layout->addWidget(new CardWidget({.child = votingComment_}));
    }
    if (c.canSend()) {
        send_ = new ButtonSubmit(QStringLiteral("Stimmzettel absenden"), ButtonMain::styleVoting);
        send_->setObjectName(QStringLiteral("sendButton"));
        send_->setAllowed(true);
        // Runs on; the controller redraws the screen.
        send_->setAction(
            [owner = controller_.get()] { startFor(owner, owner->tag, owner->sendVotes()); });
        layout->addWidget(send_);
    }
    // With neither part the column has no parent that would delete it, so it is freed here, and
    // the null tells the constructor to add nothing.
    if (votingComment_ == nullptr && send_ == nullptr) {
        delete column;
        return nullptr;
    }
    auto* card = new CardWidget({.child = column});
    card->setObjectName(QStringLiteral("bottomCard"));
    return card;
}

QWidget* VotingPage::_receiptCard() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 8, 8);
    receiptLines_ = new QLabel;
    receiptLines_->setObjectName(QStringLiteral("acceptedLines"));
    receiptLines_->setTextFormat(Qt::PlainText);
    receiptLines_->setWordWrap(true);
    receiptLines_->setFont(Theme::font(Theme::bodySize));
    receiptLines_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black87)));
    layout->addWidget(receiptLines_, 1);
    receiptButton_ = new QPushButton(QStringLiteral("Quittung"));
    receiptButton_->setObjectName(QStringLiteral("receiptButton"));
    connect(receiptButton_, &QPushButton::clicked, this, &VotingPage::_openReceipt);
    layout->addWidget(receiptButton_, 0, Qt::AlignVCenter);
    receiptCard_ = new CardWidget({.child = row});
    receiptCard_->setObjectName(QStringLiteral("receiptCard"));
    return receiptCard_;
}

// Hides the whole card, button included, when there are no accepted lines; two lines become two
// rows of the one label.
void VotingPage::_refreshReceipt() {
    const QStringList lines = controller_->acceptedLines();
    receiptLines_->setText(lines.join(u'\n'));
    receiptCard_->setVisible(!lines.isEmpty());
}

void VotingPage::_openReceipt() {
    // The card's visibility follows acceptedLines(), not receipts, so the list is tested again
    // before back() takes its last entry.
    if (!controller_ || controller_->receipts.empty()) {
        return;
    }
    auto* dialog = new ReceiptDialog(controller_->receipts.back(), this);
    // open() returns at once and nothing here keeps the dialog, so it has to delete itself when
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    activateOwnerOnClose(dialog);
    dialog->open();
}

// Takes a snapshot to compare with built_. Options count as equal by address and order, so a
// voting with new option objects gets new cards even if the texts are the same.
VotingPage::Built VotingPage::_wanted() const {
    Built wanted;
    const VotingController& c = *controller_;
    if (c.voting) {
        for (const auto& option : c.voting->options) {
            wanted.options.push_back(option.get());
        }
    }
    wanted.embedded = c.showsEmbeddedVoting();
    wanted.slowMachine = c.slowMachine();
    return wanted;
}

void VotingPage::_buildOptions() {
    // Deletion waits for the event loop, so a card whose own handler led here is not destroyed
    // under it. Hiding takes it out of sight and out of the layout's reckoning until then.
    for (OptionItem* item : items_) {
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    VotingController& c = *controller_;
    if (c.voting) {
        for (const auto& option : c.voting->options) {
            auto* item = new OptionItem(c, option);
            optionsLayout_->addWidget(item);
            items_.push_back(item);
        }
    }
    // Records what the cards now stand for; without this each _redraw would see a difference and
    // rebuild them.
    built_ = _wanted();
    // Tab reaches the comment, the send button and the error bar after the
    // new options.
    if (bottom_ != nullptr) {
        TabOrder::moveToEnd(bottom_);
    }
    TabOrder::moveToEnd(snackBar_);
}

void VotingPage::_redraw() {
    VotingController& c = *controller_;
    if (_wanted() != built_) {
        _buildOptions();
    } else {
        // The same options in the same form: the cards stay, and with them the widgets the user is
        // working in.
        for (OptionItem* item : items_) {
            item->refresh();
        }
    }
    if (votingComment_ != nullptr) {
        votingComment_->refresh();
    }
    _refreshReceipt();
    if (send_ != nullptr) {
        send_->setBusy(c.serverResponse.busy);
    }
    snackBar_->setError(c.serverResponse, c.errorMessage,
                        [owner = &c] { owner->errorMessage.reset(); });
}

void VotingPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    // Stored before _wanted() asks the controller, so the comparison is made for the new size. A
    // resize that changes nothing in it leaves the cards alone.
    controller_->screenSize = size();
    // Turning between wide and high may bring or take the long inline rows.
    if (_wanted() != built_) {
        _redraw();
    }
}

// The controller decides about leaving; its answer is passed on unchanged.
QCoro::Task<bool> VotingPage::onWillPop() {
    co_return co_await controller_->onWillPop();
}
