#pragma once

// Checks of what a window shows, not of the numbers its code sets: the layout
// of its visible controls, and whether a text colour reads on its ground.
// Header only; needs Qt GUI and Widgets.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <cmath>

// The contrast ratio of two colours, from 1 (the same) to 21 (black and
// white), by the relative luminance of sRGB colours. 4.5 is the usual least
// for text of normal size, 3 for large text.
inline double contrastRatio(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a text is drawn in on a picture of it: of the pixels that differ
// clearly from the ground, the most frequent (the edges of antialiased
// letters are mixes and rarer). Invalid when nothing but ground is there.
inline QColor textColorIn(const QImage &shot, const QColor &ground)
{
    const QImage img = shot.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (contrastRatio(QColor(p), ground) > 1.5)
                ++counts[p];
        }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return most ? QColor(best) : QColor();
}

// What is wrong with the layout of a shown window: a visible control of no
// size, one reaching outside its parent (where it would be cut off), or two
// visible siblings that overlap in part. Siblings in the same place or one
// wholly on the other (a cover over a page, a label on a picture) are the
// design's layers, not faults. The design lets the empty margin of a caption
// or a glyph reach up to `slack` pixels over the edge of its frame or its
// neighbour; more is a control out of place. Empty: nothing wrong.
inline QStringList layoutProblems(const QWidget *window, int slack = 3)
{
    QStringList problems;
    auto name = [](const QWidget *w) {
        const QRect g = w->geometry();
        return QStringLiteral("%1 (%2) at %3,%4 %5x%6")
            .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
            .arg(g.x())
            .arg(g.y())
            .arg(g.width())
            .arg(g.height());
    };
    auto holds = [slack](const QRect &outer, const QRect &inner) {
        return outer.adjusted(-slack, -slack, slack, slack).contains(inner);
    };
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        // Unnamed widgets are the inner parts of a control (a view's surface).
        if (!w->isVisibleTo(window) || w->isWindow() || w->objectName().isEmpty())
            continue;
        const QRect r = w->geometry();
        if (r.isEmpty())
            problems << name(w) + QStringLiteral(": no size");
        else if (!holds(w->parentWidget()->rect(), r))
            problems << name(w) + QStringLiteral(": outside its parent ") + name(w->parentWidget());
        // Each pair once: the siblings made after this one.
        const QObjectList &siblings = w->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            const auto *s = qobject_cast<const QWidget *>(siblings.at(i));
            if (!s || s->isWindow() || s->objectName().isEmpty() || !s->isVisibleTo(window))
                continue;
            const QRect t = s->geometry();
            const QRect both = r & t;
            if (both.width() > slack && both.height() > slack && !holds(r, t) && !holds(t, r))
                problems << name(w) + QStringLiteral(" overlaps ") + name(s);
        }
    }
    return problems;
}
