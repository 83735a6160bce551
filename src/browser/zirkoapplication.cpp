#include "browser/zirkoapplication.h"

#include <QMessageLogContext>
#include <QOpenGLContext>

// Qt's own setter of the global share context (exported by Qt GUI, declared
// in no public header): the context Qt WebEngine and AA_ShareOpenGLContexts
// share with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt warns that the attribute should have been set before the application
// object; here it is set late on purpose, before any OpenGL context exists.
void quietAttributeWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("AA_ShareOpenGLContexts")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

ZirkoApplication::ZirkoApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void ZirkoApplication::shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    previousHandler = qInstallMessageHandler(quietAttributeWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    auto *context = new QOpenGLContext(qApp);
    // Without OpenGL there is nothing to share; the pages then draw in software.
    if (!context->create()) {
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
}
