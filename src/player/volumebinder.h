#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractSlider;
class WaveVolume;

// Binds a slider to the wave output device's volume.
//
// The slider gets the range 0..255. It shows the device's volume as
// (left + right) / 512, where left and right are the device's 16-bit channel
// levels; a device that is off shows 0. It follows every change of the device,
// wherever that change was made.
//
// Only a move of the slider made by the user (mouse, keyboard, wheel, or a
// value set by other code) writes the device: both channels to position x 256.
// A position the binder sets itself to show the device is never written back,
// so a balance or fine level set elsewhere survives until the user moves the
// slider. Whatever position the slider held before the first reading (the one
// stored with the window) is never applied. A move made before the sound
// server's first answer stays on the slider and is written when the answer
// comes, in place of showing the device's volume.
//
// While the user drags the thumb, and for a short settling time after each
// write, readings are held back and the newest is shown afterwards, so the
// echoes of earlier writes do not pull the thumb back under the user's hand.
// While the device is off a user move does nothing and the slider goes back to 0.
//
// Neither object is owned; the binder lives on the user-interface thread and
// may outlive either.
class VolumeBinder : public QObject
{
    Q_OBJECT
public:
    VolumeBinder(QAbstractSlider *slider, WaveVolume *volume, QObject *parent = nullptr);

    // The slider position for a pair of channel levels.
    static int position(quint16 left, quint16 right) { return (int(left) + int(right)) / 512; }
    // The channel level written for a slider position.
    static quint16 level(int position) { return quint16(qBound(0, position, 255) * 256); }

    // Milliseconds readings are held back after a write.
    static constexpr int kSettleMs = 250;

private:
    void deviceChanged();
    void userMoved(int value);
    void released();
    void show();

    QPointer<QAbstractSlider> m_slider;
    QPointer<WaveVolume> m_volume;
    QTimer m_settle;
    bool m_showing = false;  // the binder itself is setting the slider
    bool m_answered = false; // the device's first reading has come
    int m_pending = -1;      // the user's last move before that reading
};
