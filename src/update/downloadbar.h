#pragma once

// The installer download's progress bar: a PercentBar in percent mode that
// writes its text over the bar, a prefix, the received share in whole percent
// and a suffix ("DOWNLOAD 42%").
//
// Positions are byte counts (64-bit). setBytes() sets the maximum to the total
// and the position to the bytes received; a position greater than the maximum
// (or below 0) is not taken, and neither is a total of 0 or less (a transfer
// without an announced length has no share to show), so the bar keeps what it
// showed. The percentage is received x 100 / total rounded to the nearest whole
// number. Counts beyond the int range of QProgressBar are scaled down for the
// drawing only. At creation the bar stands at 0 of 100 (0 percent).
// User-interface thread only.

#include "widgets/percentbar.h"

class DownloadBar : public PercentBar
{
    Q_OBJECT
public:
    explicit DownloadBar(QWidget *parent = nullptr);

    void setPrefix(const QString &prefix);
    void setSuffix(const QString &suffix);
    void setTextColor(const QColor &color);

    void setBytes(qint64 total, qint64 received);
    qint64 totalBytes() const { return m_total; }
    qint64 receivedBytes() const { return m_received; }

    // The share shown now, 0 to 100.
    int percent() const;
    // Prefix, percent, suffix: what the bar shows.
    QString text() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_total = 100;
    qint64 m_received = 0;
    QString m_prefix;
    QString m_suffix;
    QColor m_textColor = Qt::black;
};
