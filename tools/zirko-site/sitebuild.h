#pragma once

#include "sitedescription.h"
#include "sitefetch.h"
#include "sitepages.h"

#include <QSet>
#include <QString>
#include <QVector>
#include <array>
#include <functional>

// Builds a whole site from its description and publishes it in one step.
//
// The output folder holds versions of the site, "site-<UTC time>-<pid>", and
// the link "current" that names the one served (serve OUT/current). A build
// writes a new version beside the served one, fetching and reading every
// source first; only when all of it is written does it replace "current" in
// one rename (a fresh link renamed onto it), so a reader sees the old site or
// the new one, never a mix, a half-written file or an empty list. The
// previous version stays (a request that began on it ends well); older ones
// are removed. A source that cannot be fetched or read, or gives no playable
// row, fails the build: the new version is removed and the served site stays
// byte for byte as it was. With keepGoing, such a kind keeps the list (with
// its short links and pages) of the version served until then, or is left out
// when there was none, and the rest is published.
//
// Two builds into one folder never run at once: the second fails at once
// (the lock file OUT/.lock). Runs on the calling thread, blocking.
struct SiteBuildOptions
{
    QString outDir;
    bool keepGoing = false;
    FetchLimits limits;
    // Writes the ZEZ.ivaz page of each channel that gets a built page.
    ChannelPageWriter channelPage = plainChannelPage;
    // Runs once every list is read and merged and the pages folder is copied
    // into the new version, before any built page is written: the place where
    // a programme guide reads its sources (the new version's own files in
    // versionDir(), the last build's in previousDir()) and matches them to
    // the channels (channels(), with those whose source gives its own page
    // and those of a kind that kept its previous list).
    std::function<void(const class SiteBuild &)> beforePages;
    // Progress and problems, one line each, without a line break.
    std::function<void(const QString &)> say;
};

enum class SiteBuildStatus {
    Published = 0,     // every kind built from its sources
    Failed = 1,        // nothing published; the served site is as it was
    PublishedKept = 3, // published, but a kind kept its previous list or was left out (keepGoing)
};

class SiteBuild
{
public:
    SiteBuild(const SiteDescription &site, const SiteBuildOptions &options);
    SiteBuildStatus run();

    // After run(): every channel of a kind, in list order (see beforePages).
    const QVector<ChannelFields> &channels(SiteKind kind) const { return m_channels[size_t(kind)]; }
    // After a publishing run(): the version now served (absolute path).
    QString publishedDir() const { return m_published; }
    // During run(): the version being written, and the one served when the
    // build began (empty when there was none); absolute paths.
    QString versionDir() const { return m_newDir; }
    QString previousDir() const;
    const SiteDescription &site() const { return m_site; }

    // The short-link base and the built pages' base: "http://ADDRESS/l/", ".../i/".
    static QString linkBase(const SiteDescription &site) { return site.baseUrl() + QStringLiteral("l/"); }
    static QString pageBase(const SiteDescription &site) { return site.baseUrl() + QStringLiteral("i/"); }

private:
    struct KindOutput;
    bool buildKind(SiteKind kind, KindOutput &out);
    bool keepPrevious(SiteKind kind, KindOutput &out);
    bool copyPages();
    bool writeSite(const std::array<KindOutput, 3> &outputs);
    bool publish();
    void say(const QString &line) const;

    SiteDescription m_site;
    SiteBuildOptions m_options;
    std::array<QVector<ChannelFields>, 3> m_channels;
    QString m_previousName; // the version served before, or empty
    QString m_newName;
    QString m_newDir;
    QString m_published;
    QSet<QString> m_given; // the pages folder's files, by path in the site
};
