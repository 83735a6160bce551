/*
 * install() puts handler() in front of the previous Qt message handler, which still receives what
 * isEnvironmentNotice() does not match.
 */
#include "platform/quietterminal.h"

#include <QLoggingCategory>
#include <QString>

namespace {

QtMessageHandler qtHandler = nullptr;

bool isEnvironmentNotice(const QString &message)
{
    return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
           message == QLatin1String("Sandboxing disabled by user.");
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A debug, critical or fatal message passes even when its text matches.
    if ((type != QtWarningMsg && type != QtInfoMsg) || !isEnvironmentNotice(message))
        qtHandler(type, context, message);
}

} // namespace

void QuietTerminal::install()
{
    // Rules set here come before QT_LOGGING_RULES, which overrides them.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        return;
    // A second call would store handler itself here, and it would then call itself without end.
    qtHandler = qInstallMessageHandler(handler);
}
