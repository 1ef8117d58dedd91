#include "core/utils/markdown.h"

#include <QByteArray>

#include <md4c-html.h>

namespace {

void appendOutput(const MD_CHAR* text, MD_SIZE size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(text, qsizetype(size));
}

}  // namespace

QString markdownToHtml(const QString& text) {
    const QByteArray input = text.toUtf8();
    QByteArray html;
    // Plain CommonMark: raw HTML blocks and inline tags stay enabled. md_html
    // fails only when it runs out of memory; what it wrote so far is kept.
    md_html(input.constData(), MD_SIZE(input.size()), &appendOutput, &html, 0, 0);
    return QString::fromUtf8(html);
}
