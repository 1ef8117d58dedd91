/*
 * Ties a browser login to a polling client through one session token and gives the client a
 * credential once the user is known. A start request creates the token; other requests must bring
 * it back, and handle() looks it up before it picks a web page or a status document. The browser
 * goes through the login and done pages, while the client reads the status and calls register,
 * renewal or logout. Both sides meet in sessions_, which holds the logged-in user and the latest
 * credential, and in users_, which records who is registered.
 */
#include "verification_service.h"

#include "core/crypt/primitives.h"

namespace {

const QString kStart;
const QString kLogin = QStringLiteral("/login");
const QString kDone = QStringLiteral("/done");
const QString kStatus = QStringLiteral("/status");
const QString kRegister = QStringLiteral("/register");
const QString kRenewal = QStringLiteral("/renewal");
const QString kLogout = QStringLiteral("/logout");
const QString kSession = QStringLiteral("session");

// 16 random bytes become 32 hex digits, a text that _url can append to an address without
// escaping.
QString newToken() {
    return QString::fromLatin1(primitives::randomBytes(16).toHex());
}

// A form body: "+" stands for a blank before the %-escapes are decoded.
QUrlQuery formOf(QByteArray body) {
    // This has to come before decoding, because a typed plus sign arrives as %2B: "a+b%2Bc"
    // becomes "a%20b%2Bc" and is later read as "a b+c". Replacing after decoding would turn the
    // real plus into a blank too.
    body.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(body));
}

// A name that is not in the query gives an empty text, so a request without a session ends in the
// unknown-session answer of handle().
QString field(const QUrlQuery& query, const QString& name) {
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// A status document; the strict profile writes its members in reverse order,
// indented, and without naming a charset.
WebAnswer document(const Value& members, AnswerProfile profile) {
    if (profile == AnswerProfile::full) {
        return WebAnswer::json(members);
    }
    // The members are copied from last to first, which shows in the output only as long as Value
    // keeps insertion order.
    Value reversed = Value::object();
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        reversed[it.key()] = it.value();
    }
    WebAnswer answer = WebAnswer::json(reversed);
    // Only the body is replaced; the other parts of the answer stay as WebAnswer::json set them.
    // Each level is indented by three spaces and the text ends with CR LF.
    answer.body = QByteArray::fromStdString(reversed.dump(3)) + "\r\n";
    return answer;
}

}  // namespace

// The registry is kept by reference and must outlive this object. The user list is the service's
// own, so a registration is recorded here and nowhere else.
VerificationService::VerificationService(QList<DemoUser> users, QString baseUrl, QString serverName,
                                         ParticipantRegistry& participants,
                                         std::function<void()> changed)
    : users_(std::move(users)),
      baseUrl_(std::move(baseUrl)),
      serverName_(std::move(serverName)),
      participants_(participants),
      changed_(std::move(changed)) {}

// The start address is answered before the token lookup, because it is what creates a session.
// After the lookup the token is known to be in sessions_, and the private methods called below
// count on that.
WebAnswer VerificationService::handle(const QByteArray& method, const QString& subPath,
                                      const QUrlQuery& query, const QByteArray& body,
                                      AnswerProfile profile) {
    if (subPath == kStart || subPath == u"/") {
        return _start(profile);
    }
    const bool post = method == "POST";
    const QUrlQuery form = post ? formOf(body) : QUrlQuery();
    // The login form sends the token as a hidden field in its body, while a GET request has it in
    // the address.
    const QString token = post ? field(form, kSession) : field(query, kSession);
    const auto session = sessions_.find(token);
    if (session == sessions_.end()) {
        // These two addresses are opened in the browser, so the user gets a readable page; the
        // polling client gets a JSON error below.
        if (subPath == kLogin || subPath == kDone) {
            return WebAnswer::html(
                _page(QStringLiteral("Sitzung unbekannt"),
                      QStringLiteral("<p>Diese Anmeldung ist unbekannt oder abgelaufen. Bitte "
                                     "starte die Verifizierung in der App erneut.</p>")),
                404);
        }
        return WebAnswer::json(Value{{"error", "unknown session"}}, 404);
    }
    if (subPath == kLogin) {
        return post ? _login(token, form) : _loginPage(token, {});
    }
    if (subPath == kDone) {
        return _donePage(token);
    }
    if (subPath == kStatus) {
        return _status(token, profile);
    }
    // Registering needs a login first, as the session's user is the index into users_. A repeated
    // call does not mark the user again but still issues a new credential.
    if (subPath == kRegister && session->user) {
        DemoUser& user = users_[*session->user];
        if (!user.registered) {
            user.registered = true;
            changed_();
        }
        _issueCredential(*session);
        return _status(token, profile);
    }
    if (subPath == kRenewal && session->user && users_[*session->user].registered) {
        _issueCredential(*session);
        return _status(token, profile);
    }
    // Only the content of the session is reset. The token stays valid, so the client can go on
    // polling and the user can log in again under the same address.
    if (subPath == kLogout) {
        *session = Session{};
        return _status(token, profile);
    }
    // Reached when register comes before the login, or renewal before the login or the
    // registration. Nothing changes, and the client learns the current state instead of getting an
    // error.
    if (subPath == kRegister || subPath == kRenewal) {
        return _status(token, profile);
    }
    return WebAnswer::json(Value{{"error", "not found"}}, 404);
}

// The new session has no user yet. The answer splits the two roles: "redirect" is the page for the
// browser, "url_status" the address the client polls, both with the same token.
WebAnswer VerificationService::_start(AnswerProfile profile) {
    const QString token = newToken();
    sessions_.insert(token, Session{});
    return document(Value{{"redirect", _url(kLogin, token).toStdString()},
                          {"url_status", _url(kStatus, token).toStdString()}},
                    profile);
}

// The error is inserted as it stands, so it must be ready HTML; logins, passwords and the server
// name are escaped here. The arg() call with several values fills its markers in one pass, so a
// "%2" inside a login stays text.
WebAnswer VerificationService::_loginPage(const QString& token, const QString& error,
                                          int status) const {
    QString accounts;
    for (const DemoUser& user : users_) {
        accounts +=
            QStringLiteral("<li><code>%1</code> / <code>%2</code>%3</li>")
                .arg(user.login.toHtmlEscaped(), user.password.toHtmlEscaped(),
                     user.registered ? QString() : QStringLiteral(" (noch nicht registriert)"));
    }
    // The form's action is only the path of the service's address, so the browser posts to the
    // host it loaded the page from.
    const QString content =
        QStringLiteral(
            "<p>Melde Dich an, um Dein Benutzerprofil beim Server <b>%1</b> zu registrieren.</p>"
            "%2"
            "<form method=\"post\" action=\"%3\">"
            "<input type=\"hidden\" name=\"session\" value=\"%4\">"
            "<label for=\"username\">Benutzername</label>"
            "<input id=\"username\" name=\"username\" autocomplete=\"username\" autofocus>"
            "<label for=\"password\">Passwort</label>"
            "<input id=\"password\" name=\"password\" type=\"password\" "
            "autocomplete=\"current-password\">"
            "<button type=\"submit\">Anmelden</button>"
            "</form>"
            "<p class=\"hint\">Demo-Konten:</p><ul class=\"hint\">%5</ul>")
            .arg(serverName_.toHtmlEscaped(),
                 error.isEmpty() ? QString()
                                 : QStringLiteral("<p class=\"error\">%1</p>").arg(error),
                 QUrl(baseUrl_ + kLogin).path().toHtmlEscaped(), token.toHtmlEscaped(), accounts);
    return WebAnswer::html(_page(QStringLiteral("Anmeldung"), content), status);
}

WebAnswer VerificationService::_login(const QString& token, const QUrlQuery& form) {
    // Blanks around the login are dropped, whereas the password has to match exactly, blanks
    // included.
    const QString login = field(form, QStringLiteral("username")).trimmed();
    const QString password = field(form, QStringLiteral("password"));
    for (qsizetype i = 0; i < users_.size(); ++i) {
        if (users_[i].login != login || users_[i].password != password) {
            continue;
        }
        Session& session = sessions_[token];
        // Replacing the whole session also drops a credential left from an earlier login under
        // this token.
        session = Session{i, std::nullopt};
        // A user who is already registered gets a credential at once; any other user gets one only
        // when the client calls register.
        if (users_[i].registered) {
            _issueCredential(session);
        }
        // Status 303 makes the browser fetch the done page with GET, so reloading that page does
        // not post the login form again.
        WebAnswer redirect{303, QByteArrayLiteral("text/plain; charset=utf-8"), {}, {}};
        redirect.headers.append({QByteArrayLiteral("Location"),
                                 (_url(kDone, token) + QStringLiteral("&success=1")).toUtf8()});
        return redirect;
    }
    // A failed attempt leaves the session as it was and shows the form again with the same token.
    return _loginPage(token, QStringLiteral("Benutzername oder Passwort falsch."), 401);
}

WebAnswer VerificationService::_donePage(const QString& token) const {
    // On a const QHash, operator[] returns a value and inserts nothing; binding it to a const
    // reference keeps that value alive until the method ends.
    const Session& session = sessions_[token];
    if (!session.user) {
        return _loginPage(token, {});
    }
    const DemoUser& user = users_[*session.user];
    return WebAnswer::html(
        _page(QStringLiteral("Anmeldung erfolgreich"),
              QStringLiteral("<p>Du bist als <b>%1</b> angemeldet.</p>"
                             "<p>Die App übernimmt jetzt die Registrierung Deines Benutzerprofils. "
                             "Du kannst dieses Fenster schließen.</p>")
                  .arg(user.login.toHtmlEscaped())));
}

WebAnswer VerificationService::_status(const QString& token, AnswerProfile profile) const {
    const Session& session = sessions_[token];
    if (profile == AnswerProfile::strict) {
        return _strictStatus(session, token);
    }
    Value document{{"url_status", _url(kStatus, token).toStdString()}};
    // Before the login the document holds nothing but its own address, which tells the client to
    // keep polling.
    if (!session.user) {
        return WebAnswer::json(document);
    }
    const DemoUser& user = users_[*session.user];
    document["profile"] =
        Value{{"id", user.profileId.toStdString()}, {"name", user.login.toStdString()}};
    document["participant_id"] = user.participantId.toStdString();
    document["participant_status"] = user.registered ? "complete" : "unregistered";
    document["email"] = user.email.toStdString();
    document["email_verified"] = true;
    // The credential is sent only while the registry still reports it as pending, so one that is
    // used up disappears from the status.
    if (session.credential &&
        participants_.credentialPending(user.participantId, *session.credential)) {
        document["credential"] = session.credential->toStdString();
    }
    document["url_register"] = _url(kRegister, token).toStdString();
    document["url_renewal"] = _url(kRenewal, token).toStdString();
    document["url_logout"] = _url(kLogout, token).toStdString();
    return WebAnswer::json(document);
}

WebAnswer VerificationService::_strictStatus(const Session& session, const QString& token) const {
    // The status address came with the first document and stays; what the
    // client needs besides is the participant, and the one address that
    // gets it a credential when none is pending.
    Value status = Value::object();
    if (session.user) {
        const DemoUser& user = users_[*session.user];
        // An id that reads as a whole number is sent as a number, any other as text: "42" becomes
        // 42, "u42" stays "u42". The full profile sends text in both cases.
        bool numeric = false;
        const qlonglong number = user.profileId.toLongLong(&numeric);
        status["profile"] =
            Value{{"id", numeric ? Value(number) : Value(user.profileId.toStdString())}};
        status["participant_id"] = user.participantId.toStdString();
        const bool pending = session.credential && participants_.credentialPending(
                                                       user.participantId, *session.credential);
        if (pending) {
            status["credential"] = session.credential->toStdString();
        }
        // At most one address is sent: register for an unregistered user, renewal for a registered
        // one without a pending credential, and none while a credential waits to be used.
        if (!user.registered) {
            status["participant_status"] = "unregistered";
            status["url_register"] = _url(kRegister, token).toStdString();
        } else if (!pending) {
            status["url_renewal"] = _url(kRenewal, token).toStdString();
        }
    }
    return document(status, AnswerProfile::strict);
}

// The session must have a user, since the index is used unchecked. The new credential replaces the
// session's old one, and the change is reported because the registry is part of the saved state.
void VerificationService::_issueCredential(Session& session) {
    const DemoUser& user = users_[*session.user];
    session.credential = participants_.issueCredential(user.participantId);
    changed_();
}

QString VerificationService::_url(const QString& subPath, const QString& token) const {
    return baseUrl_ + subPath + QStringLiteral("?session=") + token;
}

// The title is escaped and appears twice, in the head and as the heading; the content must already
// be HTML. The "%" in "width:100%" has no digit after it, so arg() leaves it alone.
QString VerificationService::_page(const QString& title, const QString& content) {
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>%1 – Trelvo Demo-Verifizierung</title><style>"
               "body{font-family:sans-serif;max-width:28em;margin:2em auto;padding:0 1em}"
               "label{display:block;margin-top:1em}input{width:100%;padding:.4em}"
               "button{margin-top:1.5em;padding:.5em 2em}.error{color:#b00020}"
               ".hint{color:#666;font-size:.9em}</style></head><body>"
               "<h1>%1</h1>%2</body></html>")
        .arg(title.toHtmlEscaped(), content);
}

// Only the logins of registered users are saved. Sessions are not, so after a restart a client has
// to begin again at the start address.
Value VerificationService::toJson() const {
    Value registered = Value::array();
    for (const DemoUser& user : users_) {
        if (user.registered) {
            registered.push_back(user.login.toStdString());
        }
    }
    return Value{{"registered_users", registered}};
}

// Input of the wrong shape is ignored as a whole, and logins that no user has are skipped. The
// method only adds registrations; it does not clear one that is already set.
void VerificationService::fromJson(const Value& json) {
    if (!json.is_object() || !json.contains("registered_users") ||
        !json["registered_users"].is_array()) {
        return;
    }
    for (const Value& login : json["registered_users"]) {
        for (DemoUser& user : users_) {
            if (user.login == toQString(login)) {
                user.registered = true;
            }
        }
    }
}
