/*
 * Puts a title bar above a scrolling rich-text label and fills the label once, in the constructor.
 * documentHtml() converts the markdown and puts a style sheet before it. Activated links leave the
 * label as a signal and go to PlatformActions.
 */
#include "ui/widgets/markdown_view.h"

#include "core/utils/log.h"
#include "core/utils/markdown.h"
#include "ui/widgets/my_app_bar.h"
#include "ui/widgets/platform_actions.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("MarkdownView");
constexpr int kGap = 8;

}  // namespace

MarkdownView::MarkdownView(const QString& title, const QString& markdownText, QWidget* parent)
    : QWidget(parent), appBar_(new MyAppBar(title)), content_(new QLabel) {
    Log::d(kTag, QStringLiteral("title: ") + title);
    Log::d(kTag, QStringLiteral("markdownText: ") + markdownText);

    content_->setTextFormat(Qt::RichText);
    content_->setWordWrap(true);
    content_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    content_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this on, the label would open links itself and linkActivated would not be emitted, so
    // the scheme check in PlatformActions::openUrl would be bypassed.
    content_->setOpenExternalLinks(false);
    content_->setFont(Theme::font(Theme::bodySize));
    content_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }").arg(Theme::css(Theme::black87)));
    content_->setText(documentHtml(markdownText));
    content_->setContentsMargins(12, kGap, 12, kGap);
    connect(content_, &QLabel::linkActivated, this,
            [](const QString& link) { PlatformActions::openUrl(QUrl(link)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar_);
    // The stretch of 1 gives the scroll area the height left over by the bar.
    layout->addWidget(new ScrollBody({content_}), 1);
}

// Static and free of widget state, so the result depends on the text and the theme colours alone.
QString MarkdownView::documentHtml(const QString& markdownText) {
    // The organiser's own class "h1" marks warnings. The text's own colour
    // comes from the label: the renderer ignores rules for the body.
    const QString style = QStringLiteral("<style>.h1 { color: %1; } a { color: %2; }</style>")
                              .arg(Theme::css(Theme::error), Theme::css(Theme::blueAccent));
    return style + markdownToHtml(markdownText);
}
