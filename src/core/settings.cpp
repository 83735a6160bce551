/*
 * Gathers settings from the environment, a user file, drop-in files and a system file, and settles
 * each one by the first source that mentions it. Every source becomes a Values table filled
 * through take(), which checks the value first; load() then ranks the tables and fills in the
 * defaults. A name absent from a table passes the question on to the next source, while a null
 * string stored there ends the search with the built-in default. Problems collect in one list on
 * the way, and instance() prints them to standard error.
 */
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>

namespace {

const QString kHosts = QStringLiteral("ZIRKO_HOSTS");
const QString kTagline = QStringLiteral("ZIRKO_TAGLINE");
const QString kImStatusDefault = QStringLiteral("ZIRKO_IM_STATUS_DEFAULT");
const QString kLoudness = QStringLiteral("ZIRKO_LOUDNESS");
const QString kNotifications = QStringLiteral("ZIRKO_NOTIFICATIONS");

// The name serves both as environment variable and as key in a settings file. The order of the
// rows below must follow the enum, since load() picks a row by its index.
struct RoleInfo
{
    const char *name;
    const char *defaultHost;
};
// Indexed by Settings::Role.
constexpr RoleInfo kRoleInfo[] = {
    {"ZIRKO_CONFIG_HOST", "config.zirko.example"},     {"ZIRKO_LIST_HOST", "lists.zirko.example"},
    {"ZIRKO_DOWNLOAD_HOST", "download.zirko.example"}, {"ZIRKO_AD_HOST", "ads.zirko.example"},
    {"ZIRKO_PORTAL_HOST", "q-deck.zirko.example"},     {"ZIRKO_WEBSITE_HOST", "www.zirko.example"},
    {"ZIRKO_SEARCH_HOST", "search.zirko.example"},
};
constexpr const char *kDefaultTagline = "Internet radio, TV and webcams";

// A settings file is a few lines; anything much larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024;

// The one list both readers go by: a name left out here is not looked up in the environment and is
// reported as unknown in a file.
QStringList knownNames()
{
    QStringList names{kHosts, kTagline, kImStatusDefault, kLoudness, kNotifications};
    for (const RoleInfo &r : kRoleInfo)
        names << QString::fromLatin1(r.name);
    return names;
}

// Why value cannot be the setting name, or an empty string when it can.
QString problemWith(const QString &name, const QString &value)
{
    if (name == kTagline)
        return value.trimmed().isEmpty() ? QStringLiteral("empty") : QString();
    if (name == kImStatusDefault) {
        const bool bad =
            value.isEmpty() || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
        return bad ? QStringLiteral("empty or holds a line break") : QString();
    }
    if (name == kLoudness) {
        const QString v = value.trimmed().toLower();
        return v == QLatin1String("even") || v == QLatin1String("off")
                   ? QString()
                   : QStringLiteral("neither even nor off");
    }
    if (name == kNotifications) {
        const QString v = value.trimmed().toLower();
        return v == QLatin1String("on") || v == QLatin1String("off") ? QString()
                                                                     : QStringLiteral("neither on nor off");
    }
    // What is left is ZIRKO_HOSTS or the host of one role. A new setting of another kind needs its
    // own branch above, or it would be checked as a host.
    return Settings::isValidHost(value) ? QString() : QStringLiteral("not a host name with an optional port");
}

// The valid values one source gives, by upper-case name.
using Values = QHash<QString, QString>;

void take(Values &values, QStringList &problems, const QString &where, const QString &key,
          const QString &name, const QString &value)
{
    const QString why = problemWith(name, value);
    if (why.isEmpty()) {
        // Null is reserved for bad values, so a value that passed the check must not be stored as
        // null.
        values.insert(name, value.isNull() ? QStringLiteral("") : value);
        return;
    }
    // A bad value stands for the built-in default: a source with a typing
    // error must not quietly hand the setting to a file of lower rank.
    values.insert(name, QString());
    problems << QStringLiteral("%1: %2=\"%3\" ignored: %4; the built-in default is used")
                    .arg(where, key, value, why);
}

Values readEnvironment(QStringList &problems)
{
    Values values;
    for (const QString &name : knownNames()) {
        const QByteArray var = name.toLatin1();
        // A variable set to nothing still counts as given. No setting accepts an empty value, so
        // it leads to the built-in default and not to what a file says.
        if (!qEnvironmentVariableIsSet(var.constData()))
            continue;
        QString value = qEnvironmentVariable(var.constData());
        // Hosts are compared without the blanks a shell line may leave; the
        // texts are used exactly as given.
        if (name != kTagline && name != kImStatusDefault)
            value = value.trimmed();
        take(values, problems, QStringLiteral("environment"), name, name, value);
    }
    return values;
}

// A missing file is no problem unless it was listed in a folder (a link to
// nothing).
Values readFile(const QString &path, QStringList &problems, bool listed = false)
{
    Values values;
    if (path.isEmpty() || (!listed && !QFileInfo::exists(path)))
        return values;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("%1: cannot be read; ignored").arg(path);
        return values;
    }
    if (file.size() > kMaxFileSize) {
        problems << QStringLiteral("%1: larger than %2 bytes; ignored").arg(path).arg(kMaxFileSize);
        return values;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file.readAll());
    // The decoder knows of an error only after it has decoded, so this test has to follow the
    // call. One bad byte sequence drops the whole file.
    if (utf8.hasError()) {
        problems << QStringLiteral("%1: not UTF-8 text; ignored").arg(path);
        return values;
    }

    const QStringList names = knownNames();
    // Line numbers by setting name, counted from 1 as in the messages.
    QHash<QString, int> firstLine;
    bool inReadSection = true; // the lines before any section
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const QString where = QStringLiteral("%1:%2").arg(path).arg(i + 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inReadSection = line.compare(QLatin1String("[General]"), Qt::CaseInsensitive) == 0;
            if (!inReadSection)
                problems << QStringLiteral("%1: section %2 is not read").arg(where, line);
            continue;
        }
        if (!inReadSection)
            continue;
        // Splits at the first equals sign, so the value may hold more of them: "ZIRKO_TAGLINE =
        // a=b" gives "a=b".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            problems << QStringLiteral("%1: not a \"name = value\" line; ignored").arg(where);
            continue;
        }
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // One pair of quotes comes off after the trimming, so blanks inside the quotes survive.
        // The size test keeps a lone quote, which both starts and ends the value, from being taken
        // for a pair.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        const QString name = key.toUpper();
        if (!names.contains(name)) {
            problems << QStringLiteral("%1: unknown setting \"%2\"; ignored").arg(where, key);
            continue;
        }
        // Within one file the first line wins, the reverse of the drop-in files among themselves.
        // The line is noted before its value is checked, so a bad first value is not repaired by a
        // good one further down.
        if (firstLine.contains(name)) {
            problems
                << QStringLiteral("%1: %2 given again; line %3 is used").arg(where, key).arg(firstLine[name]);
            continue;
        }
        firstLine.insert(name, i + 1);
        take(values, problems, where, key, name, value);
    }
    return values;
}

// The drop-in folder's files in the order they are read (the last one wins).
QStringList dropInFiles(const QString &folder, QStringList &problems)
{
    const QFileInfo info(folder);
    // A folder that does not exist is normal and passes silently; a dangling link goes on to the
    // test below and is reported.
    if (folder.isEmpty() || (!info.exists() && !info.isSymLink()))
        return {};
    QDir dir(folder);
    // Listing the folder takes read permission, reaching the files in it takes execute permission.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        problems << QStringLiteral("%1: cannot be read; ignored").arg(folder);
        return {};
    }
    // Every kind of entry, so a folder or a link to nothing with such a name
    // is reported rather than passed over in silence.
    QStringList names = dir.entryList(
        {QStringLiteral("*.conf")},
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::CaseSensitive, QDir::Unsorted);
    // Plain character order, not numeric: "10-a.conf" sorts before "9-b.conf", so the latter wins.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString &name : std::as_const(names))
        paths << dir.filePath(name);
    return paths;
}

} // namespace

// Checks the form alone, not whether the host can be found. "radio.example:8080" and "[::1]:80"
// pass; an IPv6 address without brackets does not, as its colons could not be told from the one
// before a port.
bool Settings::isValidHost(const QString &host)
{
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z0-9._-]+|\\[[0-9A-Fa-f:.]+\\])(:([0-9]{1,5}))?$"));
    const auto m = re.match(host);
    if (!m.hasMatch())
        return false;
    // The group is empty when no port was given. Five digits can reach 99999, hence the range
    // test; they cannot overflow an int.
    if (m.capturedLength(3) > 0) {
        const int port = m.captured(3).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    return true;
}

QString Settings::userFilePath()
{
    // By the XDG base directory rules, a relative XDG_CONFIG_HOME is not used.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zirko/zirko.conf");
}

Settings Settings::load(const QString &userFile, const QString &systemFile, const QString &dropInFolder)
{
    Settings s;
    // In order of precedence: the drop-in files the last by name first.
    QList<Values> sources{readEnvironment(s.m_problems), readFile(userFile, s.m_problems)};
    // Read in name order, so their problems are reported in that order too.
    QList<Values> dropIns;
    for (const QString &path : dropInFiles(dropInFolder, s.m_problems))
        dropIns << readFile(path, s.m_problems, true);
    // Files "10-a.conf" and "20-b.conf" were read in that order; turned round, "20-b.conf" is
    // asked first, and the first answer counts.
    std::reverse(dropIns.begin(), dropIns.end());
    sources << dropIns;
    sources << readFile(systemFile, s.m_problems);

    for (int i = 0; i < kRoles; ++i) {
        const QString name = QString::fromLatin1(kRoleInfo[i].name);
        s.m_hosts[i] = QString::fromLatin1(kRoleInfo[i].defaultHost);
        for (const Values &v : sources) {
            // The rank of the source comes before how specific the name is. Within one source a
            // role's own name beats ZIRKO_HOSTS, but ZIRKO_HOSTS=a:8080 in the environment also
            // beats ZIRKO_AD_HOST=b in the user file, and the advertising host becomes a:8080.
            if (v.contains(name) || v.contains(kHosts)) {
                const QString host = v.value(name, v.value(kHosts));
                if (!host.isNull()) // null: a bad value, the default stays
                    s.m_hosts[i] = host;
                // Stops for a bad value as well, so sources of lower rank are not asked.
                break;
            }
        }
    }
    // Gives nullptr when no source has the name, and a pointer to a null string when the deciding
    // source has a bad value. The pointers lead into sources, which must not change while they are
    // in use.
    auto first = [&sources](const QString &name) -> const QString * {
        for (const Values &v : sources) {
            if (auto it = v.constFind(name); it != v.constEnd())
                return &it.value();
        }
        return nullptr;
    };
    const QString *tagline = first(kTagline);
    s.m_tagline = tagline && !tagline->isNull() ? *tagline : QString::fromLatin1(kDefaultTagline);
    const QString *im = first(kImStatusDefault);
    s.m_imStatusDefault = im && !im->isNull() ? *im : s.m_tagline + QStringLiteral(" / ") + s.websiteName();
    const QString *loudness = first(kLoudness);
    // take() stores the text as given although the check ignored case and outer blanks, so both
    // are ignored again here.
    if (loudness && loudness->trimmed().compare(QLatin1String("even"), Qt::CaseInsensitive) == 0)
        s.m_loudness = Loudness::Even;
    const QString *notifications = first(kNotifications);
    // Only a valid "off" turns notifications off; a missing setting and a bad one (a null string)
    // both leave them on.
    s.m_notifications =
        !notifications || notifications->trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
    return s;
}

const Settings &Settings::instance()
{
    // Loaded on the first call and kept for the run, so the problems are printed once and later
    // changes to the files or the environment have no effect.
    static const Settings s = [] {
        Settings loaded = load(userFilePath(), systemFilePath(), dropInFolderPath());
        for (const QString &p : loaded.m_problems)
            std::fprintf(stderr, "zirko: settings: %s\n", p.toLocal8Bit().constData());
        return loaded;
    }();
    return s;
}

QString Settings::host(Role role) const
{
    return m_hosts[int(role)];
}

// The path is appended as it stands and has to bring its own leading slash; the host may carry a
// port.
QString Settings::url(Role role, const QString &path) const
{
    return QStringLiteral("http://") + host(role) + path;
}

QString Settings::websiteName() const
{
    const QString h = host(Role::Website);
    // Bracketed addresses go first because they contain colons themselves: "[::1]:8080" gives
    // "[::1]", where a cut at the last colon of a bare "[::1]" would give "[:".
    if (h.startsWith(QLatin1Char('[')))
        return h.left(h.indexOf(QLatin1Char(']')) + 1);
    const int colon = h.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? h : h.left(colon);
}
