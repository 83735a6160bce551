#pragma once

// An outlined, raised label: the text is drawn in its text colour over a
// shadow (the same glyphs shifted down and right, shadowLength pixels, in the
// shadow colour) and ringed with a one-pixel outline in the outline colour.
// It is a QLabel, so its text is its accessible name and stays in step with
// what it shows; only the painting differs. Its text format is plain text:
// what it paints is the text as it is, never markup. The size hint leaves room for the
// outline and the shadow, and adjustSize() sizes it to its text.

#include <QColor>
#include <QLabel>

class ArtLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ArtLabel(QWidget *parent = nullptr);
    explicit ArtLabel(const QString &text, QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    void setOutlineColor(const QColor &color);
    QColor outlineColor() const { return m_outlineColor; }
    void setShadowColor(const QColor &color);
    QColor shadowColor() const { return m_shadowColor; }
    // Shadow offset in pixels, 0 for none.
    void setShadowLength(int pixels);
    int shadowLength() const { return m_shadowLength; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_textColor;
    QColor m_outlineColor;
    QColor m_shadowColor;
    int m_shadowLength = 2;
};
