/*
 * Turns a text into a QUrl only when its characters, scheme and host pass, and answers every
 * refusal with an invalid QUrl. webSiteUrl() trims the text and completes one without a scheme,
 * while streamUrl() takes it as it stands and needs a scheme from its list. Both look for control
 * characters in the raw text, before parseTolerant() escapes anything, and judge the host on the
 * parsed result.
 */
#include "core/urls.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
bool hasControl(const QString &t)
{
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Parses a URL as channel lists write it: what needs escaping (blanks, "|",
// "{", ...) is escaped, escapes already there stay. A "%" without two hex
// digits after it is escaped here, since QUrl would otherwise re-escape every
// "%" of the text, "%20" included.
QUrl parseTolerant(const QString &text)
{
    QString t;
    t.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        t += text[i];
        // "100%" becomes "100%25", while "%20" stays. The length test comes first, so a "%" among
        // the last two characters does not read past the end.
        if (text[i] == QLatin1Char('%') && !(i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])))
            t += QLatin1String("25");
    }
    return QUrl(t, QUrl::TolerantMode);
}
} // namespace

namespace Urls {

QUrl webSiteUrl(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || hasControl(t))
        return {};
    // A scheme is letters, digits, '+', '-', '.' before the first ':'.
    static const QRegularExpression schemeRe(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto m = schemeRe.match(t);
    QString candidate = t;
    if (m.hasMatch()) {
        const QString scheme = m.captured(1).toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            // "host:8080/page" has no scheme, just a port.
            static const QRegularExpression hostPort(QStringLiteral("^[A-Za-z0-9.-]+:[0-9]+(/|$)"));
            // After the digits only "/" or the end may follow, so "host:80x" is refused as an
            // unknown scheme.
            if (!hostPort.match(t).hasMatch())
                return {};
            candidate = QStringLiteral("http://") + t;
        }
    } else {
        if (t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1Char('\\')) ||
            t.startsWith(QLatin1Char('.')))
            return {};
        candidate = QStringLiteral("http://") + t;
    }
    const QUrl url = parseTolerant(candidate);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString s = url.scheme().toLower();
    if (s != QLatin1String("http") && s != QLatin1String("https"))
        return {};
    return url;
}

QUrl streamUrl(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')) || hasControl(text))
        return {};
    static const QStringList schemes = {
        QStringLiteral("http"),  QStringLiteral("https"),   QStringLiteral("mms"),   QStringLiteral("mmsh"),
        QStringLiteral("mmst"),  QStringLiteral("mmshttp"), QStringLiteral("rtsp"),  QStringLiteral("rtsps"),
        QStringLiteral("rtmp"),  QStringLiteral("rtmps"),   QStringLiteral("rtmpe"), QStringLiteral("rtmpt"),
        QStringLiteral("rtmpts")};
    const QUrl url = parseTolerant(text);
    if (!url.isValid() || url.host().isEmpty() || !schemes.contains(url.scheme().toLower()))
        return {};
    return url;
}

bool isStreamUrl(const QString &text)
{
    return streamUrl(text).isValid();
}

} // namespace Urls
