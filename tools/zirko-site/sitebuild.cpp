/*
 * Builds a new version of the site in a folder of its own beside the served one, then points the
 * "current" link at it. SiteBuild::run holds a lock on the output folder and gathers each kind's
 * list in memory, from its sources or, with keepGoing, from the previous version. Then the given
 * pages are copied, beforePages runs, the rest is written and publish switches the link. The steps
 * share m_channels, whose rows the built pages are made from, and m_given, the pages the folder
 * supplied. Until the switch a failure removes the new folder and leaves the served version alone.
 */
#include "sitebuild.h"

#include "listbuild.h"
#include "listsource.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

// Limit for each source's skipped rows and, separately, its notes: of 8 skipped rows, 5 are shown
// and a last line says 3 more.
const int kShownSkips = 5;

// Each item stands for a page q-deck_<item>.html in the pages folder and a switch pop_but_<item>
// in cfg_net.ini.
const QStringList kPortalItems = {
    QStringLiteral("game"),        QStringLiteral("chat"),          QStringLiteral("news"),
    QStringLiteral("auctions"),    QStringLiteral("data"),          QStringLiteral("mail"),
    QStringLiteral("add_channel"), QStringLiteral("virtual_earth"), QStringLiteral("rss_channel")};

QString listName(SiteKind kind)
{
    return QStringLiteral("db_%1_net.db").arg(kindName(kind));
}

// Names in the site that the builder writes itself: a pages folder's files
// of these names are not copied over them.
bool isBuiltName(const QString &relative)
{
    // help_net_info.html and ad_exe_welcome.html are not listed: the pages folder may supply them,
    // and writeSite then leaves its own out.
    static const QSet<QString> names = {QStringLiteral("cfg_net.ini"), QStringLiteral("db_radio_net.db"),
                                        QStringLiteral("db_tv_net.db"), QStringLiteral("db_webcam_net.db"),
                                        QStringLiteral("ZIRKO.exe")};
    return names.contains(relative) || relative.startsWith(QLatin1String("l/")) ||
           relative.startsWith(QLatin1String("i/"));
}

bool isNetworkStream(const QString &url)
{
    static const QRegularExpression network(
        QStringLiteral("^(https?|mms[ht]?|mmshttp|rtsps?|rtmp[ste]?|rtmpts)://[^/?#\\s]"),
        QRegularExpression::CaseInsensitiveOption);
    return network.match(url).hasMatch();
}

// A file of the new version: nobody reads it before the switch, so it is
// written in place, and the whole version reaches the disk at once before
// the switch (syncVersion) rather than file by file.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("%1: cannot create the folder").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QFile f(path);
    // A short write counts as a failure, and the flush brings out errors, such as a full disk,
    // that buffering would hold back until the close.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    f.close();
    if (f.error() != QFileDevice::NoError) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// Every byte of the file system that holds dir on the disk, so a power cut
// after the switch never leaves the served link naming empty files.
bool syncVersion(const QString &dir, QString *error)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The message is made before close is called, since close may change errno.
    if (fd < 0 || ::syncfs(fd) != 0) {
        *error = QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// A file that is missing or unreadable gives the same empty result as an empty one; keepPrevious
// treats all three as nothing to keep.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// What one kind adds to the new version, held in memory until writeSite. buildKind fills links and
// pageRows, keepPrevious fills kept and keptFiles; both fill list, which is a run of records of
// ChannelRecord::kBytes each.
struct SiteBuild::KindOutput
{
    bool present = false; // the kind has a list in the new version
    bool kept = false;    // ... the previous version's
    QByteArray list;
    int count = 0;
    std::map<QString, QByteArray> links;     // name in l/ -> content
    std::map<QString, QByteArray> keptFiles; // path in the site -> content (a kept kind's links and pages)
    QVector<int> pageRows;                   // channels (index into m_channels) that get a built page
};

SiteBuild::SiteBuild(const SiteDescription &site, const SiteBuildOptions &options)
    : m_site(site), m_options(options)
{}

// Empty when no version was served as this build began; run sets m_previousName from the "current"
// link.
QString SiteBuild::previousDir() const
{
    return m_previousName.isEmpty() ? QString() : QDir(m_options.outDir).absoluteFilePath(m_previousName);
}

void SiteBuild::say(const QString &line) const
{
    if (m_options.say)
        m_options.say(line);
}

// Fills out and m_channels from the kind's sources in order. One source that cannot be fetched or
// read, or that has no playable row, makes the whole kind fail, and what earlier sources added
// then stays behind for run to clear.
bool SiteBuild::buildKind(SiteKind kind, KindOutput &out)
{
    const KindDescription &k = m_site.kind(kind);
    const QString name = kindName(kind);
    say(QStringLiteral("%1 list: %2 source(s)").arg(name).arg(k.sources.size()));
    const QByteArray mark = m_site.hostMark.toUtf8();
    const QByteArray address = m_site.address.toUtf8();
    BuildOptions options;
    options.truncate = true;
    options.lossy = true;
    options.linkBase = linkBase(m_site);
    for (const auto &d : k.defaults) {
        QString value = d.second;
        // Replacing an empty mark would insert the address all through the text, hence the test
        // here and again for the fetched bytes.
        if (!m_site.hostMark.isEmpty())
            value.replace(m_site.hostMark, m_site.address);
        options.defaults.append({d.first, value});
    }
    // Lives across the sources, so a stream given twice keeps its row from the earliest source and
    // the order of the sources matters.
    QSet<QString> seen; // stream URLs of the list so far
    QSet<QString> pagePaths;
    QHash<QString, QString> pageIds; // page id -> its stream
    QVector<ChannelFields> &channels = m_channels[size_t(kind)];
    for (const SiteValue &source : k.sources) {
        const QString s = source.text;
        say(isWebAddress(s) ? QStringLiteral("  fetching %1").arg(s) : QStringLiteral("  reading %1").arg(s));
        Fetched fetched = fetchSource(s, m_options.limits);
        if (!fetched.ok) {
            say(QStringLiteral("cannot %1 %2: %3")
                    .arg(isWebAddress(s) ? QStringLiteral("fetch") : QStringLiteral("read"), s,
                         fetched.error));
            return false;
        }
        say(QStringLiteral("  %1 bytes").arg(fetched.bytes.size()));
        // Done on the raw bytes before they are parsed, so the mark is replaced in whichever field
        // it stands, and page ids are made from the final stream address.
        if (!mark.isEmpty())
            fetched.bytes.replace(mark, address);
        SourceRead read = readSource(detectFormat(fetched.bytes, s), fetched.bytes);
        if (!read.ok) {
            say(QStringLiteral("%1 list %2: not a list of a form zirko-db reads: %3")
                    .arg(name, s, read.error.text(read.unit)));
            return false;
        }
        if (read.notUtf8)
            say(QStringLiteral("  %1: not all UTF-8 text; bytes that are not UTF-8 read as U+FFFD").arg(s));

        // The fields as the page shows them, and where each channel's page goes.
        QVector<ChannelFields> fields(read.entries.size());
        // fields[i] belongs to read.entries[i]; the two stay parallel so that entryOfRow can lead
        // from a finished row back to its fields.
        for (qsizetype i = 0; i < read.entries.size(); ++i) {
            SourceEntry &entry = read.entries[i];
            ChannelFields &c = fields[i];
            c.kind = kind;
            c.texts = entry.record;
            // A default fills only a text the source left empty. This comes before the page is
            // decided, so a default url_net_info counts as the entry's own.
            for (const auto &d : options.defaults) {
                if (c.texts.text[d.first].isEmpty())
                    c.texts.text[d.first] = d.second;
            }
            if (!read.exactTexts) {
                for (QString &t : c.texts.text)
                    t = TextFit::clean(t);
            }
            c.tvgId = entry.tvgId;
            c.guideUrls = read.guideUrls;
            const QString stream = c.texts.text[ChannelRecord::url_stream];
            // No page is built for an entry without a stream. One that has its own info address
            // keeps it, unless the description asks for built pages; then the built page takes its
            // place.
            if (stream.isEmpty() || (!k.builtPages && !c.texts.text[ChannelRecord::url_net_info].isEmpty()))
                continue;
            // Ids whose first characters two streams share (about one pair in
            // 10^6 at 50,000 channels) tell apart by a longer id.
            const QByteArray key = (name + QLatin1Char(' ') + stream).toUtf8();
            // The kind's name is part of the key because all kinds share the folder i/: the same
            // stream in two lists gets an id for each. A taken id grows by 2 characters until it
            // is free, belongs to the same stream or has reached 40.
            QString id;
            for (int chars = ShortLinks::kIdChars;; chars += 2) {
                id = ShortLinks::idOf(key, chars);
                const auto taken = pageIds.constFind(id);
                if (taken == pageIds.constEnd() || *taken == stream || chars >= 40)
                    break;
            }
            pageIds.insert(id, stream);
            c.pagePath = QStringLiteral("i/%1.html").arg(id);
            c.pageUrl = pageBase(m_site) + id + QStringLiteral(".html");
            c.texts.text[ChannelRecord::url_net_info] = c.pageUrl;
            // Set in both copies: c is what the page is made from, entry.record is what buildList
            // puts into the list. It has to happen before buildList runs.
            entry.record.text[ChannelRecord::url_net_info] = c.pageUrl;
        }

        const BuildResult result = buildList(read, options);
        int shown = 0;
        for (const SkippedRow &skip : result.skipped) {
            if (shown++ < kShownSkips)
                say(QStringLiteral("  %1: %2; row skipped").arg(s, skip.where.text(read.unit)));
        }
        if (result.skipped.size() > kShownSkips)
            say(QStringLiteral("    ... and %1 more skipped rows").arg(result.skipped.size() - kShownSkips));
        for (const SourceError &note : result.notes.mid(0, kShownSkips))
            say(QStringLiteral("  %1: %2").arg(s, note.text(read.unit)));
        say(QStringLiteral("  %1 entries read: %2")
                .arg(read.entries.size() + read.skipped.size())
                .arg(result.summary()));

        int kept = 0, local = 0, duplicate = 0;
        for (int row = 0; row < result.rows; ++row) {
            // The cast comes before the multiplication, so that a long list cannot overflow an int
            // offset.
            const char *bytes = result.list.constData() + qsizetype(row) * ChannelRecord::kBytes;
            const ChannelRecord record = ChannelRecord::decode(bytes);
            // The address is taken from the finished record, so the two tests below judge what the
            // list really holds and not the source's text.
            const QString url = record.text[ChannelRecord::url_stream];
            if (!isNetworkStream(url)) {
                ++local;
                continue;
            }
            if (seen.contains(url)) {
                ++duplicate;
                continue;
            }
            seen.insert(url);
            ++kept;
            out.list.append(bytes, ChannelRecord::kBytes);
            // Rows and entries may be numbered differently, so the row's entry is looked up.
            ChannelFields c = fields[result.entryOfRow[row]];
            if (!c.pagePath.isEmpty() && !pagePaths.contains(c.pagePath)) {
                pagePaths.insert(c.pagePath);
                // The size before the append below is the index c will have. pagePaths keeps a
                // page that two rows share from being written twice.
                out.pageRows << int(channels.size());
            }
            // One channel is added for each record added to out.list, so row n of m_channels is
            // record n of the list.
            channels << c;
        }
        for (const auto &[file, content] : result.linkFiles)
            out.links[file] = content;
        QStringList dropped;
        if (local)
            dropped << QStringLiteral("%1 without a network stream address").arg(local);
        if (duplicate)
            dropped << QStringLiteral("%1 already given by an earlier source").arg(duplicate);
        say(QStringLiteral("  %1: %2 playable%3")
                .arg(s, QString::number(kept),
                     dropped.isEmpty()
                         ? QString()
                         : QStringLiteral(" (dropped: %1)").arg(dropped.join(QLatin1String(", ")))));
        // A source made up of duplicates is no failure: with 0 kept and 40 duplicates the build
        // goes on, with 0 and 0 the kind fails.
        if (kept == 0 && duplicate == 0) {
            say(QStringLiteral("%1 list %2: no playable entry (no row with a network stream address)")
                    .arg(name, s));
            return false;
        }
    }
    out.present = true;
    out.count = int(out.list.size() / ChannelRecord::kBytes);
    say(QStringLiteral("%1 list %2: %3 channels from %4 source(s)")
            .arg(name, listName(kind))
            .arg(out.count)
            .arg(k.sources.size()));
    return true;
}

// Takes the kind's list from the version served until now, with the links and pages it names, as
// the files of a new version cannot rely on the old folder staying. Returns false, with out
// untouched, if there is no such version or its list is missing or empty.
bool SiteBuild::keepPrevious(SiteKind kind, KindOutput &out)
{
    if (m_previousName.isEmpty())
        return false;
    const QString prev = QDir(m_options.outDir).filePath(m_previousName);
    const QByteArray list = readAll(prev + QLatin1Char('/') + listName(kind));
    if (list.isEmpty())
        return false;
    out.present = true;
    out.kept = true;
    out.list = list;
    out.count = int(list.size() / ChannelRecord::kBytes);
    // The short links and built pages the kept list names, from the same version.
    const QString links = linkBase(m_site);
    const QString pages = pageBase(m_site);
    // Turns an address under the site's l/ or i/ base into a path, reads that file from the
    // previous version and stores it. The content is returned only when the file is newly read; an
    // address elsewhere or a path already kept gives an empty result.
    const auto keep = [&](const QString &url) {
        QString path;
        if (url.startsWith(links))
            path = QStringLiteral("l/") + url.mid(links.size());
        else if (url.startsWith(pages))
            path = QStringLiteral("i/") + url.mid(pages.size());
        // A path with ".." could lead out of the version's folder, both when read here and when
        // written by writeSite.
        if (path.isEmpty() || path.contains(QLatin1String("..")) || out.keptFiles.count(path))
            return QByteArray();
        const QByteArray content = readAll(prev + QLatin1Char('/') + path);
        if (!content.isEmpty())
            out.keptFiles[path] = content;
        return content;
    };
    // Captures the target in a link page, up to the closing quote.
    static const QRegularExpression target(QStringLiteral("url=([^\"]*)\""));
    // A partial record at the end is left out, which agrees with the rounded-down count above.
    for (qsizetype i = 0; i + ChannelRecord::kBytes <= list.size(); i += ChannelRecord::kBytes) {
        const ChannelRecord record = ChannelRecord::decode(list.constData() + i);
        for (int f : {ChannelRecord::url_stream, ChannelRecord::url_net_info, ChannelRecord::url_www}) {
            const QByteArray content = keep(record.text[f]);
            // A page link leads on to a built page of the same version.
            if (f == ChannelRecord::url_net_info && record.text[f].endsWith(QLatin1String(".html"))) {
                // If url_net_info names a page in l/ whose content points to i/abc.html, the first
                // call keeps the link page and this one the page behind it. The target stands in
                // HTML, so &amp; is turned back into & first.
                const auto m = target.match(QString::fromUtf8(content));
                if (m.hasMatch())
                    keep(m.captured(1).replace(QLatin1String("&amp;"), QLatin1String("&")));
            }
        }
        // Only kind and texts are set, and pageRows stays empty: a kept kind's pages are copied
        // from keptFiles and not built again.
        ChannelFields c;
        c.kind = kind;
        c.texts = record;
        m_channels[size_t(kind)] << c;
    }
    say(QStringLiteral("%1 list %2: kept from the version served until now (%3 channels)")
            .arg(kindName(kind), listName(kind))
            .arg(out.count));
    return true;
}

// Copies the pages folder, hidden files and subfolders included, into the new version. Without a
// folder there is nothing to do and the result is true. Any file that cannot be copied fails the
// build, even with keepGoing.
bool SiteBuild::copyPages()
{
    QString error;
    if (!m_site.pagesDir.isEmpty()) {
        const QFileInfo info(m_site.pagesDir);
        if (!info.isDir()) {
            say(QStringLiteral("%1: pages folder %2: %3")
                    .arg(m_site.pagesValue.where, m_site.pagesDir,
                         info.exists() ? QStringLiteral("not a folder") : QStringLiteral("no such folder")));
            return false;
        }
        const QDir root(m_site.pagesDir);
        QDirIterator it(m_site.pagesDir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            if (isBuiltName(relative))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                say(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
                return false;
            }
            if (!writeFile(m_newDir + QLatin1Char('/') + relative, f.readAll(), &error)) {
                say(QStringLiteral("cannot write the site: %1").arg(error));
                return false;
            }
            // The path relative to the folder is what writeSite looks up, to leave out its own
            // page or to turn a switch on.
            m_given.insert(relative);
        }
    }
    return true;
}

// Writes the lists, links and pages of the kinds present, then the installer and the
// configuration. It needs m_given complete, so copyPages has to run before it.
bool SiteBuild::writeSite(const std::array<KindOutput, 3> &outputs)
{
    QString error;
    // After the first error further calls write nothing and the first message is kept. That is why
    // the results are ignored below and the error is reported once at the end.
    const auto write = [&](const QString &relative, const QByteArray &bytes) {
        if (error.isEmpty())
            writeFile(m_newDir + QLatin1Char('/') + relative, bytes, &error);
        return error.isEmpty();
    };
    const QSet<QString> &given = m_given;

    // -1 stands for a kind without a list; the configuration gives a button to each count of 0 or
    // more.
    std::array<int, 3> counts{-1, -1, -1};
    for (SiteKind kind : kSiteKinds) {
        const KindOutput &o = outputs[size_t(kind)];
        if (!o.present)
            continue;
        counts[size_t(kind)] = o.count;
        for (const auto &[name, content] : o.links)
            write(QStringLiteral("l/") + name, content);
        for (const auto &[path, content] : o.keptFiles)
            write(path, content);
        for (int row : o.pageRows) {
            const ChannelFields &c = m_channels[size_t(kind)][row];
            // channelPage is called without a test, unlike say and beforePages, so it must be set
            // whenever a kind has pages to build.
            write(c.pagePath, m_options.channelPage(c));
        }
        write(listName(kind), o.list);
    }
    // A page of this name from the pages folder wins over the built one, as with the welcome page
    // below.
    if (!given.contains(QStringLiteral("help_net_info.html")))
        write(QStringLiteral("help_net_info.html"), helpPage(m_site));
    if (!given.contains(QStringLiteral("ad_exe_welcome.html")))
        write(QStringLiteral("ad_exe_welcome.html"), welcomePage(m_site, counts));
    // The error test saves fetching a large installer for a version that has already failed.
    if (!m_site.installer.text.isEmpty() && error.isEmpty()) {
        // The program downloads an installer of at most 2 GiB.
        const Fetched installer = fetchSource(m_site.installer.text, {2LL << 30});
        if (!installer.ok) {
            say(QStringLiteral("%1: cannot read the installer %2: %3")
                    .arg(m_site.installer.where, m_site.installer.text, installer.error));
            return false;
        }
        write(QStringLiteral("ZIRKO.exe"), installer.bytes);
    }

    // The configuration file: a kind with a list has its button; the
    // portal's and the adverts' switches follow the pages given.
    const auto on = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const auto has = [&](const QString &page) { return given.contains(page); };
    QString cfg = QStringLiteral("; Made by zirko-site from %1; rebuilt with the site.\n")
                      .arg(QFileInfo(m_site.file).fileName());
    cfg += QStringLiteral("[SYSTEM]\nv_stabile=%1\nv_beta=%2\n\n").arg(m_site.vStabile, m_site.vBeta);
    cfg += QStringLiteral("[WIN_MAIN]\nbut_radio=%1\nbut_tv=%2\nbut_webcam=%3\nbut_q-deck=%4\n\n")
               .arg(on(counts[0] >= 0), on(counts[1] >= 0), on(counts[2] >= 0),
                    on(m_site.portal && has(QStringLiteral("q-deck_start.html"))));
    bool anyItem = false;
    // Collected apart from cfg because but_qdeck, which is 1 if any item is shown, comes before
    // the item lines. With the portal on and only q-deck_chat.html given, pop_but_chat and
    // but_qdeck are 1 and the other items 0.
    QString items;
    for (const QString &item : kPortalItems) {
        const bool shown = m_site.portal && has(QStringLiteral("q-deck_%1.html").arg(item));
        anyItem |= shown;
        items += QStringLiteral("pop_but_%1=%2\n").arg(item, on(shown));
    }
    cfg += QStringLiteral("[WIN_QDECK]\nbut_mysettings=%1\nbut_signin=%2\nbut_signout=%3\nbut_qdeck=%4\n")
               .arg(on(m_site.portal && has(QStringLiteral("account/com_user.html"))),
                    on(m_site.portal && has(QStringLiteral("account/com_content.html"))),
                    on(m_site.portal && has(QStringLiteral("account/logout.html"))), on(anyItem));
    cfg += items + QLatin1Char('\n');
    const auto advert = [&](const char *page) { return on(m_site.adverts && has(QLatin1String(page))); };
    // ad_exe_welcome depends on the adverts setting alone, since its page is in the site either
    // way, given or built. All values go into one arg call, so a "%4" inside the search text is
    // not taken for a placeholder.
    cfg += QStringLiteral("[AD]\nad_exe_main=%1\nad_exe_welcome=%2\nad_txt_search=%3\nad_exe_db_radio=%4\n"
                          "ad_exe_db_tv=%5\nad_exe_db_webcam=%6\nad_exe_qdeck=%7\n")
               .arg(advert("ad_exe_main.html"), on(m_site.adverts), m_site.searchText,
                    advert("ad_exe_db_radio.html"), advert("ad_exe_db_tv.html"),
                    advert("ad_exe_db_webcam.html"), advert("ad_exe_db_qdeck.html"));
    write(QStringLiteral("cfg_net.ini"), cfg.toUtf8());
    if (!error.isEmpty()) {
        say(QStringLiteral("cannot write the site: %1").arg(error));
        return false;
    }
    return true;
}

// Makes the written version the served one. Everything up to the rename can fail without touching
// "current"; the clean-up comes after it, so a version is deleted only once the new one is in
// place.
bool SiteBuild::publish()
{
    const QDir out(m_options.outDir);
    const QString current = out.filePath(QStringLiteral("current"));
    const QString fresh = out.filePath(QStringLiteral(".current-%1").arg(QCoreApplication::applicationPid()));
    QString error;
    // The data must be on the disk before the link names it, so this comes ahead of the rename.
    if (!syncVersion(m_newDir, &error)) {
        say(QStringLiteral("cannot write the site: %1").arg(error));
        return false;
    }
    // A link left by an earlier process with the same id would make symlink fail. The new link
    // holds just the folder's name, so it still resolves if the output folder is moved.
    QFile::remove(fresh);
    // One rename replaces the link: a reader resolves the old version or the new.
    if (::symlink(QFile::encodeName(m_newName).constData(), QFile::encodeName(fresh).constData()) != 0 ||
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(current).constData()) != 0) {
        say(QStringLiteral("cannot switch %1 to the new version: %2")
                .arg(current, QString::fromLocal8Bit(std::strerror(errno))));
        QFile::remove(fresh);
        return false;
    }
    m_published = m_newDir;
    // Older versions go; the one served until now stays for the requests
    // that began on it.
    for (const QString &name :
         out.entryList({QStringLiteral("site-*")}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden)) {
        // Folders left by builds that were cut short go too. The lock held by run keeps this from
        // deleting the folder of another build still at work.
        if (name != m_newName && name != m_previousName)
            QDir(out.filePath(name)).removeRecursively();
    }
    return true;
}

// Runs the whole build in a fixed order: lock, previous version, new folder, lists, given pages,
// beforePages, the rest, switch. The lock lasts until the return, so the clean-up in publish and
// the removal in fail are covered by it.
SiteBuildStatus SiteBuild::run()
{
    const QDir out(m_options.outDir);
    if (!QDir().mkpath(m_options.outDir)) {
        say(QStringLiteral("cannot create the output folder %1").arg(m_options.outDir));
        return SiteBuildStatus::Failed;
    }
    QLockFile lock(out.filePath(QStringLiteral(".lock")));
    // With 0 a lock never counts as stale because of its age; by default it would after 30
    // seconds, which a slow download can exceed.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        say(QStringLiteral("another build of %1 is running (%2)")
                .arg(m_options.outDir, lock.error() == QLockFile::LockFailedError
                                           ? QStringLiteral("its lock is held")
                                           : QStringLiteral("lock file unusable")));
        return SiteBuildStatus::Failed;
    }
    const QFileInfo current(out.filePath(QStringLiteral("current")));
    // exists() follows the link and is false for one whose target is gone, so isSymLink() is asked
    // as well. A real folder or file named "current" is refused.
    if (current.exists() || current.isSymLink()) {
        if (!current.isSymLink()) {
            say(QStringLiteral("%1 is not a link to a version of the site; move it away first")
                    .arg(current.filePath()));
            return SiteBuildStatus::Failed;
        }
        // Only the last part of the target is kept, as versions are looked for in the output
        // folder itself.
        m_previousName = QFileInfo(current.symLinkTarget()).fileName();
    }
    // Gives names such as site-20240229T120000.250-4711. The prefix must match the site-* pattern
    // by which publish finds old versions.
    m_newName = QStringLiteral("site-%1-%2")
                    .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz")))
                    .arg(QCoreApplication::applicationPid());
    m_newDir = out.absoluteFilePath(m_newName);
    if (!QDir().mkpath(m_newDir)) {
        say(QStringLiteral("cannot create %1").arg(m_newDir));
        return SiteBuildStatus::Failed;
    }
    const auto fail = [&] {
        QDir(m_newDir).removeRecursively();
        say(current.isSymLink() ? QStringLiteral("nothing published; the site served stays as it was")
                                : QStringLiteral("nothing published"));
        return SiteBuildStatus::Failed;
    };

    std::array<KindOutput, 3> outputs;
    bool partial = false;
    for (SiteKind kind : kSiteKinds) {
        // A kind without sources is left out altogether: no list, no button, and not counted as
        // partial.
        if (m_site.kind(kind).sources.isEmpty())
            continue;
        KindOutput &o = outputs[size_t(kind)];
        if (buildKind(kind, o))
            continue;
        if (!m_options.keepGoing)
            return fail();
        // Sources read before the failing one have already added rows, so both stores are emptied
        // before keepPrevious fills them; otherwise the list and m_channels would no longer match.
        o = KindOutput();
        m_channels[size_t(kind)].clear();
        partial = true;
        if (!keepPrevious(kind, o))
            say(QStringLiteral("%1 list: none served until now, so the site has no %1 list")
                    .arg(kindName(kind)));
    }
    // The pages folder first: the builder's own files go over nothing of it,
    // and a programme guide can read what it holds.
    if (!copyPages())
        return fail();
    // The lists are complete and no channel page has been made yet, so what is prepared here can
    // still go into the pages.
    if (m_options.beforePages)
        m_options.beforePages(*this);
    if (!writeSite(outputs) || !publish())
        return fail();
    say(QStringLiteral("published %1 as %2").arg(m_newDir, out.filePath(QStringLiteral("current"))));
    // PublishedKept also covers a failed kind that had no earlier list and is now missing from the
    // site.
    return partial ? SiteBuildStatus::PublishedKept : SiteBuildStatus::Published;
}
