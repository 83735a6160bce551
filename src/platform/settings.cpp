/*
 * Turns the environment into one Settings value. fromEnvironment starts from the built-in
 * defaults, lets ZIRKO_HOSTS replace every host and then single variables replace single roles,
 * passing host values through isValidHost. The IM status text is built last because it is made
 * from the tagline and the web site's host, which must both be final by then. instance keeps one
 * such value for the process.
 */
#include "settings.h"

#include <QRegularExpression>
#include <QUrl>
#include <cstdio>

namespace {
struct RoleInfo {
    const char *env;
    const char *defaultHost;
};
// Indexed by Settings::Role.
constexpr RoleInfo kRoleInfo[] = {
    {"ZIRKO_CONFIG_HOST", "config.zirko.example"}, {"ZIRKO_LIST_HOST", "lists.zirko.example"},
    {"ZIRKO_DOWNLOAD_HOST", "download.zirko.example"}, {"ZIRKO_AD_HOST", "ads.zirko.example"},
    {"ZIRKO_PORTAL_HOST", "q-deck.zirko.example"}, {"ZIRKO_WEBSITE_HOST", "www.zirko.example"},
    {"ZIRKO_SEARCH_HOST", "search.zirko.example"},
};
constexpr const char *kDefaultTagline = "Internet radio, TV and webcams";

void warn(const char *var, const QString &value, const char *what)
{
    std::fprintf(stderr, "zirko: ignoring %s=\"%s\": %s; using the built-in default\n", var,
                 value.toLocal8Bit().constData(), what);
}
} // namespace

bool Settings::isValidHost(const QString &host)
{
    // An address with colons must stand in brackets, so that a colon outside them can only start
    // the port: "[::1]:8080" matches, "::1" does not.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9._-]+|\\[[0-9A-Fa-f:.]+\\])(:([0-9]{1,5}))?$"));
    const auto m = re.match(host);
    if (!m.hasMatch())
        return false;
    // Group 3 is empty when no port is given. The pattern admits numbers up to 99999, so the range
    // is checked here: "a:0" and "a:65536" fail.
    if (m.capturedLength(3) > 0) {
        const int port = m.captured(3).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    return true;
}

Settings Settings::fromEnvironment()
{
    Settings s;
    QString all;
    if (qEnvironmentVariableIsSet("ZIRKO_HOSTS")) {
        all = qEnvironmentVariable("ZIRKO_HOSTS").trimmed();
        if (!isValidHost(all)) {
            warn("ZIRKO_HOSTS", all, "not a host name with an optional port");
            // An empty value makes the loop below fall back to each role's own default.
            all.clear();
        }
    }
    for (int i = 0; i < kRoles; ++i) {
        s.m_hosts[i] = all.isEmpty() ? QString::fromLatin1(kRoleInfo[i].defaultHost) : all;
        if (qEnvironmentVariableIsSet(kRoleInfo[i].env)) {
            const QString v = qEnvironmentVariable(kRoleInfo[i].env).trimmed();
            if (isValidHost(v))
                s.m_hosts[i] = v;
            else
                warn(kRoleInfo[i].env, v, "not a host name with an optional port");
        }
    }
    s.m_tagline = QString::fromLatin1(kDefaultTagline);
    if (qEnvironmentVariableIsSet("ZIRKO_TAGLINE")) {
        const QString v = qEnvironmentVariable("ZIRKO_TAGLINE");
        if (v.trimmed().isEmpty())
            warn("ZIRKO_TAGLINE", v, "empty");
        else
            s.m_tagline = v;
    }
    s.m_imStatusDefault = s.m_tagline + QStringLiteral(" / ") + s.websiteName();
    if (qEnvironmentVariableIsSet("ZIRKO_IM_STATUS_DEFAULT")) {
        const QString v = qEnvironmentVariable("ZIRKO_IM_STATUS_DEFAULT");
        if (v.isEmpty() || v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')))
            warn("ZIRKO_IM_STATUS_DEFAULT", v, "empty or holds a line break");
        else
            s.m_imStatusDefault = v;
    }
    return s;
}

const Settings &Settings::instance()
{
    // Built on the first call; later changes of the environment are not seen through this object.
    static const Settings s = fromEnvironment();
    return s;
}

QString Settings::host(Role role) const
{
    return m_hosts[int(role)];
}

QString Settings::url(Role role, const QString &path) const
{
    return QStringLiteral("http://") + host(role) + path;
}

QString Settings::websiteName() const
{
    const QString h = host(Role::Website);
    // In "[::1]" the last colon belongs to the address, and cutting there would leave "[:", so a
    // bracketed host is cut after its closing bracket.
    if (h.startsWith(QLatin1Char('[')))
        return h.left(h.indexOf(QLatin1Char(']')) + 1);
    const int colon = h.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? h : h.left(colon);
}
