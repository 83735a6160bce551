#include "player/volumebinder.h"

#include "platform/sound.h"

#include <QAbstractSlider>
#include <utility>

VolumeBinder::VolumeBinder(QAbstractSlider *slider, WaveVolume *volume, QObject *parent)
    : QObject(parent), m_slider(slider), m_volume(volume)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &VolumeBinder::show);

    m_slider->setRange(0, 255);
    // Until the device has answered, the slider keeps its own position; nothing
    // is written for it.
    m_answered = m_volume->isAvailable();
    if (m_answered)
        show();
    connect(m_volume, &WaveVolume::volumeChanged, this, &VolumeBinder::deviceChanged);
    connect(m_slider, &QAbstractSlider::valueChanged, this, &VolumeBinder::userMoved);
    connect(m_slider, &QAbstractSlider::sliderReleased, this, &VolumeBinder::released);
}

void VolumeBinder::deviceChanged()
{
    if (!m_slider)
        return;
    if (!m_answered) {
        m_answered = true;
        // A move made while the server had not answered yet is written now,
        // in place of showing the device (a device that is off drops it).
        const int pending = std::exchange(m_pending, -1);
        if (pending >= 0 && m_volume && m_volume->isAvailable()) {
            m_volume->setVolume(level(pending));
            m_settle.start();
            return;
        }
    }
    // The reading stays in the WaveVolume; show() takes the newest one once the
    // hand is off the thumb and the echoes of our own writes have come back.
    if (m_slider->isSliderDown() || m_settle.isActive())
        return;
    show();
}

void VolumeBinder::userMoved(int value)
{
    if (m_showing || !m_volume || !m_slider)
        return;
    if (!m_answered) {
        m_pending = value;
        return;
    }
    if (!m_volume->isAvailable()) {
        if (!m_slider->isSliderDown())
            m_settle.start();
        return;
    }
    m_volume->setVolume(level(value));
    m_settle.start();
}

void VolumeBinder::released()
{
    if (!m_settle.isActive())
        show();
}

void VolumeBinder::show()
{
    if (!m_slider || !m_volume || m_slider->isSliderDown())
        return;
    const int pos = m_volume->isAvailable() ? position(m_volume->left(), m_volume->right()) : 0;
    m_showing = true;
    m_slider->setValue(pos);
    m_showing = false;
}
