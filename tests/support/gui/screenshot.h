#pragma once
// Pictures of widgets from GUI tests, for looking at what a screen really
// shows: written as PNG files into the build folder's "screenshots".

#include <QString>

class QWidget;

// Grabs `widget` as it is drawn now and writes "<name>.png"; returns the
// path of the file, empty when it could not be written.
QString saveScreenshot(QWidget* widget, const QString& name);
