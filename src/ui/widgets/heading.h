#pragma once
// Section titles ("Meine Veranstaltungen", a card's title, a screen's title):
// assistive tools get them as headings, so that a reader can jump from
// section to section.

#include <QLabel>

class HeadingLabel : public QLabel {
    Q_OBJECT
public:
    // The text is set once the label is one: the toolkit describes an object
    // for assistive tools on its first change and keeps that description.
    explicit HeadingLabel(const QString& text, QWidget* parent = nullptr);
};
