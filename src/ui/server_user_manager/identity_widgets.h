#pragma once
// Pieces shared by the registration and the verification screen: the card
// that reports a new identity, and the text and button rows of their cards.

#include <QString>

#include <functional>
#include <memory>

class ApiServer;
class ButtonMain;
class QLabel;
class QWidget;

class IdentityWidgets {
public:
    // The success card: "Identität erstellt", the advice to export the
    // profile, and "OK, verstanden", which runs `onOk`.
    [[nodiscard]] static QWidget* identityCreatedWidget(std::function<void()> onOk,
                                                        const std::shared_ptr<ApiServer>& server);
    // A card's running text, wrapped.
    [[nodiscard]] static QLabel* text(const QString& text, int pixelSize = 15);
    // A button that runs `action`, centred under a card's text.
    [[nodiscard]] static QWidget* centredButton(const QString& objectName, const QString& text,
                                                std::function<void()> action,
                                                ButtonMain** button = nullptr);
};
