// The floor for the start-up benchmark: a bare Qt Widgets window of the
// client's size, with nothing in it.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(1000, 760);
    window.show();
    return QApplication::exec();
}
