/*
 * Paints a label's text as a vector path in three layers: shadow, outline, then fill. The setters
 * store a value and ask for a repaint, and paintEvent works everything out afresh from the label's
 * font, text, alignment and size. The shadow length also enters the size hint and the text
 * position.
 */
#include "widgets/artlabel.h"

#include <QPainter>
#include <QPainterPath>

ArtLabel::ArtLabel(QWidget *parent) : ArtLabel(QString(), parent) {}

ArtLabel::ArtLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent), m_textColor(Qt::black), m_outlineColor(QColor(40, 40, 40)),
      m_shadowColor(QColor(0, 0, 0, 140))
{
    // The text is painted as it is (station names, channels from the lists
    // among them), so the label never reads it as markup either.
    setTextFormat(Qt::PlainText);
}

void ArtLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void ArtLabel::setOutlineColor(const QColor &color)
{
    m_outlineColor = color;
    update();
}

void ArtLabel::setShadowColor(const QColor &color)
{
    m_shadowColor = color;
    update();
}

void ArtLabel::setShadowLength(int pixels)
{
    // A negative length counts as 0, which switches the shadow off. The size hint depends on it,
    // so layouts are told as well.
    m_shadowLength = qMax(0, pixels);
    updateGeometry();
    update();
}

QSize ArtLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // One pixel of outline on each side, and the shadow's reach.
    return QSize(fm.horizontalAdvance(text()) + 2 + m_shadowLength + 2, fm.height() + 2 + m_shadowLength);
}

void ArtLabel::paintEvent(QPaintEvent *)
{
    if (text().isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    QPainterPath path;
    int x = 1;
    // Centres text and shadow together: at width 242, shadow 3 and text 200 wide, x = (242 - 3 -
    // 200) / 2 = 19.
    if (alignment() & Qt::AlignHCenter)
        x = (width() - m_shadowLength - fm.horizontalAdvance(text())) / 2;
    else if (alignment() & Qt::AlignRight)
        x = width() - m_shadowLength - 1 - fm.horizontalAdvance(text());
    int top = 1;
    if (alignment() & Qt::AlignVCenter)
        top = (height() - m_shadowLength - fm.height()) / 2;
    // addText takes the baseline, hence the ascent added to the top.
    path.addText(x, top + fm.ascent(), font(), text());

    if (m_shadowLength > 0) {
        for (int d = m_shadowLength; d >= 1; --d)
            p.fillPath(path.translated(d, d), m_shadowColor);
    }
    // Half of the 2-pixel pen falls outside the glyph edge; the fill drawn next covers the inner
    // half and leaves a one-pixel ring.
    p.strokePath(path, QPen(m_outlineColor, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, m_textColor);
}
