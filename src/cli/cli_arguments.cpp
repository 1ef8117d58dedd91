/*
 * Turns the words after the program name into a checked CliArguments, or into a German usage error
 * text. parse makes one pass that sorts the words into flags, options with a value and plain
 * words, and notes which options it saw. It then takes the command from the front of the plain
 * words, looks it up with findCliCommand and checks options and argument count against that entry.
 * A command can therefore rely on the limits its table entry sets. usage reads the same table, so
 * help and checks share one source.
 */
#include "cli/cli_arguments.h"

#include "cli/commands/cli_command.h"

#include <QSet>

namespace {

// Options that take the following argument as their value. An option found neither here nor in
// flagOptions is rejected by parse as unknown, even if a command lists it.
const QSet<QString>& valueOptions() {
    static const QSet<QString> options = {
        QStringLiteral("--data-dir"), QStringLiteral("--profile"),
        QStringLiteral("--out"),      QStringLiteral("--participant-id"),
        QStringLiteral("--code"),     QStringLiteral("--group"),
        QStringLiteral("--comment"),  QStringLiteral("--option-comment"),
        QStringLiteral("--export")};
    return options;
}

// Options without a value. A new entry needs its own branch in parse, because the last branch
// there takes whatever is left to be --with-code.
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

// Global options skip the check against the command's own list, so table entries need not name
// them.
bool isGlobal(const QString& option) {
    return option == QStringLiteral("--data-dir") || option == QStringLiteral("--profile") ||
           option == QStringLiteral("--password-stdin") || option == QStringLiteral("--json") ||
           option == QStringLiteral("-v");
}

}  // namespace

QString CliArguments::usage() {
    QString text = QStringLiteral(
        "Aufruf: trelvo-cli [--data-dir DIR] [--profile ID|NAME] [--password-stdin] [--json] [-v] "
        "BEFEHL ...\n"
        "       trelvo-cli -h | --help | --version\n");
    // Takes the lines from the table, so a command added there shows up in the help without a
    // change here.
    for (const CliCommand& command : cliCommands()) {
        text += command.usage;
    }
    return text + QStringLiteral(
                      "SERVER: URL, Host der Serverliste oder Server-Kurzcode. Ende: 0 gut, 1 "
                      "Server/Anfrage\n"
                      "gescheitert, 2 falscher Aufruf, 3 kein Profil oder falsches Passwort.\n");
}

Result<CliArguments> CliArguments::parse(const QStringList& arguments) {
    CliArguments parsed;
    QStringList words;
    QStringList givenOptions;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        // What follows -- is kept as plain words, so an argument that itself begins with -- can
        // still be passed.
        if (argument == QStringLiteral("--")) {
            words.append(arguments.mid(index + 1));
            break;
        }
        // Of the words with a single dash only -v counts as an option; something like -1 stays a
        // plain word.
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
        // The next argument is taken as it stands, even if it begins with --, and the step past it
        // keeps the loop from reading it again. A repeated option overwrites its earlier value,
        // apart from --option-comment, which collects.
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
        } else if (argument == QStringLiteral("--export")) {
            parsed.exportDir = value;
        } else {
            // Only --option-comment is left here. The first = splits, so a=b=c gives option a with
            // the text b=c. No = at all (-1) or one at the start (0) fails, while an empty text
            // after it passes.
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
    // Commands of two words.
    if (parsed.command == QStringLiteral("profile") ||
        parsed.command == QStringLiteral("receipt")) {
        if (words.isEmpty()) {
            return Result<CliArguments>::failure(parsed.command +
                                                 QStringLiteral(": Unterbefehl fehlt"));
        }
        // "profile create NAME" becomes the command "profile create" and leaves one word, NAME,
        // for the argument count below.
        parsed.command += u' ' + words.takeFirst();
    }
    const CliCommand* command = findCliCommand(parsed.command);
    if (command == nullptr) {
        return Result<CliArguments>::failure(QStringLiteral("Unbekannter Befehl: ") +
                                             parsed.command);
    }
    // Checked after the loop because options may stand before the command, which is not known
    // until the words are collected.
    for (const QString& option : givenOptions) {
        if (!isGlobal(option) && !command->options.contains(option)) {
            return Result<CliArguments>::failure(QStringLiteral("Option ") + option +
                                                 QStringLiteral(" passt nicht zu ") +
                                                 parsed.command);
        }
    }
    // The command words are already taken off, so this counts positional arguments alone. A
    // negative maxArguments switches the upper limit off.
    const auto count = int(words.size());
    if (count < command->minArguments ||
        (command->maxArguments >= 0 && count > command->maxArguments)) {
        return Result<CliArguments>::failure(QStringLiteral("Falsche Anzahl von Argumenten für ") +
                                             parsed.command);
    }
    // One missing option is enough to fail, but the message names all the required ones together.
    for (const QString& required : command->requiredOptions) {
        if (!givenOptions.contains(required)) {
            return Result<CliArguments>::failure(
                parsed.command + QStringLiteral(" braucht ") +
                command->requiredOptions.join(QStringLiteral(" und ")));
        }
    }
    parsed.positional = words;
    return parsed;
}
