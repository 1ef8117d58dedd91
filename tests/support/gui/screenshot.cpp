/*
 * Renders the widget into a pixmap and saves it as PNG, creating the folder first because saving
 * does not make missing directories.
 */
#include "support/gui/screenshot.h"

#include "support/test_paths.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString saveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = TestPaths::binaryDir() + QStringLiteral("/screenshots");
    if (!QDir().mkpath(folder)) {
        return {};
    }
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    return widget->grab().save(path, "PNG") ? path : QString();
}
