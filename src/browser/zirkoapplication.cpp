#include "browser/zirkoapplication.h"

#include "browser/webbrowser.h"
#include "platform/picturerenderer.h"

int &ZirkoApplication::beforeApplication(int &argc)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return argc;
}

ZirkoApplication::ZirkoApplication(int &argc, char **argv) : QApplication(beforeApplication(argc), argv)
{
    // After the QApplication part (finding out whether OpenGL runs on the CPU
    // needs a context of the window system) and before any page view exists.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && pictureRenderer() == PictureRenderer::Software)
        WebBrowser::drawInSoftware();
}
