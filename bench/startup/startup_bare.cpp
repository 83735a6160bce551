// The bare baseline of bench_startup: one empty Qt Widgets window of the main
// window's size, shown at once.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(440, 672);
    window.show();
    return app.exec();
}
