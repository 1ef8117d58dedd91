#pragma once
// Opens an external address (a download link, a link in a text) with the
// platform's handler, through the UI port of this run.

#include "core/utils/result.h"

#include <QString>

// Fails with "Could not launch " + url when the platform cannot open it, or
// when there is no screen to open it from.
Status launchURL(const QString& url);
