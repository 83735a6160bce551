#pragma once

#include <QString>
#include <QStringList>

// Settings of this implementation: the host of each server role, the product
// tagline, the IM status default text and the loudness levelling. Each comes from the first of these
// sources that gives it a valid value, else from the built-in default:
//
//   1. the environment
//   2. the user's settings file, $XDG_CONFIG_HOME/zirko/zirko.conf
//      ($HOME/.config/zirko/zirko.conf when XDG_CONFIG_HOME is unset or not absolute)
//   3. the drop-in files /etc/xdg/zirko/zirko.conf.d/*.conf, the last by name
//      first (so a package can add a file of its own)
//   4. the system's settings file, /etc/xdg/zirko/zirko.conf
//
// The names, in the environment in upper case, in the files in lower case:
//
//   ZIRKO_HOSTS              host of every role at once
//   ZIRKO_CONFIG_HOST, ZIRKO_LIST_HOST, ZIRKO_DOWNLOAD_HOST, ZIRKO_AD_HOST,
//   ZIRKO_PORTAL_HOST, ZIRKO_WEBSITE_HOST, ZIRKO_SEARCH_HOST
//                            one role each; within one source they win over
//                            ZIRKO_HOSTS, and ZIRKO_HOSTS of a source wins over
//                            everything of the sources after it
//   ZIRKO_TAGLINE            the product tagline
//   ZIRKO_IM_STATUS_DEFAULT  the IM status file's default text
//   ZIRKO_LOUDNESS           "even" levels the loudness of the stations, "off"
//                            (the default) plays them as they come; either in
//                            any case, with blanks around it dropped
//   ZIRKO_NOTIFICATIONS      "off" shows no desktop notification of what is
//                            on air, "on" (the default) does; as above
//
// A settings file is UTF-8 INI text: "name = value" lines, either before any
// section or in the section "[General]"; blank lines and lines starting with
// "#" or ";" are comments; blanks around names and values are dropped, and a
// value in double quotation marks loses them (so it may keep outer blanks). A
// missing file is no error.
//
// A host is a name or address with an optional port ("127.0.0.1:8080"); without
// a port the servers are reached on port 80. An invalid value gives the
// built-in default for that setting (the sources after it are not asked); an
// unknown name and an unreadable file are passed over. Each problem is
// reported on standard error when the running process reads its settings.
//
// The drop-in folder's files are the entries whose names end in ".conf" and do
// not start with "." (an editor's backup or a package manager's leftover such
// as "hosts.conf.dpkg-old" is not read), ordered by their names character by
// character, whatever the locale. Each is a source of its own with the rules
// above; an entry that is not a readable file is reported and passed over.
class Settings
{
public:
    enum class Role { Config, List, Download, Ad, Portal, Website, Search };
    enum class Loudness { Off, Even };

    // The settings of the running process, read from the sources once; their
    // problems go to standard error then.
    static const Settings &instance();
    // Reads the environment, the two files and the drop-in folder anew; an
    // empty path is no file or folder. Tests pass files of their own.
    static Settings load(const QString &userFile, const QString &systemFile,
                         const QString &dropInFolder = QString());
    // The environment alone, read anew.
    static Settings fromEnvironment() { return load(QString(), QString()); }

    // The user's settings file by the rule above (the file need not exist).
    static QString userFilePath();
    static QString systemFilePath() { return QStringLiteral("/etc/xdg/zirko/zirko.conf"); }
    static QString dropInFolderPath() { return systemFilePath() + QStringLiteral(".d"); }

    // "host" or "host:port", as configured.
    QString host(Role role) const;
    // "http://" + host + path; path starts with "/".
    QString url(Role role, const QString &path) const;

    QString tagline() const { return m_tagline; }
    // The product web site's name (its host without a port).
    QString websiteName() const;
    // The tagline, " / ", the product web site's name (unless set).
    QString imStatusDefaultText() const { return m_imStatusDefault; }
    Loudness loudness() const { return m_loudness; }
    // Desktop notifications of what goes on air and of new titles.
    bool notifications() const { return m_notifications; }

    // What was passed over while reading, one line each, naming where it was
    // ("ZIRKO_TAGLINE" or "/path/zirko.conf:3").
    QStringList problems() const { return m_problems; }

    // Checks a host setting: a non-empty name without blanks, slashes or other
    // URL syntax, optionally followed by ":" and a port from 1 to 65535.
    static bool isValidHost(const QString &host);

private:
    static constexpr int kRoles = 7;
    QString m_hosts[kRoles];
    QString m_tagline;
    QString m_imStatusDefault;
    Loudness m_loudness = Loudness::Off;
    bool m_notifications = true;
    QStringList m_problems;
};
