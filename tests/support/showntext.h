#pragma once

// What Qt shows for a label's text or a tool tip, as plain text: a text Qt
// reads as HTML shows what its markup renders, not the text itself. Header
// only; needs Qt GUI and Widgets.

#include <QLabel>
#include <QString>
#include <QTextDocument>

inline QString shownAs(const QString &text, bool html)
{
    QTextDocument doc;
    if (html)
        doc.setHtml(text);
    else
        doc.setPlainText(text);
    return doc.toPlainText();
}

// QToolTip reads a tip as HTML when Qt::mightBeRichText() says it may be.
inline QString toolTipShows(const QString &tip)
{
    return shownAs(tip, Qt::mightBeRichText(tip));
}

inline QString labelShows(const QLabel *label)
{
    const Qt::TextFormat f = label->textFormat();
    const bool html = f == Qt::RichText || (f == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return shownAs(label->text(), html);
}

// Texts with markup, as a list, a stream or a configuration file may carry.
inline QStringList markupTexts()
{
    return {QStringLiteral("<img src=\"/etc/zirko-test.png\">"), QStringLiteral("<b>x</b>"),
            QStringLiteral("&lt;i&gt; &amp; <br>"), QStringLiteral("  <p>two  blanks</p>")};
}
