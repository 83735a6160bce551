/*
 * Turns the INI text and the command line's overrides into one checked SiteDescription.
 * readSiteDescription() cuts the file into keys and values and hands them to Reader::set(), then
 * sends the overrides through the same function, so both meet the same key and value checks.
 * Problems are gathered in a shared list instead of ending the read at the first bad line. The
 * address, paths and defaults are settled after the last override, because they depend on the
 * values that remain. The caller's description is written only when no problem was added.
 */
#include "sitedescription.h"

#include "listbuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

// The result doubles as a section name: Reader::set() compares it with the lower-cased section.
// knownSection() holds its own copy of these names, so the two must change together.
QString kindName(SiteKind kind)
{
    switch (kind) {
    case SiteKind::Radio:
        return QStringLiteral("radio");
    case SiteKind::Tv:
        return QStringLiteral("tv");
    case SiteKind::Webcam:
        return QStringLiteral("webcam");
    }
    return QString();
}

namespace {

// State of one read; d and errors are borrowed and must outlive it. readSiteDescription() fills it
// with a braced list, so the order of the four members matters.
struct Reader
{
    SiteDescription *d;
    QStringList *errors;
    // Filled from file values only, so an override does not count as a second setting.
    QHash<QString, QString> firstAt; // "section.key" of a single value -> where it was set
    QSet<QString> overriddenSources; // kinds whose sources the command line replaced

    void error(const QString &where, const QString &message)
    {
        *errors << where + QStringLiteral(": ") + message;
    }

    static bool isUrl(const QString &s)
    {
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
        return scheme.match(s).hasMatch();
    }
    static bool isHttp(const QString &s)
    {
        return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
               s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    }
    // An absolute text is kept and baseDir ignored; "." and ".." are folded by text alone, without
    // looking at the disk. With baseDir /srv/site, "../lists/tv.m3u" becomes /srv/lists/tv.m3u.
    static QString pathOf(const SiteValue &v)
    {
        return QDir::cleanPath(QDir(v.baseDir).absoluteFilePath(v.text));
    }

    // For any other word *out keeps the value it had, and the recorded error makes the whole read
    // fail.
    bool onOff(const SiteValue &v, bool *out)
    {
        const QString t = v.text.toLower();
        if (t == QLatin1String("on") || t == QLatin1String("yes") || t == QLatin1String("1")) {
            *out = true;
            return true;
        }
        if (t == QLatin1String("off") || t == QLatin1String("no") || t == QLatin1String("0")) {
            *out = false;
            return true;
        }
        error(v.where, QStringLiteral("\"%1\" is not on or off").arg(v.text));
        return false;
    }

    // One value; fromCommandLine: an override (sources replace rather than add).
    void set(const QString &section, const QString &key, const SiteValue &v, bool fromCommandLine)
    {
        const QString id = section + QLatin1Char('.') + key;
        // Guards keys that may stand once in the file: the first place is remembered, and a repeat
        // is reported with that place and its value dropped. Overrides skip the check, so the last
        // one given replaces what is there.
        const auto single = [&]() {
            if (!fromCommandLine) {
                const auto it = firstAt.constFind(id);
                if (it != firstAt.constEnd()) {
                    error(v.where,
                          QStringLiteral("%1 given twice in [%2] (first at %3)").arg(key, section, *it));
                    return false;
                }
                firstAt.insert(id, v.where);
            }
            return true;
        };
        if (section == QLatin1String("guide-map")) {
            // The key keeps its case: guide channel ids are matched as written.
            if (key.isEmpty() || v.text.isEmpty()) {
                error(v.where, QStringLiteral("[guide-map] wants \"guide channel id = tvg-id or name\""));
                return;
            }
            // The map itself shows a repeat here, so firstAt is not used. An override passes, and
            // insert() replaces the file's entry.
            if (!fromCommandLine && d->guideMap.contains(key)) {
                error(v.where, QStringLiteral("%1 given twice in [guide-map]").arg(key));
                return;
            }
            d->guideMap.insert(key, v.text);
            return;
        }
        if (section == QLatin1String("site")) {
            if (key == QLatin1String("address")) {
                if (single())
                    d->address = v.text;
            } else if (key == QLatin1String("name")) {
                if (single())
                    d->name = v.text;
            } else if (key == QLatin1String("pages")) {
                if (single())
                    d->pagesValue = v;
            } else if (key == QLatin1String("host_mark")) {
                if (single())
                    d->hostMark = v.text;
            } else {
                error(v.where, QStringLiteral("unknown key \"%1\" in [site] (keys: address, name, pages, "
                                              "host_mark)")
                                   .arg(key));
            }
            return;
        }
        if (section == QLatin1String("config")) {
            if (key == QLatin1String("v_stabile")) {
                if (single())
                    d->vStabile = v.text;
            } else if (key == QLatin1String("v_beta")) {
                if (single())
                    d->vBeta = v.text;
            } else if (key == QLatin1String("installer")) {
                if (single())
                    d->installer = v;
            } else if (key == QLatin1String("ad_txt_search")) {
                if (single())
                    d->searchText = v.text;
            } else if (key == QLatin1String("adverts")) {
                if (single())
                    onOff(v, &d->adverts);
            } else if (key == QLatin1String("portal")) {
                if (single())
                    onOff(v, &d->portal);
            } else {
                error(v.where, QStringLiteral("unknown key \"%1\" in [config] (keys: v_stabile, v_beta, "
                                              "installer, ad_txt_search, adverts, portal)")
                                   .arg(key));
            }
            return;
        }
        for (SiteKind kind : kSiteKinds) {
            if (section != kindName(kind))
                continue;
            KindDescription &k = d->kinds[size_t(kind)];
            if (key == QLatin1String("source")) {
                if (v.text.isEmpty()) {
                    error(v.where, QStringLiteral("empty source"));
                    return;
                }
                if (isUrl(v.text) && !isHttp(v.text)) {
                    error(v.where,
                          QStringLiteral("%1: only http:// and https:// addresses are fetched").arg(v.text));
                    return;
                }
                // Clears once per kind, and only after the checks above, so a refused override
                // leaves the file's sources alone. With a and b in the file and overrides c, then
                // d: c empties the list and is added, d finds the section noted and is just added,
                // giving c, d.
                if (fromCommandLine && !overriddenSources.contains(section)) {
                    overriddenSources.insert(section);
                    k.sources.clear();
                }
                k.sources << v;
            } else if (key == QLatin1String("set")) {
                // Second split of the line: "set = FIELD=VALUE" arrives here as "FIELD=VALUE".
                // Only the first '=' divides, so the value may contain more of them; with none,
                // field is negative, as for an unknown name.
                const qsizetype eq = v.text.indexOf(QLatin1Char('='));
                const int field = eq < 0 ? -1 : ChannelRecord::fieldByName(v.text.left(eq).trimmed());
                if (field < 0) {
                    error(v.where,
                          QStringLiteral("set wants FIELD=VALUE with a record field (%1), not \"%2\"")
                              .arg(ChannelRecord::fieldNames().join(QLatin1String(", ")), v.text));
                    return;
                }
                k.defaults.append({field, v.text.mid(eq + 1).trimmed()});
            } else if (key == QLatin1String("guide") && kind == SiteKind::Tv) {
                // Only [tv] gets here; in the other two sections guide ends in the unknown key
                // error. "demo" passes the address check below because it has no scheme.
                if (v.text.isEmpty()) {
                    error(v.where, QStringLiteral("empty guide"));
                    return;
                }
                if (isUrl(v.text) && !isHttp(v.text)) {
                    error(v.where,
                          QStringLiteral("%1: only http:// and https:// addresses are fetched").arg(v.text));
                    return;
                }
                k.guides << v;
            } else if (key == QLatin1String("net_info")) {
                if (!single())
                    return;
                if (v.text.compare(QLatin1String("source"), Qt::CaseInsensitive) == 0)
                    k.builtPages = false;
                else if (v.text.compare(QLatin1String("built"), Qt::CaseInsensitive) == 0)
                    k.builtPages = true;
                else
                    error(v.where, QStringLiteral("net_info is source or built, not \"%1\"").arg(v.text));
            } else {
                error(v.where,
                      QStringLiteral("unknown key \"%1\" in [%2] (keys: source, set, net_info%3)")
                          .arg(key, section, kind == SiteKind::Tv ? QStringLiteral(", guide") : QString()));
            }
            return;
        }
        // Reached by overrides only: the file loop skips keys under an unknown heading before
        // calling set().
        error(v.where,
              QStringLiteral("unknown section [%1] (sections: site, radio, tv, webcam, guide-map, config)")
                  .arg(section));
    }
};

bool knownSection(const QString &s)
{
    return s == QLatin1String("site") || s == QLatin1String("config") || s == QLatin1String("radio") ||
           s == QLatin1String("tv") || s == QLatin1String("webcam") || s == QLatin1String("guide-map");
}

} // namespace

bool readSiteDescription(const QString &path, const QStringList &overrides, SiteDescription *out,
                         QStringList *errors)
{
    SiteDescription d;
    d.file = path;
    Reader r{&d, errors, {}, {}};
    // The list may already hold earlier messages, so success is judged by whether it grew, not by
    // whether it is empty.
    const int before = int(errors->size());

    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error(path, QStringLiteral("cannot read the site description: %1").arg(f.errorString()));
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(f.readAll());
    if (decoder.hasError()) {
        r.error(path, QStringLiteral("not UTF-8 text"));
        return false;
    }
    // A byte order mark left in front would hide the '[' of a heading on the first line, as
    // trimmed() does not remove it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QString baseDir = QFileInfo(path).absolutePath();
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString section;
    bool sectionKnown = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QString where = QStringLiteral("%1:%2").arg(path, QString::number(i + 1));
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                // A broken heading leaves the previous section in force, so the lines after it are
                // still checked, against that section.
                r.error(where, QStringLiteral("a section line ends with ]"));
                continue;
            }
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            sectionKnown = knownSection(section);
            if (!sectionKnown)
                r.error(where,
                        QStringLiteral(
                            "unknown section [%1] (sections: site, radio, tv, webcam, guide-map, config)")
                            .arg(section));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            r.error(where, QStringLiteral("not a \"key = value\" line: %1").arg(line));
            continue;
        }
        if (section.isEmpty()) {
            r.error(where, QStringLiteral("\"%1\" before any [section]").arg(line.left(eq).trimmed()));
            continue;
        }
        if (!sectionKnown)
            continue; // reported once, at its heading
        const QString key = line.left(eq).trimmed();
        r.set(section, section == QLatin1String("guide-map") ? key : key.toLower(),
              {line.mid(eq + 1).trimmed(), where, baseDir}, false);
    }

    const QString cwd = QDir::currentPath();
    for (const QString &o : overrides) {
        const QString where = QStringLiteral("--set %1").arg(o);
        const qsizetype eq = o.indexOf(QLatin1Char('='));
        const qsizetype dot = o.indexOf(QLatin1Char('.'));
        if (eq < 0 || dot < 0 || dot > eq) {
            r.error(where, QStringLiteral("not SECTION.KEY=VALUE"));
            continue;
        }
        const QString section = o.left(dot).trimmed().toLower();
        const QString key = o.mid(dot + 1, eq - dot - 1).trimmed();
        r.set(section, section == QLatin1String("guide-map") ? key : key.toLower(),
              {o.mid(eq + 1).trimmed(), where, cwd}, true);
    }

    // What the values must be, once every one is known.
    static const QRegularExpression address(QStringLiteral(
        "^([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])(?::([0-9]{1,5}))?$"));
    const QString addressWhere = r.firstAt.value(QStringLiteral("site.address"), path);
    if (d.address.isEmpty()) {
        r.error(addressWhere, QStringLiteral("no address in [site] (address = host[:port])"));
    } else {
        // The pattern takes a host name or IPv4 address, or an IPv6 one in brackets, whose own
        // colons would otherwise be confused with the port's. It allows five digits of port, so
        // the range is checked as a number: "host:70000" matches but is refused.
        const auto m = address.match(d.address);
        if (!m.hasMatch() ||
            (m.hasCaptured(2) && (m.captured(2).toInt() < 1 || m.captured(2).toInt() > 65535))) {
            r.error(addressWhere, QStringLiteral("address \"%1\" is not host[:port]").arg(d.address));
        } else {
            // The same base as SiteBuild::linkBase(), tried now so that an address too long for
            // short links is reported before a build starts.
            const QString problem = ShortLinks::checkBase(d.baseUrl() + QStringLiteral("l/"));
            if (!problem.isEmpty())
                r.error(addressWhere, QStringLiteral("address \"%1\" is too long for short links (%2)")
                                          .arg(d.address, problem));
        }
    }
    // baseDir came with the value that survived the overrides: "web" is looked for beside the
    // description when the file gave it, in the current folder when the command line did.
    if (!d.pagesValue.text.isEmpty())
        d.pagesDir = Reader::pathOf(d.pagesValue);
    if (!d.installer.text.isEmpty())
        d.installer.text = Reader::pathOf(d.installer);
    for (KindDescription &k : d.kinds) {
        for (SiteValue &s : k.sources) {
            if (!Reader::isUrl(s.text))
                s.text = Reader::pathOf(s);
        }
        for (SiteValue &g : k.guides) {
            // The match is exact, so "./demo" still names a file called demo.
            if (!Reader::isUrl(g.text) && g.text != QLatin1String("demo"))
                g.text = Reader::pathOf(g);
        }
    }
    if (d.name.isEmpty())
        d.name = QStringLiteral("ZIRKO!");
    if (d.vStabile.isEmpty())
        d.vStabile = QStringLiteral(ZIRKO_SITE_RELEASE);
    // Must follow the default for vStabile, which it copies: v_stabile = 2.1 without v_beta gives
    // 2.1 for both.
    if (d.vBeta.isEmpty())
        d.vBeta = d.vStabile;
    if (errors->size() > before)
        return false;
    *out = d;
    return true;
}
