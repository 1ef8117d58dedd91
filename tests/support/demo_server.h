#pragma once
// The real trelvo-demo-server as a process, for integration and GUI tests. It
// starts on a free loopback port with a fresh state folder, reads where it
// listens from the server's first output line, lets a test switch faults on
// and look at what the server received, and stops with the fixture (the
// server also stops by itself when the test process dies).

#include "core/crypt/my_ec_crypt.h"
#include "core/objects/api_server.h"
#include "core/protocol/value.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class DemoServer {
public:
    struct Options {
        QStringList arguments;  // more command line arguments
        // The state folder of another instance whose certificates (and so its
        // CA file) this one uses too: one TRELVO_CA_FILE fits both.
        QString certificatesFrom;
        // How the server words its answers: "full" (its default) or
        // "strict", like a second server written from the same protocol.
        QString answers{};
    };
    // Both answer profiles, for tests that run once against each.
    static inline const QStringList kAnswerProfiles{QStringLiteral("full"),
                                                    QStringLiteral("strict")};

    DemoServer();
    explicit DemoServer(Options options);
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Whether the server started and said where it listens; else startError().
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] const QString& startError() const { return error_; }

    [[nodiscard]] quint16 port() const { return port_; }
    [[nodiscard]] QString baseUrl() const;                       // https://127.0.0.1:PORT
    [[nodiscard]] QString serverUrl(const QString& path) const;  // baseUrl()/alpha
    [[nodiscard]] QString serverListUrl() const;
    [[nodiscard]] const QString& caFile() const { return caFile_; }
    [[nodiscard]] const QString& stateDir() const { return stateDir_; }
    // A file with {"URL": ...} of the server list service, for TRELVO_SERVER_LIST.
    [[nodiscard]] const QString& serverListFile() const { return serverListFile_; }
    // The update server's base address, for TRELVO_UPDATE_URL.
    [[nodiscard]] QString updateUrl() const { return baseUrl() + u'/'; }

    // A voting server as a client knows it after fetching its details: its
    // URL and both public keys.
    struct Peer {
        std::shared_ptr<ApiServer> server;
        PublicKeyPair keys;
        QString publicKeysConcat;
    };
    [[nodiscard]] std::optional<Peer> peer(const QString& path) const;

    // Faults for the next `count` requests (-1: all) that match the path
    // prefix and message type (empty: any). Kinds: "delay", "http-500",
    // "not-yaml", "bad-signature", "failure-notice", "silent", "undecryptable",
    // and those of a hostile server: "deep-nesting", "long-list", "wrong-types",
    // "oversize", "oversize-chunked", "foreign-signature", "double-signature".
    struct Fault {
        QString kind{};
        QString path{};
        QString messageType{};
        int count = 1;
        int delayMs = 20000;
    };
    bool injectFault(const Fault& fault) const;
    // Publishes a program revision in the update index; the package's file
    // name and folder stay as they were when not given.
    bool publishUpdate(const QString& revision, const QString& filename = {},
                       const QString& dir = {}) const;
    bool clearFaults() const;
    // Switches the answer profile of the running server.
    bool setAnswers(const QString& profile) const;

    // What the server holds (JSON lists of the admin interface).
    [[nodiscard]] Value ballots(const QString& path) const;
    [[nodiscard]] Value participants(const QString& path) const;
    bool setVotingStatus(const QString& path, const QString& eventId, const QString& votingId,
                         const QString& status) const;
    // Whether the voting's lists carry its options (its details always do).
    bool setListedOptions(const QString& path, const QString& eventId, const QString& votingId,
                          bool listed) const;
    // New participation codes of an event, issued for this test.
    [[nodiscard]] QStringList newLotCodes(const QString& path, const QString& eventId,
                                          int count = 1) const;
    // The listing of ready codes and accounts that the server printed.
    [[nodiscard]] QString codeListing() const;
    // Everything the server wrote to standard output so far.
    [[nodiscard]] QString log() const;

    // One HTTPS exchange with the server, trusting its CA. `status` is 0 when
    // no answer came.
    struct Reply {
        int status = 0;
        QByteArray body;
        QByteArray location;
    };
    [[nodiscard]] Reply request(const QByteArray& method, const QString& url,
                                const QByteArray& body = {},
                                const QByteArray& contentType = "application/json") const;

    // A login on a verification service's pages (password "demo"), as in its
    // browser window, starting at the server's key manager address. The
    // status document then names the participant and carries a credential
    // (after registering, for a user the service does not know yet).
    struct VerifiedLogin {
        QString participantId;
        QString credential;
    };
    [[nodiscard]] VerifiedLogin logInAtVerificationService(const QString& keyManagerUrl,
                                                           const QString& user) const;
    // Posts the log-in form of the page at `loginUrl` (the address a browser
    // window was given, with its session) as `user`; true when it took.
    [[nodiscard]] bool logInOnLoginPage(const QString& loginUrl, const QString& user) const;

private:
    [[nodiscard]] Value _admin(const QByteArray& method, const QString& what,
                               const Value& body = Value()) const;

    QTemporaryDir dir_;
    QProcess process_;
    QString error_;
    quint16 port_ = 0;
    QString stateDir_;
    QString caFile_;
    QString serverListFile_;
    QString logFile_;
};
