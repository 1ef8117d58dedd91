/*
 * Checks the conversion of Markdown to HTML by comparing whole output strings, so the newline
 * after each block counts as well. Inline and block HTML pass through as written, down to the case
 * and quotes of CLASS='h1', while a plain & in text or in a link address is escaped.
 */
#include "core/utils/markdown.h"

#include <gtest/gtest.h>

namespace {

TEST(MarkdownTest, ConvertsCommonMarkAndKeepsRawHtml) {
    struct Case {
        QString markdown;
        QString html;
    };
    const Case cases[] = {
        {QStringLiteral("# Titel"), QStringLiteral("<h1>Titel</h1>\n")},
        {QStringLiteral("Ein <b>fetter</b> Text"),
         QStringLiteral("<p>Ein <b>fetter</b> Text</p>\n")},
        {QStringLiteral("<div class=\"h1\">Achtung</div>"),
         QStringLiteral("<div class=\"h1\">Achtung</div>\n")},
        {QStringLiteral("Siehe <span CLASS='h1'>hier</span>."),
         QStringLiteral("<p>Siehe <span CLASS='h1'>hier</span>.</p>\n")},
        {QStringLiteral("[Trelvo](https://trelvo.example/info?a=1&b=2)"),
         QStringLiteral("<p><a href=\"https://trelvo.example/info?a=1&amp;b=2\">Trelvo</a></p>\n")},
        {QStringLiteral("<https://trelvo.example>"),
         QStringLiteral("<p><a href=\"https://trelvo.example\">https://trelvo.example</a></p>\n")},
        {QStringLiteral("Grüße & *Übersicht*\n\n- eins\n- zwei"),
         QStringLiteral(
             "<p>Grüße &amp; <em>Übersicht</em></p>\n<ul>\n<li>eins</li>\n<li>zwei</li>\n</ul>\n")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        // QString's == treats null and empty strings as equal, so the case without input asks only
        // for empty output.
        EXPECT_EQ(markdownToHtml(c.markdown), c.html);
    }
}

}  // namespace
