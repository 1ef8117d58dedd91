#pragma once
// The body of a screen: its controls one under the other, scrolled with a
// scroll bar that is always shown. It is no Tab stop of its own: the focus
// goes to its controls, and the page keys scroll it (Page::keyPressEvent).

#include <QScrollArea>

class QVBoxLayout;

class ScrollBody : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollBody(const QList<QWidget*>& children = {}, QWidget* parent = nullptr);

    void addWidget(QWidget* child);
    // Deletes every control of the body (a screen that redraws its list).
    void clear();
    [[nodiscard]] QVBoxLayout* contentLayout() const { return layout_; }

private:
    QVBoxLayout* layout_;
};
