/*
 * Keeps exact byte counts for the percentage and passes the base bar an int-sized copy for
 * drawing. setBytes() updates both, and paintEvent() writes text() over the painted bar.
 */
#include "update/downloadbar.h"

#include <QPainter>

#include <climits>

DownloadBar::DownloadBar(QWidget *parent) : PercentBar(parent)
{
    setRange(0, 100);
    setValue(0);
}

void DownloadBar::setPrefix(const QString &prefix)
{
    m_prefix = prefix;
    update();
}

void DownloadBar::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    update();
}

void DownloadBar::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void DownloadBar::setBytes(qint64 total, qint64 received)
{
    if (total <= 0 || received < 0 || received > total)
        return;
    m_total = total;
    m_received = received;
    // QProgressBar counts in int: an installer over 2 GiB is drawn in coarser steps.
    int shift = 0;
    // Both counts take the same shift, which keeps their ratio: 3 GiB needs one halving to fit.
    while ((total >> shift) > INT_MAX)
        ++shift;
    setRange(0, int(total >> shift));
    setValue(int(received >> shift));
    update();
}

// Adding half the total rounds to nearest: 2 of 3 gives (200 + 1) / 3 = 67. m_total starts at 100
// and setBytes() takes only positive totals, so the divisor is never zero.
int DownloadBar::percent() const
{
    // In 128 bits, so no announced length can overflow the product.
    return int((__int128(m_received) * 100 + m_total / 2) / m_total);
}

QString DownloadBar::text() const
{
    return m_prefix + QString::number(percent()) + m_suffix;
}

void DownloadBar::paintEvent(QPaintEvent *event)
{
    PercentBar::paintEvent(event);
    QPainter p(this);
    p.setPen(m_textColor);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
