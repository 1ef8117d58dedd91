#pragma once
// Small pieces of the home screen's cards: the flat text button at the end of
// a card's head row, rows that act when tapped, and the screen's own icons
// (menu with its update badge, profile, QR code).

#include "ui/widgets/tappable_widget.h"

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QWidget>

#include <functional>

class HomeWidgets {
public:
    // The red of the update badge.
    static constexpr QRgb badgeColor = 0xFFF04141;
    static constexpr int badgeSize = 15;

    // A borderless text button in the theme's green.
    [[nodiscard]] static QPushButton* flatButton(const QString& text);
    // A card whose head row holds `title`, `text` under it and the flat
    // button `buttonText` at its end; the button and the card both run
    // `action`. Without an action the card and its button are disabled.
    [[nodiscard]] static QWidget* buttonCard(const QString& objectName, const QString& title,
                                             const QString& text, const QString& buttonText,
                                             std::function<void()> action);

    // Three bars; with the round red badge at the top right when `badge`.
    [[nodiscard]] static QIcon menu(QColor color, bool badge);
    // Only the red dot, for the menu entry of the update information.
    [[nodiscard]] static QIcon badge();
    [[nodiscard]] static QIcon wallet(QColor color);
    [[nodiscard]] static QIcon qrCode(QColor color);
};

// A list row that runs its action when tapped, with an optional background
// colour.
class TapRow : public TappableWidget {
    Q_OBJECT
public:
    explicit TapRow(std::function<void()> onTap, QWidget* parent = nullptr);

    void setBackground(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
};
