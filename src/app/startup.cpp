/*
 * Ties a connection test and a configuration download to one object, passing their results on as
 * its own signals. The two static checks need no instance and read the configuration through
 * CfgNet.
 */
#include "app/startup.h"

#include "platform/startuphold.h"

#include "core/httpget.h"
#include "core/isconnected.h"
#include "remote_config/cfgnet.h"
#include "remote_config/configdownload.h"

StartUpChecks::StartUpChecks(QObject *parent)
    : QObject(parent), m_test_connected(new TIsConnected(this)), m_test_version(newConfigDownload(this))
{
    m_test_connected->setObjectName(QStringLiteral("test_connected"));
    connect(m_test_connected, &TIsConnected::OnTrue, this, &StartUpChecks::connected);
    connect(m_test_connected, &TIsConnected::OnFalse, this, &StartUpChecks::notConnected);
    connect(m_test_version, &THTTPGet::OnDoneFile, this, &StartUpChecks::configDownloaded);
    connect(m_test_version, &THTTPGet::OnError, this, &StartUpChecks::configFailed);
    // Until the window is up the tests read the routing table (see TIsConnected).
    if (StartUpHold::held()) {
        // The hold is looked up once, here, so the main window places it before building this
        // object.
        TIsConnected::holdSystemBackend();
        StartUpHold::run(this, [] { TIsConnected::loadSystemBackend(); });
    }
}

void StartUpChecks::testConnection()
{
    // Callers test before they download: a failed test makes the main window delete the
    // configuration file, which must happen before a new download starts.
    m_test_connected->check();
}

void StartUpChecks::downloadConfig()
{
    m_test_version->start();
}

bool StartUpChecks::newerReleaseAnnounced()
{
    return CfgNet::stableVersionIsNewer();
}

bool StartUpChecks::mainButtonOn(const char *key)
{
    return CfgNet::switchOn(QStringLiteral("WIN_MAIN"), QString::fromLatin1(key));
}
