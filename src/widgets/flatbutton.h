#pragma once

// A flat button: a face colour inside a one-pixel border, the caption centred
// in its font and font colour; under the mouse the face takes the "focused"
// colour, while pressed the "down" colour. A disabled button draws its caption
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

    void setFontColor(const QColor &color);
    QColor fontColor() const { return m_fontColor; }
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    // Face colour while the mouse is over the button.
    void setFocusedColor(const QColor &color);
    QColor focusedColor() const { return m_focusedColor; }
    // Face colour while the button is held down.
    void setDownColor(const QColor &color);
    QColor downColor() const { return m_downColor; }
    // Face colour otherwise.
    void setFaceColor(const QColor &color);
    QColor faceColor() const { return m_faceColor; }

    // The face colour painted now.
    QColor currentFaceColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_fontColor;
    QColor m_borderColor;
    QColor m_focusedColor;
    QColor m_downColor;
    QColor m_faceColor;
    bool m_hover = false;
};
