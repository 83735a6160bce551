#pragma once

#include "core/channelrecord.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

// A site description: the one INI file from which zirko-site builds a whole
// site (the configuration file, the three lists with their short links and
// the pages). Its format, with every key, is in the README and in
// dist/site.ini.example; in short:
//
//   [site]    address (host[:port], required), name, pages (a folder copied
//             into the site), host_mark (a text that becomes the address in
//             every source)
//   [radio], [tv], [webcam]
//             source (repeated, in order: a file or an http(s) URL), set
//             (FIELD=VALUE for rows that leave FIELD empty, repeated),
//             net_info (source: keep a source's ZEZ.ivaz address; built:
//             build every channel's page); [tv] also guide (repeated: an
//             XMLTV file or http(s) URL, or "demo")
//   [guide-map]
//             guide channel id = the list channel's tvg-id or name
//   [config]  v_stabile, v_beta, installer, ad_txt_search, adverts (on/off),
//             portal (on/off)
//
// Lines are "[section]", "key = value" or comments (a line starting with ';'
// or '#'); blanks around names and values are dropped; names are matched
// without regard to case. Relative paths are taken from the description's
// folder (from the current folder for values given on the command line).

// Where a value came from: "FILE:LINE" or the command line's "--set ...".
struct SiteValue
{
    QString text;
    QString where;
    QString baseDir; // relative paths are taken from here
};

enum class SiteKind { Radio, Tv, Webcam };
constexpr std::array<SiteKind, 3> kSiteKinds{SiteKind::Radio, SiteKind::Tv, SiteKind::Webcam};
// "radio", "tv", "webcam".
QString kindName(SiteKind kind);

struct KindDescription
{
    QVector<SiteValue> sources;
    QList<QPair<int, QString>> defaults; // field, value
    bool builtPages = false;             // net_info = built
    // [tv] guide: XMLTV files (absolute) or http(s) URLs, in order; the text
    // "demo" stands for the demo guide the builder makes (siteguide.h).
    QVector<SiteValue> guides;
};

struct SiteDescription
{
    QString file;     // the description's path, as given
    QString address;  // host[:port]
    QString name;     // the site's name in its pages; "ZIRKO!" unless given
    QString pagesDir; // absolute; empty when none is given
    SiteValue pagesValue;
    QString hostMark; // empty: sources are taken as they are
    std::array<KindDescription, 3> kinds;
    QString vStabile;    // the running release unless given
    QString vBeta;       // v_stabile unless given
    SiteValue installer; // text empty: none
    QString searchText;
    bool adverts = true;
    bool portal = true;
    // [guide-map]: guide channel id (as written) -> list channel's tvg-id or name.
    QHash<QString, QString> guideMap;

    const KindDescription &kind(SiteKind k) const { return kinds[size_t(k)]; }
    // "http://ADDRESS/".
    QString baseUrl() const { return QStringLiteral("http://%1/").arg(address); }
};

// Reads the description at path, then applies the command line's overrides
// ("SECTION.KEY=VALUE", e.g. "site.address=127.0.0.1:47081"; the first
// override of a kind's "source" replaces the file's sources, later ones add
// to them; one of "set" adds a default). False with every problem in
// *errors, each "FILE:LINE: what is wrong" or "--set ...: what is wrong".
bool readSiteDescription(const QString &path, const QStringList &overrides, SiteDescription *out,
                         QStringList *errors);
