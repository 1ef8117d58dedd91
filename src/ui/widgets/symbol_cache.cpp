/*
 * Looks up a drawn symbol in Qt's application-wide QPixmapCache under a string made of key, size
 * and ratio, and calls `make` only on a miss, which includes entries the cache has evicted.
 */
#include "ui/widgets/symbol_cache.h"

#include <QPixmapCache>

QPixmap SymbolCache::pixmap(const QString& key, QSize size, qreal ratio,
                            const std::function<QIcon()>& make) {
    const QString cacheKey = QStringLiteral("symbol:%1@%2x%3@%4")
                                 .arg(key)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(cacheKey, &pixmap)) {
        pixmap = make().pixmap(size, ratio);
        QPixmapCache::insert(cacheKey, pixmap);
    }
    return pixmap;
}
