/*
 * Builds widgets for the identity screens and keeps no state between calls. The success card is
 * put together from the other two helpers: text() makes its explanation and centredButton() its
 * only button. No parent is passed in, so the caller has to place the result in a layout or
 * otherwise take it over.
 */
#include "ui/server_user_manager/identity_widgets.h"

#include "core/objects/api_server.h"
#include "ui/widgets/button_main.h"
#include "ui/widgets/card_widget.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/widgets.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kButtonWidth = 360;

}  // namespace

QLabel* IdentityWidgets::text(const QString& text, int pixelSize) {
    auto* label = new QLabel(text);
    // Plain text, so that markup in a text handed in, such as the host name in the success card,
    // appears as written instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(pixelSize));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black87)));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QWidget* IdentityWidgets::centredButton(const QString& objectName, const QString& text,
                                        std::function<void()> action, ButtonMain** button) {
    auto* made = new ButtonMain(text);
    made->setObjectName(objectName);
    // A maximum, not a fixed width, so the button can become narrower than 360 pixels in a small
    // window.
    made->setMaximumWidth(kButtonWidth);
    made->setAction(std::move(action));
    // The return value is the widget from Widgets::centred(), so a caller that needs the button
    // itself gets it through `button`, which may be null.
    if (button != nullptr) {
        *button = made;
    }
    return Widgets::centred(made);
}

QWidget* IdentityWidgets::identityCreatedWidget(std::function<void()> onOk,
                                                const std::shared_ptr<ApiServer>& server) {
    // A null server gives an empty host; the card is still built.
    const QString host = server ? server->host() : QString();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    QLabel* explanation = text(
        QStringLiteral("Deine Identität wurde erfolgreich überprüft, und es wurden neue Schlüssel "
                       "für den Zugriff auf ") +
        host +
        QStringLiteral(
            " erstellt. Du solltest Dein Benutzerprofil jetzt exportieren, um die "
            "erzeugten Schlüssel zu sichern. Falls Du weitere Geräte im Einsatz hast, "
            "empfiehlt es sich, das exportierte Benutzerprofil auf diese zu übertragen"));
    explanation->setObjectName(QStringLiteral("identityCreatedText"));
    column->addWidget(explanation);
    column->addWidget(centredButton(QStringLiteral("identityCreatedOk"),
                                    QStringLiteral("OK, verstanden"), std::move(onOk)));
    auto* card = new CardWidget(
        {.title = QStringLiteral("Identität erstellt"), .gap = true, .child = content});
    card->setObjectName(QStringLiteral("identityCreated"));
    return card;
}
