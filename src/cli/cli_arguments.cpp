#include "cli/cli_arguments.h"

#include <QSet>

#include <map>

namespace {

struct CommandShape {
    int minPositional = 0;
    int maxPositional = 0;  // -1: no limit
    QStringList options;
};

const std::map<QString, CommandShape>& shapes() {
    static const std::map<QString, CommandShape> table = {
        {QStringLiteral("profile create"), {1, 1, {}}},
        {QStringLiteral("profile list"), {0, 0, {}}},
        {QStringLiteral("profile export"), {0, 0, {QStringLiteral("--out")}}},
        {QStringLiteral("profile import"), {1, 1, {}}},
        {QStringLiteral("profile delete"), {0, 0, {QStringLiteral("--yes")}}},
        {QStringLiteral("servers"), {0, 0, {}}},
        {QStringLiteral("connect"), {1, 1, {}}},
        {QStringLiteral("register"),
         {1, 1, {QStringLiteral("--participant-id"), QStringLiteral("--code")}}},
        {QStringLiteral("signin"), {3, 3, {}}},
        {QStringLiteral("redeem"), {1, 1, {}}},
        {QStringLiteral("collect"), {1, 1, {}}},
        {QStringLiteral("groups"), {1, 1, {}}},
        {QStringLiteral("events"),
         {1,
          1,
          {QStringLiteral("--group"), QStringLiteral("--open"), QStringLiteral("--closed"),
           QStringLiteral("--with-code")}}},
        {QStringLiteral("my-events"), {0, 0, {}}},
        {QStringLiteral("votings"), {2, 2, {}}},
        {QStringLiteral("show"), {3, 3, {}}},
        {QStringLiteral("vote"),
         {4,
          -1,
          {QStringLiteral("--comment"), QStringLiteral("--option-comment"),
           QStringLiteral("--yes")}}},
        {QStringLiteral("results"), {3, 3, {}}},
    };
    return table;
}

const QSet<QString>& valueOptions() {
    static const QSet<QString> options = {
        QStringLiteral("--data-dir"), QStringLiteral("--profile"),
        QStringLiteral("--out"),      QStringLiteral("--participant-id"),
        QStringLiteral("--code"),     QStringLiteral("--group"),
        QStringLiteral("--comment"),  QStringLiteral("--option-comment")};
    return options;
}

const QSet<QString>& flagOptions() {
    static const QSet<QString> options = {QStringLiteral("--password-stdin"),
                                          QStringLiteral("--json"),
                                          QStringLiteral("-v"),
                                          QStringLiteral("--yes"),
                                          QStringLiteral("--open"),
                                          QStringLiteral("--closed"),
                                          QStringLiteral("--with-code")};
    return options;
}

bool isGlobal(const QString& option) {
    return option == QStringLiteral("--data-dir") || option == QStringLiteral("--profile") ||
           option == QStringLiteral("--password-stdin") || option == QStringLiteral("--json") ||
           option == QStringLiteral("-v");
}

}  // namespace

QString CliArguments::usage() {
    return QStringLiteral(
        "Aufruf: trelvo-cli [--data-dir DIR] [--profile ID|NAME] [--password-stdin] [--json] [-v] "
        "BEFEHL ...\n"
        "  profile create NAME          neues Profil (Passwort zweimal am Terminal, mit\n"
        "                               --password-stdin eine Zeile von der Standardeingabe)\n"
        "  profile list                 Id, Name, erstellt, zuletzt benutzt; neueste zuerst\n"
        "  profile export [--out FILE]  den gespeicherten Profiltext exportieren\n"
        "  profile import FILE          Profiltext lesen, entsperren und speichern\n"
        "  profile delete [--yes]       das Profil löschen\n"
        "  servers                      angebotene Server und die Server des Profils\n"
        "  connect SERVER               Serverdaten, Registrierung nötig, Schlüsselprüfung\n"
        "  register SERVER --participant-id ID --code CODE   manuelle Registrierung\n"
        "  redeem SHORTCODE             einen Teilnahmecode einlösen (wie \"weiter\")\n"
        "  signin SERVER EVENT CODE     bei einer Veranstaltung anmelden (wie \"Anmelden\")\n"
        "  collect SERVER               hinterlegte Teilnahmecodes abholen\n"
        "  groups SERVER                Gruppen des Servers\n"
        "  events SERVER [--group ID] [--open] [--closed] [--with-code]   Veranstaltungen\n"
        "  my-events                    meine Veranstaltungen\n"
        "  votings SERVER EVENT         aktive und vergangene Abstimmungen, abgestimmt-Marken\n"
        "  show SERVER EVENT VOTING     Optionen, Regeln, Kommentarregeln, meine Eingaben\n"
        "  vote SERVER EVENT VOTING OPTION=VALUE... [--comment TEXT]\n"
        "       [--option-comment OPTION=TEXT]... [--yes]   abstimmen; VALUE: Zahl der Skala,\n"
        "                               yes, no, abstain oder x (gewählte Option)\n"
        "  results SERVER EVENT VOTING  Ergebnis: Zählung, Enthaltungen, Widerstand\n"
        "SERVER: URL, Host der Serverliste oder Server-Kurzcode. Ende: 0 gut, 1 Server/Anfrage\n"
        "gescheitert, 2 falscher Aufruf, 3 kein Profil oder falsches Passwort.\n");
}

Result<CliArguments> CliArguments::parse(const QStringList& arguments) {
    CliArguments parsed;
    QStringList words;
    QStringList givenOptions;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == QStringLiteral("--")) {
            words.append(arguments.mid(index + 1));
            break;
        }
        const bool looksLikeOption =
            argument.startsWith(QStringLiteral("--")) || argument == QStringLiteral("-v");
        if (!looksLikeOption) {
            words.append(argument);
            continue;
        }
        if (flagOptions().contains(argument)) {
            givenOptions.append(argument);
            if (argument == QStringLiteral("--password-stdin")) {
                parsed.passwordStdin = true;
            } else if (argument == QStringLiteral("--json")) {
                parsed.json = true;
            } else if (argument == QStringLiteral("-v")) {
                parsed.verbose = true;
            } else if (argument == QStringLiteral("--yes")) {
                parsed.yes = true;
            } else if (argument == QStringLiteral("--open")) {
                parsed.open = true;
            } else if (argument == QStringLiteral("--closed")) {
                parsed.closed = true;
            } else {
                parsed.withCode = true;
            }
            continue;
        }
        if (!valueOptions().contains(argument)) {
            return Result<CliArguments>::failure(QStringLiteral("Unbekannte Option: ") + argument);
        }
        if (index + 1 >= arguments.size()) {
            return Result<CliArguments>::failure(QStringLiteral("Wert fehlt für ") + argument);
        }
        const QString value = arguments.at(++index);
        givenOptions.append(argument);
        if (argument == QStringLiteral("--data-dir")) {
            parsed.dataDir = value;
        } else if (argument == QStringLiteral("--profile")) {
            parsed.profile = value;
        } else if (argument == QStringLiteral("--out")) {
            parsed.out = value;
        } else if (argument == QStringLiteral("--participant-id")) {
            parsed.participantId = value;
        } else if (argument == QStringLiteral("--code")) {
            parsed.code = value;
        } else if (argument == QStringLiteral("--group")) {
            parsed.group = value;
        } else if (argument == QStringLiteral("--comment")) {
            parsed.comment = value;
        } else {
            const qsizetype equals = value.indexOf(u'=');
            if (equals <= 0) {
                return Result<CliArguments>::failure(
                    QStringLiteral("--option-comment erwartet OPTION=TEXT: ") + value);
            }
            parsed.optionComments.emplace_back(value.left(equals), value.mid(equals + 1));
        }
    }
    if (words.isEmpty()) {
        return Result<CliArguments>::failure(QStringLiteral("Kein Befehl angegeben"));
    }
    parsed.command = words.takeFirst();
    if (parsed.command == QStringLiteral("profile")) {
        if (words.isEmpty()) {
            return Result<CliArguments>::failure(QStringLiteral("profile: Unterbefehl fehlt"));
        }
        parsed.command += u' ' + words.takeFirst();
    }
    const auto shape = shapes().find(parsed.command);
    if (shape == shapes().end()) {
        return Result<CliArguments>::failure(QStringLiteral("Unbekannter Befehl: ") +
                                             parsed.command);
    }
    for (const QString& option : givenOptions) {
        if (!isGlobal(option) && !shape->second.options.contains(option)) {
            return Result<CliArguments>::failure(QStringLiteral("Option ") + option +
                                                 QStringLiteral(" passt nicht zu ") +
                                                 parsed.command);
        }
    }
    const auto count = int(words.size());
    if (count < shape->second.minPositional ||
        (shape->second.maxPositional >= 0 && count > shape->second.maxPositional)) {
        return Result<CliArguments>::failure(QStringLiteral("Falsche Anzahl von Argumenten für ") +
                                             parsed.command);
    }
    if (parsed.command == QStringLiteral("register") && (!parsed.participantId || !parsed.code)) {
        return Result<CliArguments>::failure(
            QStringLiteral("register braucht --participant-id und --code"));
    }
    parsed.positional = words;
    return parsed;
}
