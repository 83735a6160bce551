/*
 * Prepares the configuration download and returns it without a start call; the file goes to
 * CfgNet::path(), the same path the CfgNet readers open, relative to the current directory.
 */
#include "remote_config/configdownload.h"

#include "core/httpget.h"
#include "core/settings.h"
#include "remote_config/cfgnet.h"

THTTPGet *newConfigDownload(QObject *parent)
{
    auto *get = new THTTPGet(parent);
    get->setObjectName(QStringLiteral("test_version"));
    get->setURL(Settings::instance().url(Settings::Role::Config, QString::fromLatin1(CfgNet::kServerPath)));
    get->setFileName(CfgNet::path());
    get->setAcceptTypes(QString::fromLatin1(CfgNet::kAcceptTypes));
    get->setAgent(QStringLiteral("UtilMind HTTPGet"));
    get->setBinaryData(true);
    get->setUseCache(false);
    get->setWaitThread(false);
    return get;
}
