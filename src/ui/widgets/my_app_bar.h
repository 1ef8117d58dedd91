#pragma once
// The title bar of every screen: light grey, 56 high, the title at the
// leading edge and the screen's actions at the trailing one. The start
// screen shows the program's logo in front of the title; pushed screens
// show a back button there when the shell asks for one.

#include <QFrame>
#include <QList>
#include <QPixmap>

class QHBoxLayout;
class QLabel;
class QToolButton;

class MyAppBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int preferredHeight = 56;

    explicit MyAppBar(const QString& title, const QList<QWidget*>& actions = {},
                      bool isStartPage = false, QWidget* parent = nullptr);
    explicit MyAppBar(QWidget* title, const QList<QWidget*>& actions = {}, bool isStartPage = false,
                      QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Shows the back button (not on the start screen, which has the logo).
    void setBackButtonVisible(bool visible);
    [[nodiscard]] QToolButton* backButton() const { return back_; }
    [[nodiscard]] bool isStartPage() const { return isStartPage_; }

    // An icon button in the look of the title bar's actions.
    [[nodiscard]] static QToolButton* actionButton(const QIcon& icon, const QString& toolTip = {});
    // The program's logo, read as the PNG it is, so that no image format
    // plugin is loaded to guess its format. Null when the picture is missing.
    [[nodiscard]] static QPixmap logo();

Q_SIGNALS:
    void backRequested();

private:
    MyAppBar(bool isStartPage, QWidget* parent);
    void addTitle(QWidget* title, const QList<QWidget*>& actions);

    bool isStartPage_;
    QHBoxLayout* layout_ = nullptr;
    QWidget* backSlot_ = nullptr;
    QToolButton* back_ = nullptr;
    QLabel* titleLabel_ = nullptr;
};
