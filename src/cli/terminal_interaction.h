#pragma once
// The UI port on a terminal: confirmations come from --yes or a prompt,
// notes go to standard error; there are no screens to push.

#include "core/services/interaction.h"

class TerminalInteraction : public Interaction {
public:
    // `assumeYes`: every confirmation is given, except the same question
    // right again; `mayPrompt`: without it a confirmation may be asked on the
    // terminal, else it is refused.
    TerminalInteraction(bool assumeYes, bool mayPrompt)
        : assumeYes_(assumeYes), mayPrompt_(mayPrompt) {}

    // Set when a confirmation was refused because nobody could be asked.
    bool confirmationMissing = false;

    QCoro::Task<std::any> push(std::shared_ptr<PageRequest> request) override;
    void pop(std::any result) override;
    void replaceWithHome() override {}
    void replaceTop(std::shared_ptr<PageRequest> request) override;
    QCoro::Task<> showInformation(QString title, QString text, QString button) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString yes, QString no) override;
    QCoro::Task<> showAlert(QString title, QString text) override;
    void showInformationLater(QString title, QString text) override;
    void showMessageBar(QString text) override;
    void copyToClipboard(QString text) override;
    Status openUrl(QString url) override;
    QCoro::Task<std::optional<QString>> pickFileToOpen(QString title,
                                                       QStringList suffixes) override;
    QCoro::Task<std::optional<QString>> pickFileToSave(QString title,
                                                       QString suggestedName) override;
    void bringToFront() override {}

private:
    bool assumeYes_;
    bool mayPrompt_;
    // The question last confirmed by --yes.
    QString lastAutomaticYes_;
};
