#pragma once
// The about screen: the program's name, version and purpose, and the
// documents delivered with it (read me, changes, licence, how to contribute,
// code of conduct, the licences of the libraries it uses), each opened as a
// rendered markdown page.

#include "core/services/interaction.h"
#include "ui/shell/page.h"

#include <QList>
#include <QString>

class MarkdownView;

// One delivered document on a page of its own.
struct AboutDocumentPageRequest : PageRequest {
    AboutDocumentPageRequest(QString title, QString fileName)
        : title(std::move(title)), fileName(std::move(fileName)) {}
    [[nodiscard]] QString pageName() const override { return QStringLiteral("AboutDocumentPage"); }

    QString title;
    QString fileName;
};

class AboutPage : public Page {
    Q_OBJECT
public:
    struct Document {
        QString entry;     // the entry's text on the about screen
        QString fileName;  // below assets/about
    };

    explicit AboutPage(QWidget* parent = nullptr);

    // The delivered documents in the order of their entries.
    [[nodiscard]] static const QList<Document>& documents();
    // Where the document is found: beside the program when installed, else
    // in the sources' assets; empty when it is in neither.
    [[nodiscard]] static QString documentPath(const QString& fileName);
    // Its text, or a note that it is missing.
    [[nodiscard]] static QString documentText(const QString& fileName);
};

// A delivered document rendered from its markdown.
class AboutDocumentPage : public Page {
    Q_OBJECT
public:
    AboutDocumentPage(const QString& title, const QString& fileName, QWidget* parent = nullptr);

    [[nodiscard]] MarkdownView* view() const { return view_; }

private:
    MarkdownView* view_;
};
