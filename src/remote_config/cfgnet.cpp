/*
 * Reads the remote configuration file through IniFile and ranks dotted version strings. The
 * readers share only path(), so each call looks at the file again and nothing is cached here.
 * stableVersionIsNewer() hands the announced version to isNewerVersion(), which picks a numeric or
 * a byte comparison for each pair of parts.
 */
#include "cfgnet.h"

#include "core/inifile.h"

#include <QDir>

#include <cstring>

namespace {

bool allDigits(const QString &s)
{
    // An empty part, as in "4..1", is not a number and goes to the byte comparison.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Numbers of any length: without leading zeros, the longer is larger.
int compareNumbers(QStringView a, QStringView b)
{
    // The last digit stays, so "00" and "0" compare equal.
    while (a.size() > 1 && a[0] == QLatin1Char('0'))
        a = a.sliced(1);
    while (b.size() > 1 && b[0] == QLatin1Char('0'))
        b = b.sliced(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // At equal length, character order is numeric order.
    return a.compare(b);
}

int compareBytes(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

} // namespace

namespace CfgNet {

QString path()
{
    return QStringLiteral("config") + QDir::separator() + QStringLiteral("cfg_net.ini");
}

bool switchOn(const QString &section, const QString &key)
{
    return IniFile::readString(path(), section, key, QStringLiteral("0")) == QLatin1String("1");
}

// The default equals the tested value, so a missing key also gives true.
bool advertOff(const QString &key)
{
    return IniFile::readString(path(), QStringLiteral("AD"), key, QStringLiteral("0")) == QLatin1String("0");
}

QString text(const QString &section, const QString &key, const QString &def)
{
    return IniFile::readString(path(), section, key, def);
}

bool stableVersionIsNewer()
{
    const auto v = IniFile::value(path(), QStringLiteral("SYSTEM"), QStringLiteral("v_stabile"));
    return v && isNewerVersion(*v);
}

bool isNewerVersion(const QString &candidate, const QString &running)
{
    const QStringList a = candidate.split(QLatin1Char('.'));
    const QStringList b = running.split(QLatin1Char('.'));
    const qsizetype n = std::min(a.size(), b.size());
    // The first unequal part decides: "4.2" beats "4.1.9".
    for (qsizetype i = 0; i < n; ++i) {
        const int c =
            allDigits(a[i]) && allDigits(b[i]) ? compareNumbers(a[i], b[i]) : compareBytes(a[i], b[i]);
        if (c != 0)
            return c > 0;
    }
    return a.size() > b.size();
}

} // namespace CfgNet
