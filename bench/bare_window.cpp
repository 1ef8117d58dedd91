// The floors for the start-up benchmark: a bare Qt Widgets window of the
// client's size, empty, or with one line of text (--text), which is what
// starting the font machinery costs a window before its first frame.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    if (QApplication::arguments().contains(QStringLiteral("--text"))) {
        window.setCentralWidget(new QLabel(QStringLiteral("Willkommen")));
    }
    window.resize(1000, 760);
    window.show();
    return QApplication::exec();
}
