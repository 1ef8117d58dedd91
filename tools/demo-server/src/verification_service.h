#pragma once
// The identity verification service of a voting server that requires
// registration. A client polls its JSON status documents while the user logs
// in on its German web pages in a browser window. The two are tied together
// by a session token in every address, since the browser and the client's
// status requests share no cookies. After the login the status document
// carries the participant id and a credential for the key submission.

#include "answer_profile.h"
#include "core/protocol/value.h"
#include "demo_data.h"
#include "participant_registry.h"
#include "web_answer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>

class VerificationService {
public:
    // `baseUrl` is the service's address (the server's "key_manager");
    // `changed` is called after every change that must outlive a restart.
    VerificationService(QList<DemoUser> users, QString baseUrl, QString serverName,
                        ParticipantRegistry& participants, std::function<void()> changed);

    [[nodiscard]] const QString& startUrl() const { return baseUrl_; }

    // One request below the service's address: `subPath` is "" for the
    // address itself, else "/login", "/status", ...
    // Status documents are worded after `profile`: the strict one sends only
    // the members the client needs, in another order and layout.
    [[nodiscard]] WebAnswer handle(const QByteArray& method, const QString& subPath,
                                   const QUrlQuery& query, const QByteArray& body,
                                   AnswerProfile profile);

    [[nodiscard]] Value toJson() const;
    void fromJson(const Value& json);

private:
    struct Session {
        std::optional<qsizetype> user;  // index into users_
        std::optional<QString> credential;
    };

    [[nodiscard]] WebAnswer _start(AnswerProfile profile);
    [[nodiscard]] WebAnswer _loginPage(const QString& token, const QString& error,
                                       int status = 200) const;
    [[nodiscard]] WebAnswer _login(const QString& token, const QUrlQuery& form);
    [[nodiscard]] WebAnswer _donePage(const QString& token) const;
    [[nodiscard]] WebAnswer _status(const QString& token, AnswerProfile profile) const;
    [[nodiscard]] WebAnswer _strictStatus(const Session& session, const QString& token) const;
    void _issueCredential(Session& session);
    [[nodiscard]] QString _url(const QString& subPath, const QString& token) const;
    [[nodiscard]] static QString _page(const QString& title, const QString& content);

    QList<DemoUser> users_;
    QString baseUrl_;
    QString serverName_;
    ParticipantRegistry& participants_;
    std::function<void()> changed_;
    QHash<QString, Session> sessions_;
};
