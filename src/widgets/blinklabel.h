#pragma once

// A blinking label: its text colour switches between two colours
// (setTextColors) at a fixed interval (300 ms by default) for as long as it is
// visible; a hidden label does not blink. It is a QLabel, so its text is its accessible name and stays
// in step with what it shows (plain text, never read as markup); hidden, it is hidden to assistive tools too.
// An optional background colour fills the label behind the text; an optional
// shadow lies one pixel right and down of it.

#include <QColor>
#include <QLabel>
#include <QTimer>

class BlinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit BlinkLabel(QWidget *parent = nullptr);

    void setTextColors(const QColor &first, const QColor &second);
    QColor firstColor() const { return m_first; }
    QColor secondColor() const { return m_second; }
    // Milliseconds between two colour switches.
    void setInterval(int ms);
    int interval() const { return m_timer.interval(); }
    // Invalid colour (the default): no background is painted.
    void setBackgroundColor(const QColor &color);
    // A 1-pixel shadow: the text drawn once more, one pixel right and one
    // down, under the text. Invalid colour (the default): no shadow.
    void setShadowColor(const QColor &color);
    QColor shadowColor() const { return m_shadow; }

    // The colour the text is drawn in now.
    QColor currentColor() const { return m_phase ? m_second : m_first; }
    bool isBlinking() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void toggle();

    QColor m_first;
    QColor m_second;
    QColor m_background;
    QColor m_shadow;
    bool m_phase = false;
    QTimer m_timer;
};
