#pragma once

// A flat check box: the caption in its font and text colour, a small square box
// with a border colour and, while checked, a check mark in the check colour;
// the box sits right of the caption by default. The background is painted in
// the background colour. Hand cursor, reachable with the Tab key, toggled by a
// click or the space bar. It is a checkable QAbstractButton: clicked(bool) and toggled(bool)
// fire as usual and the caption is the accessible name.

#include <QAbstractButton>
#include <QColor>

class FlatCheckBox : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FlatCheckBox(QWidget *parent = nullptr);
    explicit FlatCheckBox(const QString &caption, QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    void setCheckColor(const QColor &color);
    QColor checkColor() const { return m_checkColor; }
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    // True: the box right of the caption (default); false: left of it.
    void setBoxOnRight(bool right);
    bool boxOnRight() const { return m_boxOnRight; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    QRect boxRect() const;

    QColor m_textColor;
    QColor m_checkColor;
    QColor m_borderColor;
    QColor m_backgroundColor;
    bool m_boxOnRight = true;
};
