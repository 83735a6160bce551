#include "browser/zirkoapplication.h"

int &ZirkoApplication::beforeApplication(int &argc)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return argc;
}

ZirkoApplication::ZirkoApplication(int &argc, char **argv) : QApplication(beforeApplication(argc), argv) {}
