#pragma once
// A screen body that can be covered while its screen waits: a light
// translucent layer over the body, so that it shows through but looks
// disabled and takes no clicks, with the large busy indicator near the top.
// While covered the body is disabled, so that Tab does not reach its
// controls either; the control that had the focus gets it back afterwards
// (or its successor, when the body was redrawn meanwhile).

#include "ui/widgets/focus_keeper.h"

#include <QWidget>

#include <optional>

class BusyIndicator;

class LoaderBox : public QWidget {
    Q_OBJECT
public:
    explicit LoaderBox(QWidget* body, bool busy = false, QWidget* parent = nullptr);

    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] QWidget* body() const { return body_; }

private:
    QWidget* body_;
    QWidget* cover_;
    bool busy_ = false;
    // Where the focus was in the body when the cover came.
    std::optional<FocusKeeper> keeper_;
};
