#pragma once

// A gradient ground: fills the widget with a vertical gradient through a list
// of colours (top to bottom, evenly spaced), drawn as horizontal bands of a
// fixed height (3 pixels by default), each band in one colour. With a single
// colour, or all colours equal, the ground is plain. It takes no input and has
// no accessible text; mouse presses go on to the parent unless a window has
// made it a drag control.

#include <QColor>
#include <QList>
#include <QWidget>

class GradientGround : public QWidget
{
    Q_OBJECT
public:
    explicit GradientGround(QWidget *parent = nullptr);
    GradientGround(const QList<QColor> &colors, QWidget *parent = nullptr);

    void setColors(const QList<QColor> &colors);
    QList<QColor> colors() const { return m_colors; }

    // Height of one band in pixels (at least 1).
    void setLineHeight(int pixels);
    int lineHeight() const { return m_lineHeight; }

    // The colour of the band that holds row y (0 = top), as painted.
    QColor colorAt(int y) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QColor> m_colors;
    int m_lineHeight = 3;
};
