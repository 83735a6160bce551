// The web baseline of bench_startup: one window with a QWebEngineView per URL
// given on the command line (stacked), each loading its URL at once.
//   startup_webview URL [URL...]

#include <QApplication>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

int main(int argc, char **argv)
{
    // As a program that links Qt WebEngine sets up its shared OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(440, 672);
    auto *layout = new QVBoxLayout(&window);
    const QStringList urls = app.arguments().mid(1);
    for (const QString &url : urls) {
        auto *view = new QWebEngineView(&window);
        view->load(QUrl(url));
        layout->addWidget(view);
    }
    window.show();
    return app.exec();
}
