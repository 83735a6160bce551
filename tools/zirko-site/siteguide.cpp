/*
 * Gives TV channels pages with programme data through two hooks that share one state object. The
 * first runs before the pages are written: it numbers the channels by page path, reads the guide
 * sources into a guide set and, when a source failed, fills gaps from the previous build's pages.
 * The second looks a channel's path up and writes a guide page, or falls back to the plain one.
 * Without the first having run, the second gives plain pages.
 */
#include "siteguide.h"

#include "demoguide.h"
#include "guide.h"
#include "guidepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <optional>

namespace {

const int kShownUnmatched = 10;

// guides stays null when there are no sources or no channels to match, and the pages are then
// plain. An index in indexOfPage has a meaning only for the guides built from the same channel
// list.
struct GuideState
{
    std::unique_ptr<guide::GuideSet> guides;
    QHash<QString, int> indexOfPage; // a built page's path -> its channel in guides
    qint64 now = 0;
};

// A file that cannot be opened and an empty one look the same to the caller.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file in dir that an address on the site names, or empty when url is
// not on the site; *outside is set for an address that leaves the site.
QString siteFile(const SiteDescription &site, const QString &dir, const QString &url, bool *outside)
{
    const QString base = site.baseUrl();
    *outside = false;
    if (!url.startsWith(base, Qt::CaseInsensitive))
        return QString();
    QString rest = url.mid(base.size());
    // With no ? or # in the address indexOf gives -1, and left(-1) keeps the whole string.
    rest = rest.left(rest.indexOf(QRegularExpression(QStringLiteral("[?#]"))));
    // Percent escapes are decoded before cleanPath, so "%2e%2e/x" is resolved like "../x" and the
    // prefix test below sees the real target.
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + QUrl::fromPercentEncoding(rest.toUtf8()));
    // The slash in the prefix matters: for dir "/out/v1", the path "/out/v12/a.xml" must not pass.
    // This needs a dir without a trailing slash. The bare site address counts as outside too.
    if (rest.isEmpty() || !path.startsWith(dir + QLatin1Char('/'))) {
        *outside = true;
        return QString();
    }
    return path;
}

QString joined(const QStringList &names, int shown)
{
    QString out = names.mid(0, shown).join(QLatin1String(", "));
    if (names.size() > shown)
        out += QStringLiteral(" and %1 more").arg(names.size() - shown);
    return out;
}

void readGuides(GuideState &state, const SiteBuild &b, const std::function<void(const QString &)> &say)
{
    const SiteDescription &site = b.site();
    const QVector<ChannelFields> &tv = b.channels(SiteKind::Tv);
    QList<guide::ListChannel> channels;
    for (const ChannelFields &c : tv) {
        if (c.pagePath.isEmpty() || state.indexOfPage.contains(c.pagePath))
            continue;
        // The index is the size before the append, so it equals the channel's position in the list
        // that GuideSet gets. The two lines must stay paired.
        state.indexOfPage.insert(c.pagePath, int(channels.size()));
        channels << guide::ListChannel{c.tvgId, c.texts.text[ChannelRecord::station_name]};
    }

    // The sources: the description's, then the TV sources' header addresses.
    QStringList sources;
    for (const SiteValue &v : site.kind(SiteKind::Tv).guides)
        sources << v.text;
    for (const ChannelFields &c : tv)
        sources << c.guideUrls;
    // Keeps the first of equal strings, so the description's sources stay ahead of the headers'.
    sources.removeDuplicates();
    if (sources.isEmpty())
        return;
    if (channels.isEmpty()) {
        say(QStringLiteral("tv guide: no TV channel gets a built page, so no guide is read"));
        return;
    }
    say(QStringLiteral("tv guide: %1 source(s) for %2 TV channels with a built page")
            .arg(sources.size())
            .arg(channels.size()));

    state.guides = std::make_unique<guide::GuideSet>(channels, site.guideMap, state.now);
    guide::GuideSet &g = *state.guides;
    const QString dir = b.versionDir();
    const QString demoFile = dir + QLatin1Char('/') + demoGuideName();
    QSet<QString> readFiles; // each file of the site read once, however it is named
    QStringList refused;
    std::optional<QTemporaryDir> temp; // made for the first download
    for (const QString &source : sources) {
        if (source == QLatin1String("demo")) {
            QList<guide::DemoChannel> demo;
            // Channels without a built page are included here, unlike in the list to be matched.
            for (const ChannelFields &c : tv) {
                if (!c.tvgId.isEmpty())
                    demo << guide::DemoChannel{c.tvgId, c.texts.text[ChannelRecord::station_name],
                                               c.texts.text[ChannelRecord::genre]};
            }
            QFile f(demoFile);
            const QByteArray xml = guide::demoGuide(demo, state.now);
            say(QStringLiteral("  demo guide: %1 channels, written as %2")
                    .arg(demo.size())
                    .arg(demoGuideName()));
            // write() may only fill a buffer, so flush() is needed for a full disk to show up
            // here. A failure is reported but does not end the build.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml) != xml.size() ||
                !f.flush())
                say(QStringLiteral("  cannot write %1: %2").arg(demoFile, f.errorString()));
            f.close();
            if (readFiles.contains(demoFile))
                continue;
            // Recorded by path, so a later source that gives the site address of this same file is
            // skipped as read already.
            readFiles.insert(demoFile);
            auto input = guide::openGuideFile(demoFile);
            g.read(*input, QStringLiteral("demo guide"));
            continue;
        }
        bool outside = false;
        const QString own = siteFile(site, dir, source, &outside);
        if (outside) {
            say(QStringLiteral("  %1: names no file of the site; not read").arg(source));
            refused << source;
            continue;
        }
        if (!own.isEmpty()) {
            if (readFiles.contains(own)) {
                say(QStringLiteral("  %1: read already").arg(source));
                continue;
            }
            readFiles.insert(own);
            say(QStringLiteral("  reading %1 from the site's own files").arg(source));
            auto input = guide::openGuideFile(own);
            g.read(*input, source);
            continue;
        }
        if (!isWebAddress(source)) {
            // A relative path is taken from the current directory, so it and the full path to the
            // same file count as one.
            const QString path = QFileInfo(source).absoluteFilePath();
            if (readFiles.contains(path))
                continue;
            readFiles.insert(path);
        }
        say(isWebAddress(source) ? QStringLiteral("  fetching %1").arg(source)
                                 : QStringLiteral("  reading %1").arg(source));
        // Created beside the version folder, not in it, so downloads stay out of the site. The
        // folder is deleted with temp when the function returns.
        if (isWebAddress(source) && !temp)
            temp.emplace(QFileInfo(dir).absolutePath() + QStringLiteral("/.guide-XXXXXX"));
        // temp stays set even when the folder could not be made, so it is not tried again and each
        // later web source is refused as well.
        if (isWebAddress(source) && !temp->isValid()) {
            say(QStringLiteral("  cannot fetch %1: no temporary folder in %2")
                    .arg(source, QFileInfo(dir).absolutePath()));
            refused << source;
            continue;
        }
        g.readSource(source, temp ? temp->path() : QString());
    }
    g.finish();

    const QStringList failed = refused + g.failedSources();
    int kept = 0;
    // Old data is used only when a source failed. If all were read, a channel without programmes
    // gets the plain page rather than outdated listings.
    if (!failed.isEmpty() && !b.previousDir().isEmpty()) {
        for (auto it = state.indexOfPage.cbegin(); it != state.indexOfPage.cend(); ++it) {
            if (!g.schedule(it.value()).empty())
                continue;
            const QByteArray page = readAll(b.previousDir() + QLatin1Char('/') + it.key());
            if (!page.isEmpty() && g.keepPrevious(it.value(), guide::scheduleFromPage(page)))
                ++kept;
        }
    }
    for (const QString &m : g.messages())
        say(QStringLiteral("  ") + m);
    say(QStringLiteral("tv guide: %1 of %2 TV channels with a built page have guide data")
            .arg(g.matchedCount())
            .arg(g.channelCount()));
    const QStringList unmatched = g.unmatched();
    if (!unmatched.isEmpty())
        say(QStringLiteral("tv guide: no guide data for %1").arg(joined(unmatched, kShownUnmatched)));
    // One arg() call replaces all its strings in a single pass, so a "%20" or "%3" inside a source
    // address is left alone.
    if (!failed.isEmpty())
        say(QStringLiteral("tv guide: %1 guide source(s) failed (%2); the lists are published, and %3")
                .arg(QString::number(failed.size()), failed.join(QLatin1String(", ")),
                     kept ? QStringLiteral("%1 channel(s) keep the previous build's guide data").arg(kept)
                     : b.previousDir().isEmpty()
                         ? QStringLiteral("there is no previous build to keep guide data from")
                         : QStringLiteral(
                               "no channel without programmes had guide data in the previous build")));
}

} // namespace

void useProgrammeGuide(SiteBuildOptions &options, qint64 now)
{
    auto state = std::make_shared<GuideState>();
    state->now = now;
    // Copied now, so setting options.say later does not reach the guide. An unset one becomes a
    // no-op, since calling an empty std::function throws.
    const auto say = options.say ? options.say : [](const QString &) {};
    options.beforePages = [state, say](const SiteBuild &b) {
        // A second build with the same options must start afresh: readGuides skips the paths still
        // in the map and would find no channels.
        state->guides.reset();
        state->indexOfPage.clear();
        readGuides(*state, b, say);
    };
    options.channelPage = [state](const ChannelFields &c) {
        const auto it = state->indexOfPage.constFind(c.pagePath);
        // The order of the tests matters: guides is checked before it is used, and the iterator
        // before *it. A path in the map does not prove that guides exists, since readGuides fills
        // the map before it returns early for want of sources.
        if (c.kind != SiteKind::Tv || !state->guides || it == state->indexOfPage.constEnd() ||
            state->guides->schedule(*it).empty())
            return plainChannelPage(c);
        const auto &t = c.texts.text;
        guide::PageFields fields;
        fields.station = t[ChannelRecord::station_name];
        fields.channel = t[ChannelRecord::channel];
        fields.genre = t[ChannelRecord::genre];
        fields.location = t[ChannelRecord::location];
        fields.format = t[ChannelRecord::stream_format];
        fields.speed = t[ChannelRecord::speed];
        fields.website = t[ChannelRecord::url_www];
        return guide::guidePage(fields, state->guides->schedule(*it), state->now);
    };
}
