/*
 * Draws a push button by hand on top of QAbstractButton, which supplies the pressed state, the
 * clicks and the caption. Mouse enter and leave events keep a hover flag; the colour setters store
 * a value and ask for a repaint. Painting then derives everything from the current state, so no
 * event handler draws by itself.
 */
#include "widgets/flatbutton.h"

#include "widgets/enterpress.h"

#include <QKeyEvent>
#include <QPainter>

FlatButton::FlatButton(QWidget *parent) : FlatButton(QString(), parent) {}

FlatButton::FlatButton(const QString &caption, QWidget *parent)
    : QAbstractButton(parent), m_textColor(Qt::black), m_borderColor(Qt::black), m_focusedColor(Qt::white),
      m_downColor(Qt::lightGray), m_backgroundColor(Qt::white)
{
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Tab focus only: a mouse click leaves the keyboard focus, and with it the dotted frame, where
    // it was.
    setFocusPolicy(Qt::TabFocus);
}

void FlatButton::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void FlatButton::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void FlatButton::setFocusedColor(const QColor &color)
{
    m_focusedColor = color;
    update();
}

void FlatButton::setDownColor(const QColor &color)
{
    m_downColor = color;
    update();
}

void FlatButton::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

QColor FlatButton::currentBackgroundColor() const
{
    // The order decides: disabled beats pressed, and pressed beats hover, since the mouse is
    // normally still over a button it holds down.
    if (!isEnabled())
        return m_backgroundColor;
    if (isDown())
        return m_downColor;
    if (m_hover)
        return m_focusedColor;
    return m_backgroundColor;
}

QSize FlatButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 16, fm.height() + 8);
}

void FlatButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentBackgroundColor());
    p.setPen(m_borderColor);
    // A one-pixel pen draws one pixel beyond a QRect's width and height, so without the -1 the
    // right and bottom edges would be clipped.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font());
    p.setPen(isEnabled() ? m_textColor : palette().color(QPalette::Disabled, QPalette::WindowText));
    // A pressed button's caption sinks by one pixel.
    const QRect r = isDown() ? rect().translated(1, 1) : rect();
    p.drawText(r, Qt::AlignCenter, text());
    if (hasFocus()) {
        // The keyboard's mark: a dotted frame just inside the border, in the
        // caption's colour, so it reads on every background colour.
        QPen dots(m_textColor, 1, Qt::DotLine);
        p.setPen(dots);
        p.setBrush(Qt::NoBrush);
        // On an 80-pixel-wide button the border takes columns 0 and 79 and the dots columns 2 and
        // 77, one free pixel between them.
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void FlatButton::keyPressEvent(QKeyEvent *event)
{
    // Space and Tab are not handled by the helper and must still reach the base class.
    if (!pressOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}
