#include "platform/plaintext.h"

#include <QTextDocument>

namespace PlainText {

QString toolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // "pre" also keeps the tool tip from wrapping a long title, as a plain
    // text tool tip does not wrap.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString trayHint(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        out += c;
        if (c == QLatin1Char('<') || c == QLatin1Char('&'))
            out += QChar(0x2060);
    }
    return out;
}

} // namespace PlainText
