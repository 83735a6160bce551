#pragma once

// A header glyph: one character ("X", "_", "?", "R") drawn over a 32 x 32 icon
// picture, used as a button. The widget is the 32 x 32 icon area; the
// character is centred in it.
//
// While the mouse is over an enabled glyph it glows: the character is drawn
// four more times behind itself, shifted one pixel towards each diagonal, in
// the glow colour. A disabled glyph is drawn in the palette's disabled text
// colour and ignores clicks. It shows a hand cursor, its hint is the tool tip
// (and the accessible description), and its character is the accessible name.
// clicked() fires on release over the glyph, as for any QAbstractButton; mouse
// presses never reach the parent, so a glyph is never a drag grip.
// Tab reaches an enabled glyph; while it has the keyboard focus it glows and a
// dotted ring in the glow colour circles the icon, and Space or Enter press it
// (clicked() before the key event returns for Enter, on Space's release).

#include <QAbstractButton>
#include <QColor>

class GlowGlyph : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 32;

    explicit GlowGlyph(QWidget *parent = nullptr);
    GlowGlyph(const QString &character, const QString &hint, QWidget *parent = nullptr);

    // The character's colour (default 11791868) and glow colour (default 54527).
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    void setGlowColor(const QColor &color);
    QColor glowColor() const { return m_glowColor; }

    // The tool tip.
    void setHint(const QString &hint);
    QString hint() const { return toolTip(); }

    // True while the mouse is over the enabled glyph, i.e. while it glows.
    bool isGlowing() const { return m_hover && isEnabled(); }

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_textColor;
    QColor m_glowColor;
    bool m_hover = false;
};
