#pragma once
// The focus ring: a frame drawn over the window around the control that has
// the keyboard focus, the same on every control, in a colour that stands out
// from the surface around that control.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <vector>

class QApplication;

class FocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb darkColor = 0xFF0D47A1;
    static constexpr QRgb lightColor = 0xFFFFFFFF;
    static constexpr int thickness = 2;
    // Between the control and the ring.
    static constexpr int gap = 1;
    // What a control's outline needs against its surface to be seen.
    static constexpr double minContrast = 3.0;

    // From now on a ring follows the focus in every window of `app`.
    static void install(QApplication& app);
    // The ring of `window`, null before a control of it had the focus.
    [[nodiscard]] static FocusRing* of(const QWidget* window);
    // Puts the ring of `target`'s window around `target`.
    static void follow(QWidget* target);

    // The contrast ratio of two opaque colours (1 to 21).
    [[nodiscard]] static double contrast(QRgb first, QRgb second);
    // `top` painted over the opaque `below`.
    [[nodiscard]] static QRgb over(QRgb top, QRgb below);
    // The ring colour that stands out more from `surface`.
    [[nodiscard]] static QRgb colorOn(QRgb surface);
    // What lies around `widget`: the nearest container that fills its
    // background, else the window's background.
    [[nodiscard]] static QRgb surfaceAround(const QWidget* widget);

    [[nodiscard]] QWidget* target() const { return target_; }
    [[nodiscard]] QRgb color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QWidget* window);

    void _follow(QWidget* target);
    void _place();

    QPointer<QWidget> target_;
    // The target and its containers, whose moves move the ring.
    std::vector<QPointer<QWidget>> watched_;
    QRgb color_ = darkColor;
};
