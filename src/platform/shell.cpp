#include "shell.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace {
Shell::OpenSink &sink()
{
    static Shell::OpenSink s;
    return s;
}

bool hasControl(const QString &t)
{
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}
} // namespace

namespace Shell {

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
            if (!hostPort.match(t).hasMatch())
                return {};
            candidate = QStringLiteral("http://") + t;
        }
    } else {
        if (t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1Char('\\')) || t.startsWith(QLatin1Char('.')))
            return {};
        candidate = QStringLiteral("http://") + t;
    }
    QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString s = url.scheme().toLower();
    if (s != QLatin1String("http") && s != QLatin1String("https"))
        return {};
    return url;
}

bool isStreamUrl(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')) || hasControl(text))
        return false;
    static const QStringList schemes = {
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mms"),  QStringLiteral("mmsh"),
        QStringLiteral("mmst"), QStringLiteral("mmshttp"), QStringLiteral("rtsp"), QStringLiteral("rtsps"),
        QStringLiteral("rtmp"), QStringLiteral("rtmps"), QStringLiteral("rtmpe"), QStringLiteral("rtmpt"),
        QStringLiteral("rtmpts")};
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return schemes.contains(url.scheme().toLower());
}

bool openWebSite(const QString &text)
{
    const QUrl url = webSiteUrl(text);
    if (!url.isValid())
        return false;
    if (sink())
        sink()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void setOpenSink(OpenSink s)
{
    sink() = std::move(s);
}

} // namespace Shell
