/*
 * Builds the HTML of a channel's plain page, the help page and the welcome page. Each is put
 * together as a body fragment and passed to one shared frame, which adds the title and the inline
 * style and encodes the whole as UTF-8. Escaping is split: the frame escapes the title, while its
 * caller must escape whatever text goes into the body.
 */
#include "sitepages.h"

namespace {

// The look of the program's ZEZ.ivaz panel: its cream background, the gold
// heading and the green labels of the blinking sign.
const char kStyle[] =
    "body{margin:0;font-family:\"DejaVu Sans\",sans-serif;background:#fdf4c9;color:#333}"
    "h1{font-size:20px;margin:22px 14px 10px;color:#c79a00;text-align:center;overflow-wrap:anywhere}"
    "table{margin:0 14px;border-collapse:collapse;font-size:13px;width:372px;table-layout:fixed}"
    "th{color:#5a9a00;text-align:left;width:110px;padding:3px 6px 3px 0;vertical-align:top}"
    "td{padding:3px 0;overflow-wrap:anywhere}"
    "p{margin:8px 14px;font-size:13px;text-align:center}";

// The style's table width fits the panel's 400 pixels: 400 less two side margins of 14 is 372.
QByteArray page(const QString &title, const QString &body)
{
    return (QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>") +
            htmlEscaped(title) + QStringLiteral("</title>\n<style>") + QLatin1String(kStyle) +
            QStringLiteral("</style>\n</head><body>\n") + body + QStringLiteral("</body></html>\n"))
        .toUtf8();
}

QString kindWord(SiteKind kind, int n)
{
    switch (kind) {
    case SiteKind::Radio:
        return n == 1 ? QStringLiteral("radio station") : QStringLiteral("radio stations");
    case SiteKind::Tv:
        return n == 1 ? QStringLiteral("TV channel") : QStringLiteral("TV channels");
    case SiteKind::Webcam:
        return n == 1 ? QStringLiteral("webcam") : QStringLiteral("webcams");
    }
    return QString();
}

} // namespace

QString htmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // The source is walked once, so the & of an entity just written is not escaped again: "a<b"
    // becomes "a&lt;b", not "a&amp;lt;b".
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray plainChannelPage(const ChannelFields &channel)
{
    const auto &t = channel.texts.text;
    QString name = t[ChannelRecord::station_name];
    // With both texts empty the heading stays empty.
    if (name.isEmpty())
        name = t[ChannelRecord::channel];
    QString rows;
    // value must arrive escaped, and an empty one drops the whole row. Both strings go into one
    // arg() call, so a "%2" inside a value is not taken for a placeholder.
    const auto row = [&](const char *label, const QString &value) {
        if (!value.isEmpty())
            rows += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(QLatin1String(label), value);
    };
    row("Station", htmlEscaped(t[ChannelRecord::station_name]));
    row("Channel", htmlEscaped(t[ChannelRecord::channel]));
    row("Genre", htmlEscaped(t[ChannelRecord::genre]));
    row("Location", htmlEscaped(t[ChannelRecord::location]));
    row("Format", htmlEscaped(t[ChannelRecord::stream_format]));
    row("Speed", htmlEscaped(t[ChannelRecord::speed]));
    // The web site as text: the panel's WEBSITE button opens it in the
    // browser, while a link would open it inside the 400 x 390 panel.
    row("Web site", htmlEscaped(t[ChannelRecord::url_www]));
    // name goes into the title raw, since page() escapes it. Escaping it here too would turn &
    // into "&amp;amp;".
    return page(QStringLiteral("ZEZ.ivaz: ") + name,
                QStringLiteral("<h1>%1</h1>\n<table>\n%2</table>\n").arg(htmlEscaped(name), rows));
}

QByteArray helpPage(const SiteDescription &site)
{
    return page(
        QStringLiteral("ZEZ.ivaz"),
        QStringLiteral("<h1>ZEZ.ivaz</h1>\n<p>Choose a radio station, a TV channel or a webcam: its page "
                       "shows here while it plays.</p>\n<p>START shows this channel's page again, WEBSITE "
                       "opens its web site.</p>\n<p>%1</p>\n")
            .arg(htmlEscaped(site.name)));
}

QByteArray welcomePage(const SiteDescription &site, const std::array<int, 3> &counts)
{
    QStringList parts;
    for (SiteKind kind : kSiteKinds) {
        // The kind's enum value is the index, so the kinds must be numbered within 0 to 2.
        const int n = counts[size_t(kind)];
        // Zero still counts as a list: for TV, 0 adds "0 TV channels", 1 adds "1 TV channel" and
        // -1 adds nothing.
        if (n >= 0)
            parts << QStringLiteral("%1 %2").arg(n).arg(kindWord(kind, n));
    }
    const QString what = parts.isEmpty() ? QStringLiteral("No channel lists yet.")
                                         : parts.join(QLatin1String(", ")) + QLatin1Char('.');
    return page(site.name, QStringLiteral("<h1 style=\"margin-top:150px\">%1</h1>\n<p>%2</p>\n")
                               .arg(htmlEscaped(site.name), htmlEscaped(what)));
}
