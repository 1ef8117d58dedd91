#pragma once
// A caption in grey bold type with a row of buttons under it, as over the
// event filters.

#include <QWidget>

class QLabel;

class TextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TextLabel(const QString& text, const QList<QWidget*>& buttons = {},
                       QWidget* parent = nullptr);

    // The caption text control.
    [[nodiscard]] static QLabel* formatLabel(const QString& text);
};
