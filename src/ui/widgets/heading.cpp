/*
 * Creates the label empty, then sets its text.
 */
#include "ui/widgets/heading.h"

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setText(text);
}
