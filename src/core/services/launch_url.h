#pragma once
// Opens an external address (a download link, a link in a text) with the
// platform's handler, through the given UI port.

#include "core/utils/result.h"

#include <QString>

class Interaction;

// Fails with "Could not launch " + url when the platform cannot open it, or
// when there is no screen (`ui` null) to open it from.
Status launchURL(Interaction* ui, const QString& url);
