/*
 * Reads passwords and plain answers from standard input. A password line passes through a buffer
 * that is overwritten on destruction and becomes UTF-16 units in PwdBytes; for hidden input,
 * terminal echo is off only while the line is read. Prompts go to stderr, so stdout stays free for
 * output. An empty optional means that no line could be read or, for the two prompting functions,
 * that input is not a terminal.
 */
#include "cli/password_prompt.h"

#include <QtGlobal>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Fills a std::string before it is freed, so the password does not linger.
struct WipedString {
    std::string text;
    ~WipedString() {
        // Without volatile, a compiler may drop writes to memory that is about to be freed.
        volatile char* bytes = text.data();
        for (std::size_t index = 0; index < text.size(); ++index) {
            bytes[index] = 0;
        }
    }
};

std::optional<PwdBytes> lineToPwd(WipedString& line) {
    // getline removes only the newline, so a line ending in CR LF would leave the CR in the
    // password. An empty line gives an empty password, not nullopt.
    if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
    }
    QString decoded = QString::fromUtf8(line.text.data(), qsizetype(line.text.size()));
    PwdBytes bytes(decoded.size());
    for (qsizetype index = 0; index < decoded.size(); ++index) {
        bytes[std::size_t(index)] = decoded.at(index).unicode();
    }
    decoded.fill(QChar(u'\0'));
    return bytes;
}

// Switches echo of the terminal off for its lifetime.
class EchoOff {
public:
    EchoOff() {
#ifdef Q_OS_WIN
        handle_ = GetStdHandle(STD_INPUT_HANDLE);
        if (GetConsoleMode(handle_, &mode_)) {
            changed_ = SetConsoleMode(handle_, mode_ & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
        }
#else
        if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios silent = saved_;
            silent.c_lflag &= ~tcflag_t(ECHO);
            changed_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0;
        }
#endif
    }
    ~EchoOff() {
        // The saved mode is valid only if the constructor could read and change it.
        if (!changed_) {
            return;
        }
#ifdef Q_OS_WIN
        SetConsoleMode(handle_, mode_);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool changed_ = false;
#ifdef Q_OS_WIN
    HANDLE handle_ = nullptr;
    DWORD mode_ = 0;
#else
    termios saved_{};
#endif
};

}  // namespace

namespace PasswordPrompt {

bool stdinIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

// Has no terminal check, so a password can be piped in.
std::optional<PwdBytes> readLine() {
    WipedString line;
    if (!std::getline(std::cin, line.text)) {
        return std::nullopt;
    }
    return lineToPwd(line);
}

std::optional<PwdBytes> readHidden(const QString& prompt) {
    if (!stdinIsTerminal()) {
        return std::nullopt;
    }
    std::cerr << prompt.toStdString() << std::flush;
    WipedString line;
    bool read = false;
    {
        // The scope ends right after reading, so echo is back on a failed read too.
        EchoOff echoOff;
        read = static_cast<bool>(std::getline(std::cin, line.text));
    }
    // The user's Enter was not echoed, so the line break is written here.
    std::cerr << std::endl;
    if (!read) {
        return std::nullopt;
    }
    return lineToPwd(line);
}

std::optional<QString> readVisible(const QString& prompt) {
    if (!stdinIsTerminal()) {
        return std::nullopt;
    }
    std::cerr << prompt.toStdString() << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    return QString::fromStdString(line).trimmed();
}

}  // namespace PasswordPrompt
