#pragma once
// The program's colours and type sizes, and the one place that gives them to
// the toolkit: a light theme with a light grey title bar, black text at 87 %
// and icons at 54 %, no animated transitions.

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

class Theme {
public:
    static constexpr QRgb appBarBackground = 0xFFF0F0F0;
    static constexpr QRgb black87 = 0xDD000000;
    static constexpr QRgb black54 = 0x8A000000;
    static constexpr QRgb white54 = 0x8AFFFFFF;
    static constexpr QRgb background = 0xFFFAFAFA;
    static constexpr QRgb cardBackground = 0xFFFFFFFF;
    static constexpr QRgb overlay = 0xAAFAFAFA;
    static constexpr QRgb blueAccent = 0xFF448AFF;
    static constexpr QRgb primaryDark = 0xFF388E3C;
    static constexpr QRgb outline = 0xFFBDBDBD;
    static constexpr QRgb lightGrey = 0xFF9E9E9E;
    static constexpr QRgb labelGrey = 0xFF757575;
    static constexpr QRgb error = 0xFFF44336;
    static constexpr QRgb pink = 0xFFE91E63;
    static constexpr QRgb snackBarBackground = 0xFF323232;

    static constexpr int bodySize = 14;
    static constexpr int titleSize = 20;

    // Style, palette, default font and effects for the whole application.
    static void apply(QApplication& app);

    // A colour as a style sheet value, alpha included.
    [[nodiscard]] static QString css(QRgb color);
    // The default font at `pixelSize` logical pixels.
    [[nodiscard]] static QFont font(int pixelSize, bool bold = false);
};
