/*
 * Builds the styled labels and panels of the update windows. labelPair() places a caption and its
 * value side by side in a numbered row, and setValue() fits the value's font to the label's width.
 * Widgets are created with the given parent, and colours and fonts come from Look, apart from the
 * panel's white.
 */
#include "update/updatelook.h"

#include "platform/plaintext.h"
#include "widgets/colorpanel.h"
#include "widgets/look.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

constexpr int kRowHeight = 24;
constexpr int kCaptionWidth = 160;
constexpr int kValuePixels = 13;
constexpr int kSmallestValuePixels = 9;

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

namespace UpdateLook {

QLabel *textLine(const QString &text, int pixelHeight, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Look::font(Look::Face::ComicSans, pixelHeight, bold));
    setTextColor(label, Look::color(Look::kOliveText));
    return label;
}

ColorPanel *whitePanel(QWidget *parent)
{
    auto *panel = new ColorPanel(Qt::white, parent);
    panel->setBorder(1, Look::color(Look::kWindowColor));
    return panel;
}

// The panel needs its final width before the call, since the value's width is computed once from
// it. The value starts at x = 178 and ends 8 pixels before the right edge: a panel 400 wide gives
// it 214.
Pair labelPair(QWidget *panel, int row, const char *captionName, const char *caption, const char *valueName,
               const QString &value)
{
    const int y = 12 + row * kRowHeight;
    auto *c = new QLabel(QString::fromLatin1(caption), panel);
    c->setObjectName(QString::fromLatin1(captionName));
    c->setFont(Look::font(Look::Face::LucidaSans, 13, false));
    setTextColor(c, Look::color(Look::kOliveText));
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c->setGeometry(8, y, kCaptionWidth, kRowHeight);

    // Values come from the downloaded configuration file: never markup.
    auto *v = new QLabel(panel);
    v->setTextFormat(Qt::PlainText);
    v->setObjectName(QString::fromLatin1(valueName));
    setTextColor(v, Look::color(Look::kDarkGreen));
    v->setGeometry(8 + kCaptionWidth + 10, y, panel->width() - kCaptionWidth - 26, kRowHeight);
    // Must follow setGeometry(), because the font is fitted to the label's current width.
    setValue(v, value);
    // A screen reader reads the value with its caption.
    c->setBuddy(v);
    v->setAccessibleDescription(c->text());
    return {c, v};
}

void setValue(QLabel *value, const QString &text)
{
    int pixels = kValuePixels;
    QFont font = Look::font(Look::Face::LucidaSans, pixels, true);
    // Steps down one pixel at a time from 13 and stops at 9 even if the text is still too wide;
    // the tool tip is made from the whole text.
    while (pixels > kSmallestValuePixels && QFontMetrics(font).horizontalAdvance(text) > value->width())
        font = Look::font(Look::Face::LucidaSans, --pixels, true);
    value->setFont(font);
    value->setText(text);
    value->setToolTip(PlainText::toolTip(text));
}

} // namespace UpdateLook
