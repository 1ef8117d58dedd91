#pragma once
// A spinning activity indicator of the iOS kind: eight ticks around a centre,
// the brightest one moving on, one turn per second. It draws at whatever
// size it is given and runs only while it is shown.

#include <QBasicTimer>
#include <QWidget>

class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool isSpinning() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int size_;
    int head_ = 0;
    QBasicTimer timer_;
};
