#pragma once

// The main window's start-up checks: the connection test `test_connected`,
// the configuration download `test_version` ("/cfg_net.ini" into
// "config/cfg_net.ini") and the version check on the file downloaded.
//
// The main window runs them at start (FormCreate), at each show (the
// connection test), when it comes back from the tray, and whenever a web
// page completes (the connection test). It handles the answers in its own
// handlers (test_connectedTrue, test_connectedFalse, test_versionDoneFile,
// test_versionError), which this object's signals reach:
// - connected() / notConnected(): before testConnection() returns;
// - configDownloaded() / configFailed(): queued, exactly one per download
//   started (none for a download that an exit stopped).
//
// User-interface thread only.

#include <QObject>
#include <QString>

class THTTPGet;
class TIsConnected;

class StartUpChecks : public QObject
{
    Q_OBJECT
public:
    explicit StartUpChecks(QObject *parent = nullptr);

    TIsConnected *connectionTest() const { return m_test_connected; }
    THTTPGet *configDownload() const { return m_test_version; }

    void testConnection();
    // Starts the configuration download; ignored while one still runs (that
    // one's end is then the only one reported).
    void downloadConfig();

    // The version check on the file as it is now: whether it announces a
    // release newer than the running one ("v_stabile").
    static bool newerReleaseAnnounced();
    // Whether the file switches on the main window's button with this key
    // ("but_radio", "but_tv", "but_webcam", "but_q-deck").
    static bool mainButtonOn(const char *key);

signals:
    void connected();
    void notConnected();
    void configDownloaded();
    void configFailed();

private:
    TIsConnected *m_test_connected;
    THTTPGet *m_test_version;
};
