#pragma once
// The HTTPS front of the demo: one port on 127.0.0.1 that serves the server
// list service, the update index, every voting server under its own path
// (with its verification service below it) and the admin interface for
// tests. It logs every request and answer and applies injected faults.

#include "answer_profile.h"
#include "certificate_authority.h"
#include "core/utils/result.h"
#include "demo_data.h"
#include "fault_injector.h"
#include "voting_server.h"
#include "web_answer.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <memory>
#include <vector>

class QSslServer;

class DemoHttpServer : public QAbstractHttpServer {
public:
    explicit DemoHttpServer(DemoUpdate update, QObject* parent = nullptr);
    ~DemoHttpServer() override;

    // Listens on 127.0.0.1 at `port` (0: a free one) with the given
    // certificates; yields the port.
    [[nodiscard]] Result<quint16> start(quint16 port, const CertificateSet& certificates);

    void addVotingServer(std::unique_ptr<VotingServer> server);
    [[nodiscard]] const std::vector<std::unique_ptr<VotingServer>>& votingServers() const {
        return servers_;
    }
    [[nodiscard]] FaultInjector& faults() { return faults_; }
    // How the voting servers and verification services word their answers.
    void setAnswers(AnswerProfile profile) { answers_ = profile; }

    // Where the server list service answers.
    static inline const QString kServerListPath = QStringLiteral("/server-list");

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Incoming {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QByteArray body;
        QString host;
        QByteArray faultHeader;
    };
    // The answer to a request and the fault it got, if any.
    struct Outcome {
        WebAnswer answer;
        std::optional<Fault> fault;
    };

    [[nodiscard]] Outcome _route(const Incoming& request);
    [[nodiscard]] Outcome _votingMessage(VotingServer& server, const Incoming& request);
    [[nodiscard]] WebAnswer _serverList() const;
    [[nodiscard]] WebAnswer _updateIndex() const;
    [[nodiscard]] WebAnswer _admin(const Incoming& request);
    [[nodiscard]] VotingServer* _server(const QString& path) const;
    [[nodiscard]] static WebAnswer _faulty(const Fault& fault, WebAnswer regular);
    void _write(const QHttpServerRequest& request, QTcpSocket* socket, const WebAnswer& answer);

    DemoUpdate update_;
    QSslServer* tcp_ = nullptr;
    std::vector<std::unique_ptr<VotingServer>> servers_;
    FaultInjector faults_;
    AnswerProfile answers_ = AnswerProfile::full;
};
