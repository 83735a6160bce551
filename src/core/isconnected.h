#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <QString>

// The connection test: asks the system whether the computer has a network
// connection to the internet. It contacts no server and answers at once:
// check() emits OnTrue or OnFalse before it returns (a direct call on the
// caller's thread).
//
// The answer comes from QNetworkInformation where a backend loads: Online and
// Site (a network whose internet check fails, such as a proxy-only office or a
// captive portal) count as connected; Disconnected, Local and Unknown do not.
// Without a backend it comes from the kernel's routing table: a default route
// in /proc/net/route (IPv4) or /proc/net/ipv6_route (IPv6) means connected.
//
// The backend is loaded by the first test that asks for it. Loading it takes
// milliseconds (a plugin, and on most desktops a D-Bus conversation with the
// network manager), so the program defers it at start: after
// holdSystemBackend() the tests read the routing table until
// loadSystemBackend() has run.
class TIsConnected : public QObject
{
    Q_OBJECT
public:
    explicit TIsConnected(QObject *parent = nullptr);

    // Runs the test; OnTrue or OnFalse has been emitted when this returns.
    bool check();

    // Tests: read these route files only, never QNetworkInformation.
    void setRouteFiles(const QString &ipv4, const QString &ipv6);

    // Every test made after this call reads these route files only (tests of
    // whole windows); empty strings return to the system's answer.
    static void overrideRouteFiles(const QString &ipv4, const QString &ipv6);

    // The user-interface thread, like check().
    static void holdSystemBackend();
    static void loadSystemBackend();

    // The answer for a reachability reported by QNetworkInformation.
    static bool countsAsConnected(QNetworkInformation::Reachability reachability);

    // The routing-table answer alone, from the two files.
    static bool hasDefaultRoute(const QString &ipv4File, const QString &ipv6File);

signals:
    void OnTrue(TIsConnected *sender);
    void OnFalse(TIsConnected *sender);

private:
    QString m_ipv4 = QStringLiteral("/proc/net/route");
    QString m_ipv6 = QStringLiteral("/proc/net/ipv6_route");
    bool m_fixedRoutes = false;
};
