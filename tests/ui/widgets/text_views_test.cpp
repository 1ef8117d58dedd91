/*
 * Checks the two widgets for longer texts and the filter for links that may be opened. The
 * collapsing text is tested through the string it displays, its height and its link, which is
 * worked by mouse, keyboard and toggle(). Its line mode depends on the width, so those tests size
 * and show the widget first, while the length mode is read without showing it. The Markdown tests
 * load the generated HTML into a document of their own and read the character formats there.
 */
#include "ui/widgets/markdown_view.h"
#include "ui/widgets/platform_actions.h"
#include "ui/widgets/read_more_text.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class TextViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Theme::apply(*qobject_cast<QApplication*>(qApp)); }

    static void showAt(QWidget& widget, int width) {
        // The height is taken from heightForWidth(), so the whole text including the link lies
        // inside the widget and can be clicked.
        widget.resize(width, widget.heightForWidth(width));
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

QString tenLines() {
    QStringList lines;
    for (int i = 1; i <= 10; ++i) {
        lines << QStringLiteral("Zeile %1").arg(i);
    }
    return lines.join(u'\n');
}

TEST_F(TextViewsTest, ShortTextHasNoLink) {
    ReadMoreText text(QStringLiteral("Erste Zeile\nZweite Zeile"));
    showAt(text, 300);
    EXPECT_FALSE(text.hasLink());
    EXPECT_EQ(text.displayedText(), QStringLiteral("Erste Zeile\nZweite Zeile"));
}

TEST_F(TextViewsTest, LongTextCollapsesToThreeLinesAndToggles) {
    ReadMoreText text(tenLines());
    showAt(text, 300);
    // Measured while still collapsed, to compare with the height after the click.
    const int collapsedHeight = text.heightForWidth(300);
    EXPECT_TRUE(text.isCollapsed());
    EXPECT_EQ(text.displayedText(), QStringLiteral("Zeile 1\nZeile 2\nZeile 3\u2026 Show more"));

    QTest::mouseClick(&text, Qt::LeftButton, {}, text.linkRect().center());
    EXPECT_FALSE(text.isCollapsed());
    EXPECT_EQ(text.displayedText(), tenLines() + QStringLiteral(" Show less"));
    // Ten lines against three is a factor of about 3.3, so the opened text must be more than three
    // times as high.
    EXPECT_GT(text.heightForWidth(300), 3 * collapsedHeight);

    // The link has moved to the end of the tenth line. Without the new height it would lie below
    // the widget's edge and the click would miss it.
    text.resize(300, text.heightForWidth(300));
    QTest::mouseClick(&text, Qt::LeftButton, {}, text.linkRect().center());
    EXPECT_TRUE(text.isCollapsed());
    EXPECT_TRUE(text.displayedText().endsWith(QStringLiteral("Zeile 3\u2026 Show more")));

    // A click beside the link changes nothing; the keyboard toggles too.
    QTest::mouseClick(&text, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(text.isCollapsed());
    QTest::keyClick(&text, Qt::Key_Space);
    EXPECT_FALSE(text.isCollapsed());
}

TEST_F(TextViewsTest, WrappedTextIsCutInsideTheThirdLine) {
    const QString words = QStringLiteral(
                              "Die Versammlung berät über den Haushalt, die Satzung und "
                              "die Wahl des Vorstands. ")
                              .repeated(4);
    ReadMoreText text(words);
    showAt(text, 260);
    ASSERT_TRUE(text.hasLink());
    const QString shown = text.displayedText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026 Show more")));
    // With the ellipsis and link taken off, the rest must be an unchanged beginning of the text:
    // the cut may only remove from the end.
    EXPECT_TRUE(words.startsWith(shown.chopped(QStringLiteral("\u2026 Show more").size())));
    // The link has to fit into the third line and must not start a fourth; the 2 pixels allow for
    // rounding.
    EXPECT_LE(text.heightForWidth(260), 3 * QFontMetrics(Theme::font(16)).lineSpacing() + 2);
}

TEST_F(TextViewsTest, NarrowViewPutsLinkOnItsOwnLine) {
    ReadMoreText text(tenLines());
    showAt(text, 40);
    ASSERT_TRUE(text.hasLink());
    // U+2028 is a line separator: it starts a new line without starting a new paragraph.
    EXPECT_TRUE(text.displayedText().contains(QStringLiteral("\u2028\u2026 Show more")));
}

TEST_F(TextViewsTest, LengthModeCutsAt240Characters) {
    const QString long300 = QString(300, u'x');
    ReadMoreText text(long300, ReadMoreText::TrimMode::Length);
    EXPECT_EQ(text.displayedText(), QString(240, u'x') + QStringLiteral("\u2026 Show more"));
    text.toggle();
    EXPECT_EQ(text.displayedText(), long300 + QStringLiteral(" Show less"));
    // The limit is inclusive: exactly 240 characters stay whole, whereas the 300 above lose their
    // last 60.
    EXPECT_FALSE(ReadMoreText(QString(240, u'x'), ReadMoreText::TrimMode::Length).hasLink());
}

// The colour the rendered document gives to the first occurrence of `word`.
QColor colourOf(QTextDocument& document, const QString& word) {
    const QTextCursor found = document.find(word);
    // A word that is not found gives a null cursor. EXPECT records that with the word, but does
    // not stop the function.
    EXPECT_FALSE(found.isNull()) << word.toStdString();
    QTextCursor inside(found);
    // charFormat() describes the character before the cursor. At the start of the word that would
    // be the one preceding it, so the cursor goes one further, behind the first letter. The bold
    // and link checks below do the same.
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat().foreground().color();
}

TEST_F(TextViewsTest, MarkdownViewRendersInlineHtmlAndRedH1Class) {
    const QString markdown = QStringLiteral(
        "# Hinweise\n\nEin <b>wichtiger</b> Punkt.\n\n<div class=\"h1\">Achtung</div>\n\n"
        "Mehr unter [Trelvo](https://trelvo.example).");
    MarkdownView view(QStringLiteral("Info"), markdown);
    showAt(view, 500);

    QTextDocument document;
    document.setHtml(MarkdownView::documentHtml(markdown));
    EXPECT_EQ(colourOf(document, QStringLiteral("Achtung")), QColor::fromRgba(Theme::error));
    // Ordinary text must keep another colour, or a document that is red throughout would pass.
    EXPECT_NE(colourOf(document, QStringLiteral("Punkt")), QColor::fromRgba(Theme::error));
    QTextCursor bold = document.find(QStringLiteral("wichtiger"));
    bold.setPosition(bold.selectionStart() + 1);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    QTextCursor link = document.find(QStringLiteral("Trelvo"));
    link.setPosition(link.selectionStart() + 1);
    EXPECT_EQ(link.charFormat().anchorHref(), QStringLiteral("https://trelvo.example"));
    EXPECT_TRUE(view.content()->isVisible());
}

// The samples are four foreign schemes and one text without any scheme. Only refusals are tested,
// as an accepted link would start a program on the machine running the tests.
TEST(PlatformActionsTest, LinksOutsideWebAndMailAreNotOpened) {
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share/x.exe",
                             "trelvo-evil:run", "not a link"}) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(PlatformActions::openUrl(QUrl(QString::fromUtf8(link))));
    }
}

}  // namespace
