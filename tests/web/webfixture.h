#pragma once

// What the web panel tests share: a working folder with "config/", the page
// server's routes, the connection test fed by routing-table fixtures, a
// private browser profile, and waiting for a browser's events.

#include "browser/webbrowser.h"
#include "core/isconnected.h"
#include "support/faultserver.h"
#include "support/routes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace WebFixture {

// Before the first browser exists: the profile goes to a folder of the test's own.
inline void usePrivateProfile(const QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(dir.path()).filePath(QStringLiteral("cache")).toUtf8());
}

inline void setOnline(bool online)
{
    TestRoutes::setOnline(online);
}

// config/cfg_net.ini with the given content; a null array removes the file.
inline void writeConfig(const QByteArray &ini)
{
    const QString path = QStringLiteral("config/cfg_net.ini");
    QFile::remove(path);
    if (ini.isNull())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(ini);
}

inline FaultServer::Route page(const QByteArray &text)
{
    return FaultServer::Route::ok("<!DOCTYPE html><html><body><p>" + text + "</p></body></html>",
                                  "text/html");
}

// A page that arrives slowly: its load runs for about two seconds.
inline FaultServer::Route slowPage(const QByteArray &text)
{
    FaultServer::Route r = page(text + QByteArray(200, ' '));
    r.dripBytes = 12;
    r.dripIntervalMs = 100;
    return r;
}

// Waits until browser reports the end of a load (complete or error).
inline bool waitForLoadEnd(WebBrowser *browser, int timeoutMs = 30000)
{
    QSignalSpy complete(browser, &WebBrowser::OnDocumentComplete);
    QSignalSpy error(browser, &WebBrowser::OnNavigateError);
    return QTest::qWaitFor([&] { return !complete.isEmpty() || !error.isEmpty(); }, timeoutMs);
}

// A test's world: a private browser profile, a working folder with "config/"
// made current, and the page server as the host of every server role.
// setUp() in initTestCase; the destructor puts the current folder and the
// connection test back.
struct Environment
{
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    std::unique_ptr<FaultServer> server;

    bool setUp()
    {
        if (!dir.isValid())
            return false;
        usePrivateProfile(dir);
        if (!QDir(dir.path()).mkpath(QStringLiteral("work/config")) ||
            !QDir::setCurrent(QDir(dir.path()).filePath(QStringLiteral("work"))))
            return false;
        server = std::make_unique<FaultServer>();
        qputenv("ZIRKO_HOSTS", server->hostPort().toUtf8());
        return server->isListening();
    }

    ~Environment()
    {
        TIsConnected::overrideRouteFiles(QString(), QString());
        QDir::setCurrent(oldCwd);
    }
};

} // namespace WebFixture
