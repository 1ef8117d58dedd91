#pragma once
// The program's one window: the navigator with its pages. Closing it deletes
// the data folder's lock file before the window goes.

#include <QMainWindow>

class Navigator;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr auto title = "Trelvo@Client";

    // The first screen: the home screen, or the error screen of a second
    // instance when the profile store could not be opened.
    explicit MainWindow(bool storeOpenFailed, QWidget* parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] Navigator* navigator() const { return navigator_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Navigator* navigator_;
    bool storeOpenFailed_;
};
