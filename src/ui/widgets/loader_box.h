#pragma once
// A screen body that can be covered while its screen waits: a light
// translucent layer over the body, so that it shows through but looks
// disabled and takes no clicks, with the large busy indicator near the top.

#include <QWidget>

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
};
