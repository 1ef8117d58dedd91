#pragma once
// A card: a white raised surface with a centred head and its content under
// it, both laid out at the field width of the window. A card with a tap
// action runs it when clicked anywhere (or on Space/Enter when focused).

#include "ui/widgets/tappable_widget.h"

#include <functional>

class QLabel;

class CardWidget : public TappableWidget {
    Q_OBJECT
public:
    struct Params {
        QString title{};                 // shown centred through titleStyled
        QWidget* titleWidget = nullptr;  // a ready control instead of `title`
        QWidget* titleRow = nullptr;     // made with listTileTitle; takes the place of the title
        bool gap = false;                // content begins 10 below the head
        QWidget* child = nullptr;
        std::function<void()> onTap{};
    };

    explicit CardWidget(Params params, QWidget* parent = nullptr);

    // A head row without inner margin: leading control, title with the
    // subtitle under it, trailing control. Every part may be null.
    [[nodiscard]] static QWidget* listTileTitle(QWidget* leading, QWidget* title,
                                                QWidget* subtitle = nullptr,
                                                QWidget* trailing = nullptr);
    [[nodiscard]] static QWidget* listTileTitle(QWidget* leading, const QString& title,
                                                QWidget* subtitle = nullptr,
                                                QWidget* trailing = nullptr);
    // A text becomes the card title's text control.
    [[nodiscard]] static QLabel* titleStyled(const QString& title);
    // Any other control stays as it is.
    [[nodiscard]] static QWidget* titleStyled(QWidget* title) { return title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int padding_ = 0;
};
