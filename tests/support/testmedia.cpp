/*
 * Fills the temporary folder by running a shell script to its end, then puts a media server on
 * that folder; a failure at one step ends the sequence there.
 */
#include "support/testmedia.h"

#include <QProcess>
#include <QtGlobal>

bool TestMedia::start()
{
    if (!m_dir.isValid())
        return false;
    const QString source = qEnvironmentVariable("ZIRKO_SOURCE_DIR", QStringLiteral(ZIRKO_SOURCE_DIR_DEFAULT));
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    make.start(source + QStringLiteral("/scripts/make-test-media.sh"), {m_dir.path()});
    // A crash, a nonzero exit or two minutes without finishing all count as failure.
    if (!make.waitForFinished(120000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
        qWarning("make-test-media.sh failed");
        return false;
    }
    m_server = std::make_unique<MediaServer>(m_dir.path());
    if (!m_server->start()) {
        qWarning("the media server could not listen");
        return false;
    }
    return true;
}
