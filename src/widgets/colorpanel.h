#pragma once

// A coloured panel: fills its rectangle with one background colour, optionally inside a
// border of a given width and colour. It holds child controls at fixed places
// and takes no input of its own (presses go on to its parent).

#include <QColor>
#include <QWidget>

class ColorPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ColorPanel(QWidget *parent = nullptr);
    ColorPanel(const QColor &color, QWidget *parent = nullptr);

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    // A border of width pixels (0 = none, the default) drawn inside the rectangle.
    void setBorder(int width, const QColor &color);
    int borderWidth() const { return m_borderWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    QColor m_borderColor;
    int m_borderWidth = 0;
};
