#pragma once
// The ballot of one voting: the votes and comments the user gives, whether
// the ballot is complete, and sending it signed with the event account.

#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/error_message.h"
#include "objects/server_response.h"
#include "objects/voting.h"
#include "objects/voting_event.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class VotingController : public QObject {
    Q_OBJECT
public:
    explicit VotingController(QObject* parent = nullptr);

    const QString tag = QStringLiteral("VotingController");

    std::shared_ptr<ApiServer> server;
    std::shared_ptr<Account> account;
    std::shared_ptr<Voting> voting;
    std::shared_ptr<VotingEvent> event;
    ServerResponse serverResponse;
    std::optional<ErrorMessage> errorMessage;
    bool ballotChanged = false;
    QString singleChoiceId;

    // Stores the four; the account's participant id is opened when needed.
    void initController(std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account,
                        std::shared_ptr<Voting> voting, std::shared_ptr<VotingEvent> event);

    // How many votes a complete ballot has (0 for a type without options).
    [[nodiscard]] qint64 requestedVotesCount() const;
    [[nodiscard]] bool isVoted(const VotingOption& option) const;
    // The values a value vote of this voting's type may take (the abstention
    // included); empty for the choice types.
    [[nodiscard]] std::vector<qint64> offeredValues() const;
    // Complete when the given votes make up `requestedVotesCount`; multiple
    // choice is always complete.
    [[nodiscard]] bool ballotComplete() const;
    // Whether the text fits the comment field's limit.
    [[nodiscard]] bool commentFits(const QString& text) const;

    void setVotingValued(VotingOption& option, qint64 value);
    void setVotingSingleChoice(VotingOption& option);
    // False, changing nothing, when the type allows no further choice.
    bool setVotingMultiple(VotingOption& option, bool selected);
    // Opens the option's comment box with the text; false without such a box.
    bool setOptionComment(VotingOption& option, const QString& text);
    // Opens the voting's comment box with the text; false without such a box.
    bool setVotingComment(const QString& text);

    // Asks the user whether an incomplete ballot goes out anyway.
    QCoro::Task<bool> askSendVotes();
    // Sends the ballot (after asking when incomplete); true when the server
    // took it, which marks the voting as voted and stores the profile.
    QCoro::Task<bool> sendVotes();

Q_SIGNALS:
    void changed();

private:
    void _updateCommentBox(VotingOption& option);
};
