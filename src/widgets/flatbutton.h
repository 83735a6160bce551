#pragma once

// A flat button: a background colour inside a one-pixel border, the caption
// centred in its font and text colour; under the mouse the background takes
// the "focused" colour, while pressed the "down" colour. A disabled button draws its caption
// in the palette's disabled text colour and ignores clicks. It shows a hand
// cursor. It is a QAbstractButton: clicked() on release, the caption is the
// accessible name and the button can be pressed through the accessibility
// interface. Tab reaches it; while it has the keyboard focus a dotted frame
// in the caption's colour lies inside its border, and Space or Enter press it
// (clicked() before the key event returns for Enter, on Space's release).

#include <QAbstractButton>
#include <QColor>

class FlatButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FlatButton(QWidget *parent = nullptr);
    explicit FlatButton(const QString &caption, QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    // Background colour while the mouse is over the button.
    void setFocusedColor(const QColor &color);
    QColor focusedColor() const { return m_focusedColor; }
    // Background colour while the button is held down.
    void setDownColor(const QColor &color);
    QColor downColor() const { return m_downColor; }
    // Background colour otherwise.
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }

    // The background colour painted now.
    QColor currentBackgroundColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_textColor;
    QColor m_borderColor;
    QColor m_focusedColor;
    QColor m_downColor;
    QColor m_backgroundColor;
    bool m_hover = false;
};
