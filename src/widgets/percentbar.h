#pragma once

// A percent progress bar without border or text. It is a QProgressBar (range,
// value and the accessible value interface as usual; a value outside the range,
// or equal to the current one, changes nothing) painted flat: the part not yet
// filled in the background colour, the filled part in a gradient through the
// given colours that is laid over the bar's full length, so a growing bar
// uncovers more of one fixed gradient.
//
// The bar grows from the left (the default) or from the top down
// (setGrowDown(true)); the gradient runs along the growth direction.

#include <QColor>
#include <QList>
#include <QProgressBar>

class PercentBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit PercentBar(QWidget *parent = nullptr);

    void setGrowDown(bool down);
    bool growsDown() const { return m_growDown; }
    // Gradient stops from the start of growth to its end, evenly spaced.
    void setFillColors(const QList<QColor> &colors);
    QList<QColor> fillColors() const { return m_fill; }
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }

    // How many pixels along the growth direction the filled part covers now.
    int filledLength() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_growDown = false;
    QList<QColor> m_fill;
    QColor m_background;
};
