#pragma once
// The colours of the vote buttons: the scale of consensus votes from no
// resistance (green) through yellow to the strongest (red), and the mapping
// of a vote to its place on that scale.

#include <QColor>
#include <QString>

#include <array>
#include <optional>

class IconsColors {
public:
    static constexpr QRgb white = 0xFFFFFFFF;
    static constexpr QRgb grey = 0xFF9E9E9E;
    static constexpr QRgb green = 0xFF4CAF50;
    static constexpr QRgb red = 0xFFF44336;
    static constexpr QRgb black = 0xFF000000;

    // Index 0 to 10: the red part rises to full by index 5, then the green
    // part falls.
    static constexpr std::array<QRgb, 11> consensusScale = {
        0xFF00FF00, 0xFF33FF00, 0xFF66FF00, 0xFF99FF00, 0xFFCCFF00, 0xFFFFFF00,
        0xFFFFCC00, 0xFFFF9900, 0xFFFF6600, 0xFFFF3300, 0xFFFF0000};

    // The scale colour of an index; white without one, grey for any index
    // off the scale (the abstention's -100).
    [[nodiscard]] static QColor scaleColor(std::optional<qint64> index);
};

// The place on the colour scale of a vote of the voting type: the short
// scales are spread over the whole scale, and their unrated options show
// grey; any other type uses the vote itself.
[[nodiscard]] std::optional<qint64> consensuColor(const QString& type, std::optional<qint64> vote);
