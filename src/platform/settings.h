#pragma once

#include <QString>

// Settings of this implementation: the host of each server role, the product
// tagline and the IM status default text. Built-in defaults, overridden by
// environment variables:
//
//   ZIRKO_HOSTS              host of every role at once
//   ZIRKO_CONFIG_HOST, ZIRKO_LIST_HOST, ZIRKO_DOWNLOAD_HOST, ZIRKO_AD_HOST,
//   ZIRKO_PORTAL_HOST, ZIRKO_WEBSITE_HOST, ZIRKO_SEARCH_HOST
//                            one role each; they win over ZIRKO_HOSTS
//   ZIRKO_TAGLINE            the product tagline
//   ZIRKO_IM_STATUS_DEFAULT  the IM status file's default text
//
// A host is a name or address with an optional port ("127.0.0.1:8080"); without
// a port the servers are reached on port 80. An invalid value is reported on
// standard error once and the built-in default is used instead.
class Settings
{
public:
    enum class Role { Config, List, Download, Ad, Portal, Website, Search };

    // The settings of the running process, read from the environment once.
    static const Settings &instance();
    // Reads the environment anew (tests change it between cases).
    static Settings fromEnvironment();

    // "host" or "host:port", as configured.
    QString host(Role role) const;
    // "http://" + host + path; path starts with "/".
    QString url(Role role, const QString &path) const;

    QString tagline() const { return m_tagline; }
    // The product web site's name (its host without a port).
    QString websiteName() const;
    // The tagline, " / ", the product web site's name (unless overridden).
    QString imStatusDefaultText() const { return m_imStatusDefault; }

    // Checks a host setting: a non-empty name without blanks, slashes or other
    // URL syntax, optionally followed by ":" and a port from 1 to 65535.
    static bool isValidHost(const QString &host);

private:
    static constexpr int kRoles = 7;
    QString m_hosts[kRoles];
    QString m_tagline;
    QString m_imStatusDefault;
};
