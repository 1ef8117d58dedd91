#include "controllers/home/profile_events_fetcher.h"

#include "core/utils/log.h"

#include <QPointer>
#include <QScopeGuard>

#include <exception>

namespace {

// The list is the home screen's; its log lines carry the screen's tag.
const QString kTag = QStringLiteral("IndexController");

}  // namespace

QCoro::Task<std::optional<std::vector<EventObj>>> ProfileEventsFetcher::fetch(
    std::shared_ptr<Wallet> wallet) {
    QPointer<ProfileEventsFetcher> self(this);
    const int generation = ++generation_;
    ++running_;
    auto finished = qScopeGuard([self] {
        if (self) {
            --self->running_;
        }
    });
    std::vector<EventObj> rows;
    if (!wallet) {
        co_return rows;
    }
    try {
        // Copies: the profile's lists may change while a request is waited for.
        const std::vector<std::shared_ptr<ApiServer>> servers = wallet->servers;
        for (const std::shared_ptr<ApiServer>& server : servers) {
            const AccountList accounts = *server->accounts;
            for (const std::shared_ptr<Account>& account : accounts) {
                if (!account->eventId || account->eventId->isEmpty() ||
                    !account->isValidAccount()) {
                    continue;
                }
                auto event = std::make_shared<VotingEvent>(*account->eventId);
                // A failed request still lists the event with what could be read.
                (void)co_await event->sEventDetailsRequest(server, account);
                if (!self || generation != self->generation_) {
                    co_return std::nullopt;
                }
                rows.push_back(EventObj{server, account, event});
            }
        }
    } catch (const std::exception& exception) {
        Log::e(kTag,
               QStringLiteral("_requestEventsDetails: ") + QString::fromUtf8(exception.what()));
    }
    co_return rows;
}
