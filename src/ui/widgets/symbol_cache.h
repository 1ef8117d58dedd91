#pragma once
// Pixmaps of drawn symbols, drawn once for each key, size and pixel ratio
// and shared from then on: a long list shows the same few symbols on every
// row.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class SymbolCache {
public:
    // The pixmap of the icon that `make` gives, which is called only when the
    // key was not drawn at that size and ratio before.
    [[nodiscard]] static QPixmap pixmap(const QString& key, QSize size, qreal ratio,
                                        const std::function<QIcon()>& make);
};
