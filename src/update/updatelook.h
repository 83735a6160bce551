#pragma once

// Builders for what only the new-version and about windows show: their text
// lines, the white panel of version labels and its caption/value pairs, whose
// values shrink to fit and carry their text as a plain-text tool tip. A second
// namespace beside Look (widgets/look.h) because these pieces belong to the
// two update windows alone and need the platform's plain-text helper, which
// the widgets library does not link; their colours and fonts come from Look.
// User-interface thread only.

#include <QString>

class ColorPanel;
class QLabel;
class QWidget;

namespace UpdateLook {

// A line of text in Comic Sans, dark olive.
QLabel *textLine(const QString &text, int pixelHeight, bool bold, QWidget *parent);

// White, inside a one-pixel border in the window colour.
ColorPanel *whitePanel(QWidget *parent);

// A caption and its value on row `row` (24 pixels apart) of a version panel:
// the caption left, the value right of it, both named for the window's design.
struct Pair
{
    QLabel *caption;
    QLabel *value;
};
Pair labelPair(QWidget *panel, int row, const char *captionName, const char *caption, const char *valueName,
               const QString &value);

// Sets a value label's text, in a smaller font (down to 9 pixels) when it
// would not fit its width at the normal 13; the tool tip holds the text too,
// for what is still too long.
void setValue(QLabel *value, const QString &text);

} // namespace UpdateLook
