#include "ui/widgets/theme.h"

#include "ui/widgets/focus_ring.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

void Theme::apply(QApplication& app) {
    // One look on every desktop, independent of the platform's own style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor::fromRgba(background));
    palette.setColor(QPalette::Base, QColor::fromRgba(cardBackground));
    palette.setColor(QPalette::AlternateBase, QColor::fromRgba(appBarBackground));
    palette.setColor(QPalette::Button, QColor::fromRgba(cardBackground));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(black87));
    palette.setColor(QPalette::Text, QColor::fromRgba(black87));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(black87));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(lightGrey));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(blueAccent));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor::fromRgba(blueAccent));
    palette.setColor(QPalette::ToolTipBase, QColor::fromRgba(snackBarBackground));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    QApplication::setPalette(palette);
    app.setFont(font(bodySize));

    // Desktop screens change without animation.
    QApplication::setEffectEnabled(Qt::UI_General, false);

    FocusRing::install(app);
}

QString Theme::css(QRgb color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(qRed(color))
        .arg(qGreen(color))
        .arg(qBlue(color))
        .arg(qAlpha(color));
}

QFont Theme::font(int pixelSize, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
