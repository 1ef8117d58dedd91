/*
 * Doubles ampersands in its own copy: "A & B" becomes "A && B".
 */
#include "ui/widgets/button_text.h"

QString buttonText(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}
