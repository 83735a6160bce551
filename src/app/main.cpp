#include "platform/failure.h"

#include <QWidget>

int main(int argc, char **argv)
{
    ZirkoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZIRKO!"));
    QWidget w;
    w.resize(436, 668);
    w.show();
    return app.exec();
}
