/*
 * Turns the program's arguments into a CommandLine record without acting on any of them. parse
 * sets the defaults first and lets the arguments overwrite them from left to right; the first one
 * it cannot accept ends the parsing with a message. usage holds the help text separately, so a
 * change to an option has to be made in both.
 */
#include "command_line.h"

#include <QDir>

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: trelvo-demo-server [options]\n"
        "  --port N           HTTPS port on 127.0.0.1 (default 47443; 0 picks a free one)\n"
        "  --state DIR        state folder: CA, keys, participants, ballots\n"
        "                     (default ~/.trelvo-demo-server)\n"
        "  --data FILE        demo data (default: tools/demo-server/data/demo-data.yaml)\n"
        "  --reset            forget participants, ballots and redeemed codes first\n"
        "  --fault KIND[:TYPE] answer every request (of message type TYPE) with a fault:\n"
        "                     delay, http-500, not-yaml, bad-signature, failure-notice, silent,\n"
        "                     undecryptable\n"
        "  --answers PROFILE  full (default): every optional key in this project's form;\n"
        "                     strict: only what a client needs, every free choice the\n"
        "                     other way (see the README)\n"
        "  --exit-with-stdin  stop when standard input closes (for test fixtures)\n"
        "  --quiet            log request lines only, without bodies\n"
        "The first line on standard output is a JSON object with the port, the\n"
        "addresses and the files a client needs.\n");
}

Result<CommandLine> CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    line.stateDir = QDir::home().filePath(QStringLiteral(".trelvo-demo-server"));
#ifdef TRELVO_DEMO_DATA
    // Set by the build. Without the macro, parse leaves dataFile as the record initialises it
    // unless --data is given.
    line.dataFile = QStringLiteral(TRELVO_DEMO_DATA);
#endif
    // Index 0 is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Captures i by reference and moves it on, so the loop skips the value: with "--port" at 1
        // and "8080" at 2, the next round starts at 3. Call it only for options that take a value.
        // The next argument is taken whatever it looks like, so "--state --reset" names a folder
        // "--reset".
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument == u"--help" || argument == u"-h") {
            // Parsing goes on after this, so a later bad argument still turns the whole call into
            // a failure.
            line.help = true;
        } else if (argument == u"--reset") {
            line.reset = true;
        } else if (argument == u"--exit-with-stdin") {
            line.exitWithStdin = true;
        } else if (argument == u"--quiet") {
            line.quiet = true;
        } else if (argument == u"--port" || argument == u"--state" || argument == u"--data" ||
                   argument == u"--fault" || argument == u"--answers") {
            const std::optional<QString> given = value();
            if (!given) {
                return Result<CommandLine>::failure(argument + QStringLiteral(" needs a value"));
            }
            if (argument == u"--port") {
                bool ok = false;
                const uint port = given->toUInt(&ok);
                // toUInt refuses "-1" and "abc", and the range check refuses 65536, so the cast
                // below loses nothing. 0 passes and asks for a free port.
                if (!ok || port > 65535) {
                    return Result<CommandLine>::failure(QStringLiteral("bad port ") + *given);
                }
                line.port = quint16(port);
            } else if (argument == u"--state") {
                line.stateDir = *given;
            } else if (argument == u"--answers") {
                const std::optional<AnswerProfile> profile = answerProfileFromName(*given);
                if (!profile) {
                    return Result<CommandLine>::failure(QStringLiteral("unknown answers ") +
                                                        *given);
                }
                line.answers = *profile;
            } else if (argument == u"--data") {
                line.dataFile = *given;
            } else {
                // Only --fault is left here: an option added to the list of names above needs its
                // own branch before this one. Repeated faults add up in the order given, while for
                // the other options the last value wins. The text is kept as given, without a
                // check of its kind.
                line.faults.append(*given);
            }
        } else {
            // Values are read only from a separate argument, so "--port=80" ends here too.
            return Result<CommandLine>::failure(QStringLiteral("unknown argument ") + argument);
        }
    }
    return line;
}
