/*
 * Brings the demo up and describes it to clients and people. start() works in a fixed order: demo
 * data, state folder, stored state, certificates, keys, then the HTTP front, because the port it
 * reports is part of the base URL that the voting servers and client files carry. readyLine() and
 * codeListing() read the running servers through http_, so they need a start() that got that far.
 * While the demo runs, each voting server calls back into _saveState(), which gathers the state of
 * all of them into one stored object.
 */
#include "demo_server_app.h"

#include "certificate_authority.h"
#include "key_store.h"
#include "request_log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString kStateFile = QStringLiteral("state.json");
const QString kKeyFile = QStringLiteral("keys.yaml");
const QString kServerListFile = QStringLiteral("client-server-list.txt");
const QString kClientEnvFile = QStringLiteral("client.env");
const QString kCodesFile = QStringLiteral("demo-codes.txt");

// Writes through QSaveFile, so a reader finds either the old file or the complete new one. The
// result of write() needs no check of its own, because commit() returns false after a failed
// write.
Status writeText(const QString& path, const QByteArray& text) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return Status::failure(QStringLiteral("cannot write ") + path);
    }
    out.write(text);
    return out.commit() ? success() : Status::failure(QStringLiteral("cannot write ") + path);
}

}  // namespace

Status DemoServerApp::start(const CommandLine& line) {
    // The data is loaded before anything on disk is touched, so an unreadable data file leaves the
    // state folder as it was.
    Result<DemoData> data = DemoData::load(line.dataFile);
    if (!data) {
        return Status::failure(data.error());
    }
    stateDir_ = QDir(line.stateDir).absolutePath();
    if (!QDir().mkpath(stateDir_)) {
        return Status::failure(QStringLiteral("cannot make the state folder ") + stateDir_);
    }
    // Only the owner may enter the folder, since the key file in it holds private keys.
    QFile::setPermissions(stateDir_,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    state_.emplace(_file(kStateFile));
    // The file has to go before load() below, or the old state would be read once more. Only the
    // state is reset: keys and certificates stay, so clients that know them can go on using them.
    if (line.reset) {
        QFile::remove(_file(kStateFile));
    }
    Result<Value> stored = state_->load();
    if (!stored) {
        return Status::failure(stored.error());
    }
    Result<CertificateSet> certificates = CertificateAuthority::loadOrCreate(stateDir_);
    if (!certificates) {
        return Status::failure(certificates.error());
    }
    Result<KeyStore> keys = KeyStore::open(_file(kKeyFile));
    if (!keys) {
        return Status::failure(keys.error());
    }
    // Both parties are fetched before the loop because every voting server's setup takes a key of
    // each. On a first start these calls also create the pairs and write the key file.
    Result<PartyKeys> organiser = keys->keys(QStringLiteral("organiser"));
    Result<PartyKeys> outsider = keys->keys(QStringLiteral("outsider"));
    if (!organiser || !outsider) {
        return Status::failure(organiser.error() + outsider.error());
    }

    http_ = std::make_unique<DemoHttpServer>(data->update);
    Result<quint16> port = http_->start(line.port, *certificates);
    if (!port) {
        return Status::failure(port.error());
    }
    // _baseUrl() reads port_, which is 0 until here, so nothing that contains a URL may be built
    // earlier.
    port_ = *port;
    http_->setAnswers(line.answers);
    // One argument that cannot be parsed fails the whole start, so a test does not run without the
    // fault it asked for.
    for (const QString& argument : line.faults) {
        Result<FaultInjector::Rule> rule = FaultInjector::ruleFromArgument(argument);
        if (!rule) {
            return Status::failure(rule.error());
        }
        http_->faults().add(std::move(*rule));
    }
    for (const DemoServerData& server : data->servers) {
        // The path identifies a server both in the key file and in the stored state. A server
        // whose path changes in the data therefore gets new keys and no longer finds its old
        // state.
        Result<PartyKeys> serverKeys = keys->keys(QStringLiteral("server-") + server.path);
        if (!serverKeys) {
            return Status::failure(serverKeys.error());
        }
        // The setup ends with a callback that captures this, so the app must stay at the same
        // address, neither moved nor destroyed, for as long as a voting server can call it.
        VotingServer::Setup setup{_baseUrl(),
                                  QStringLiteral("127.0.0.1"),
                                  *serverKeys,
                                  *organiser,
                                  outsider->x.publicKey(),
                                  data->seed.toUtf8(),
                                  data->freshCodesPerEvent,
                                  [this] { _saveState(); }};
        auto votingServer = std::make_unique<VotingServer>(server, std::move(setup));
        // A path without an entry in the stored state passes a null Value here.
        votingServer->fromJson(stored->value(server.path.toStdString(), Value()));
        http_->addVotingServer(std::move(votingServer));
    }
    // Kept in the order in which the servers were added, because codeListing() pairs the two lists
    // by index. It must be set before the listing is written below.
    data_ = data->servers;
    RequestLog::setShowBodies(!line.quiet);
    if (const Status written = _writeClientFiles(); !written) {
        return written;
    }
    return writeText(_file(kCodesFile), codeListing().toUtf8());
}

// dump() without an indent puts the whole object on one line, which lets a caller read exactly one
// line of output and parse it.
QString DemoServerApp::readyLine() const {
    Value servers = Value::object();
    for (const auto& server : http_->votingServers()) {
        servers[server->path().toStdString()] = server->url().toStdString();
    }
    const Value line{{"port", port_},
                     {"base_url", _baseUrl().toStdString()},
                     {"ca_file", CertificateAuthority::caFile(stateDir_).toStdString()},
                     {"state_dir", stateDir_.toStdString()},
                     {"server_list_file", _file(kServerListFile).toStdString()},
                     {"client_env_file", _file(kClientEnvFile).toStdString()},
                     {"update_url", (_baseUrl() + u'/').toStdString()},
                     {"servers", std::move(servers)}};
    return QString::fromStdString(line.dump());
}

QString DemoServerApp::codeListing() const {
    QString text = QStringLiteral("Trelvo demo server on %1\n").arg(_baseUrl());
    text += QStringLiteral(
                "Client settings: source %1 (or set TRELVO_SERVER_LIST, "
                "TRELVO_CA_FILE, TRELVO_UPDATE_URL from it)\n")
                .arg(_file(kClientEnvFile));
    for (qsizetype i = 0; i < data_.size(); ++i) {
        const DemoServerData& data = data_[i];
        // Entry i of the data belongs to voting server i, as start() adds one server per entry in
        // the same order.
        const VotingServer& server = *http_->votingServers()[std::size_t(i)];
        text += QStringLiteral("\nServer %1 (short code %2): %3\n")
                    .arg(data.path, data.shortCode, server.url());
        for (const DemoUser& user : data.users) {
            // All values go into one arg() call, so a login or password that itself contains "%1"
            // is printed as it is and not filled in by a later call.
            text += QStringLiteral("  Verification login: %1 / %2 (participant %3%4)\n")
                        .arg(user.login, user.password, user.participantId,
                             user.registered ? QString() : QStringLiteral(", not registered yet"));
        }
        for (const VotingServer::EventCodes& codes : server.readyCodes()) {
            // Event and server are joined with a dot: short reference "E1" on a server with short
            // code "A" gives "E1.A".
            const QString reference = codes.shortReference + u'.' + data.shortCode;
            text += QStringLiteral("  Event %1 (short code %2)\n").arg(codes.eventId, reference);
            for (const QString& code : codes.derived) {
                text += QStringLiteral("    %1   %1@%2\n").arg(code, reference);
            }
            for (const QString& code : codes.fresh) {
                text += QStringLiteral("    %1   %1@%2   (this start only)\n").arg(code, reference);
            }
        }
    }
    return text;
}

// Needs port_ and stateDir_ to be set, as both files carry absolute paths or URLs. The environment
// file names the server list, so the list is written first.
Status DemoServerApp::_writeClientFiles() const {
    const Value serverList{{"URL", (_baseUrl() + DemoHttpServer::kServerListPath).toStdString()}};
    if (const Status written =
            writeText(_file(kServerListFile), QByteArray::fromStdString(serverList.dump() + "\n"));
        !written) {
        return written;
    }
    const QString env =
        QStringLiteral("TRELVO_SERVER_LIST=%1\nTRELVO_CA_FILE=%2\nTRELVO_UPDATE_URL=%3/\n")
            .arg(_file(kServerListFile), CertificateAuthority::caFile(stateDir_), _baseUrl());
    return writeText(_file(kClientEnvFile), env.toUtf8());
}

// Saves all servers at once, not just the one that changed, because the store is handed one object
// for the whole demo. The callback has no way to return an error, so a failed save is noted in the
// log and the server keeps running.
void DemoServerApp::_saveState() const {
    Value state = Value::object();
    for (const auto& server : http_->votingServers()) {
        state[server->path().toStdString()] = server->toJson();
    }
    if (const Status saved = state_->save(state); !saved) {
        RequestLog::note(QStringLiteral("state not saved: ") + saved.error());
    }
}

QString DemoServerApp::_baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port_);
}

QString DemoServerApp::_file(const QString& name) const {
    return QDir(stateDir_).absoluteFilePath(name);
}
