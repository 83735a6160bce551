#include "core/isconnected.h"

#include <QFile>
#include <QNetworkInformation>

namespace {
QString g_overrideV4;
QString g_overrideV6;
bool g_override = false;
bool g_backendHeld = false;

// /proc/net/route: "Iface Destination Gateway Flags ..." with hex fields; a
// default route has destination 00000000, mask 00000000 and the RTF_UP flag.
bool ipv4Default(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    f.readLine(); // header
    while (!f.atEnd()) {
        const QList<QByteArray> cols = f.readLine(4096).simplified().split(' ');
        if (cols.size() < 8)
            continue;
        bool ok = false;
        const uint flags = cols[3].toUInt(&ok, 16);
        if (!ok || !(flags & 0x1))
            continue;
        if (cols[1] == "00000000" && cols[7] == "00000000" && cols[0] != "lo")
            return true;
    }
    return false;
}

// /proc/net/ipv6_route: dest, dest prefix len, src, src len, next hop, metric,
// refcnt, use, flags, iface. A default route is ::/0 with RTF_UP, not on lo and
// not a reject route (RTF_REJECT 0x200, which the kernel keeps on lo anyway).
bool ipv6Default(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    while (!f.atEnd()) {
        const QList<QByteArray> cols = f.readLine(4096).simplified().split(' ');
        if (cols.size() < 10)
            continue;
        bool ok = false;
        const uint flags = cols[8].toUInt(&ok, 16);
        if (!ok || !(flags & 0x1) || (flags & 0x200))
            continue;
        if (cols[0] == QByteArray(32, '0') && cols[1] == "00" && cols[9] != "lo")
            return true;
    }
    return false;
}

// QNetworkInformation's answer, or -1 when no backend loads.
bool loadBackend()
{
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    return loaded;
}

int systemReachability()
{
    if (g_backendHeld || !loadBackend() || !QNetworkInformation::instance())
        return -1;
    return TIsConnected::countsAsConnected(QNetworkInformation::instance()->reachability()) ? 1 : 0;
}
} // namespace

TIsConnected::TIsConnected(QObject *parent) : QObject(parent) {}

bool TIsConnected::countsAsConnected(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
    // A network that cannot confirm internet access (a proxy-only office, a
    // captive portal) still carries the program's downloads, as any LAN
    // connection did for the system call this test stands for.
    case QNetworkInformation::Reachability::Site:
        return true;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return false;
}

void TIsConnected::holdSystemBackend()
{
    g_backendHeld = true;
}

void TIsConnected::loadSystemBackend()
{
    g_backendHeld = false;
    loadBackend();
}

void TIsConnected::setRouteFiles(const QString &ipv4, const QString &ipv6)
{
    m_ipv4 = ipv4;
    m_ipv6 = ipv6;
    m_fixedRoutes = true;
}

void TIsConnected::overrideRouteFiles(const QString &ipv4, const QString &ipv6)
{
    g_overrideV4 = ipv4;
    g_overrideV6 = ipv6;
    g_override = !ipv4.isEmpty() || !ipv6.isEmpty();
}

bool TIsConnected::hasDefaultRoute(const QString &ipv4File, const QString &ipv6File)
{
    return ipv4Default(ipv4File) || ipv6Default(ipv6File);
}

bool TIsConnected::check()
{
    bool connected;
    if (m_fixedRoutes) {
        connected = hasDefaultRoute(m_ipv4, m_ipv6);
    } else if (g_override) {
        connected = hasDefaultRoute(g_overrideV4, g_overrideV6);
    } else {
        const int system = systemReachability();
        connected = system >= 0 ? system == 1 : hasDefaultRoute(m_ipv4, m_ipv6);
    }
    if (connected)
        emit OnTrue(this);
    else
        emit OnFalse(this);
    return connected;
}
