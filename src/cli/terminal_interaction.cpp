/*
 * Answers the program's UI calls on a terminal, with no screens behind them. Messages go to
 * standard error, a pushed page finishes at once with an empty result, and a yes/no question is
 * settled by an automatic yes, a typed answer or a refusal. When nobody could be asked, confirm()
 * gives false and also sets confirmationMissing; nothing here clears that flag, so a caller can
 * tell this case from a typed no.
 */
#include "cli/terminal_interaction.h"

#include "cli/password_prompt.h"

#include <iostream>

namespace {

void note(const QString& text) {
    std::cerr << text.toStdString() << std::endl;
}

}  // namespace

QCoro::Task<std::any> TerminalInteraction::push(std::shared_ptr<PageRequest> request) {
    // Screens have no terminal form: the user goes on with the matching command.
    Q_UNUSED(request)
    co_return std::any();
}

void TerminalInteraction::pop(std::any result) {
    Q_UNUSED(result)
}

void TerminalInteraction::replaceTop(std::shared_ptr<PageRequest> request) {
    Q_UNUSED(request)
}

QCoro::Task<> TerminalInteraction::showInformation(QString title, QString text, QString button) {
    Q_UNUSED(button)
    note(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    co_return;
}

QCoro::Task<bool> TerminalInteraction::confirm(QString title, QString text, QString yes,
                                               QString no) {
    // Checked ahead of mayPrompt_, so with both flags set the user is not asked.
    if (assumeYes_) {
        // Nobody can change anything between two automatic answers: a yes to
        // the same question again would only repeat what just failed (a
        // profile that could not be stored would be retried for ever).
        const QString asked = title + u'\n' + text;
        // The stored question is kept on a refusal, so asking A, A, A, B, A gives yes, no, no,
        // yes, yes.
        if (asked == lastAutomaticYes_) {
            co_return false;
        }
        lastAutomaticYes_ = asked;
        co_return true;
    }
    if (mayPrompt_) {
        const QString question = (title.isEmpty() ? QString() : title + u'\n') + text +
                                 QStringLiteral(" [") + yes + u'/' + no + QStringLiteral("] ");
        // When no answer can be read, control falls through to the refusal below, as if prompting
        // were not allowed.
        if (const std::optional<QString> answer = PasswordPrompt::readVisible(question)) {
            // With "Delete" as the yes text, "delete", "J" and "y" all confirm, while an empty
            // line or any other word is a no.
            co_return answer->compare(yes, Qt::CaseInsensitive) == 0 ||
                answer->compare(QStringLiteral("j"), Qt::CaseInsensitive) == 0 ||
                answer->compare(QStringLiteral("y"), Qt::CaseInsensitive) == 0;
        }
    }
    confirmationMissing = true;
    co_return false;
}

QCoro::Task<> TerminalInteraction::showAlert(QString title, QString text) {
    note(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    co_return;
}

void TerminalInteraction::showInformationLater(QString title, QString text) {
    note(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
}

void TerminalInteraction::showMessageBar(QString text) {
    note(text);
}

void TerminalInteraction::copyToClipboard(QString text) {
    Q_UNUSED(text)
}

// Starts no browser; the address travels in the failure text, where the caller can show it.
Status TerminalInteraction::openUrl(QString url) {
    return Status::failure(QStringLiteral("Could not launch ") + url);
}

QCoro::Task<std::optional<QString>> TerminalInteraction::pickFileToOpen(QString title,
                                                                        QStringList suffixes) {
    Q_UNUSED(title)
    Q_UNUSED(suffixes)
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> TerminalInteraction::pickFileToSave(QString title,
                                                                        QString suggestedName) {
    Q_UNUSED(title)
    co_return suggestedName;
}
