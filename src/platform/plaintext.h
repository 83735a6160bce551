#pragma once

// Texts that come from outside the program (channel lists, streams, the
// downloaded configuration file) shown where Qt would read them as HTML.
//
// A QLabel shows such a text with setTextFormat(Qt::PlainText). A tool tip has
// no such setting: Qt shows it as HTML whenever Qt::mightBeRichText() says it
// may be ("<b>x</b>", "<img src=...>", "&lt;"), and HTML may load an image
// from a local file. The functions here give the string to set in place of
// the text so that it is shown literally; a text that Qt would show as plain
// text anyway is returned unchanged. Pure functions, any thread.

#include <QString>

namespace PlainText {

// For QWidget::setToolTip() (shown by QToolTip): the text escaped inside a
// paragraph that keeps blanks and line breaks as they are, so it reads exactly
// as the text.
QString toolTip(const QString &text);

// For QSystemTrayIcon::setToolTip(). Where the desktop has a StatusNotifierItem
// host, the hint travels as the tool tip's title, which hosts show as plain
// text, so HTML escapes would show up literally; without one Qt shows it with
// QToolTip, as HTML when it may be. A word joiner (U+2060, invisible) after
// every "<" and "&" makes Qt see no markup and leaves nothing a host could
// read as a tag or an entity, while the hint looks the same in both.
QString trayHint(const QString &text);

} // namespace PlainText
