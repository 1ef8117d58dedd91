#pragma once
// Text from outside (a server, the system) shown as HTML: every character
// stays text, and web and e-mail addresses in it become links.

#include <QString>

class LinkedText {
public:
    struct Options {
        // Shows a web address without its "http(s)://".
        bool hideScheme = false;
        // Keeps the text's line breaks.
        bool lineBreaks = false;
    };

    // Addresses starting "www." link to https, e-mail addresses to mailto;
    // punctuation right after an address belongs to the sentence.
    [[nodiscard]] static QString html(const QString& text, Options options);
    [[nodiscard]] static QString html(const QString& text) { return html(text, Options{}); }
};
