#pragma once
// A screen that shows a text written in markdown under a title, such as the
// information on a voting. Links open in the platform's browser; elements of
// the class "h1" are drawn in red.

#include <QWidget>

class MyAppBar;
class QLabel;

class MarkdownView : public QWidget {
    Q_OBJECT
public:
    MarkdownView(const QString& title, const QString& markdownText, QWidget* parent = nullptr);

    [[nodiscard]] MyAppBar* appBar() const { return appBar_; }
    [[nodiscard]] QLabel* content() const { return content_; }

    // The rich text the view renders for `markdownText`, style included.
    [[nodiscard]] static QString documentHtml(const QString& markdownText);

private:
    MyAppBar* appBar_;
    QLabel* content_;
};
