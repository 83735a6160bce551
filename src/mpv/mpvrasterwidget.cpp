#include "mpv/mpvrasterwidget.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QSysInfo>
#include <cstdlib>
#include <mpv/client.h>
#include <mpv/render.h>

MpvRasterWidget::MpvRasterWidget(mpv_handle *mpv, QWidget *parent) : QWidget(parent), m_mpv(mpv)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&m_render, m_mpv, params) < 0) {
        m_render = nullptr;
        return;
    }
    mpv_render_context_set_update_callback(m_render, &MpvRasterWidget::onUpdate, this);
}

MpvRasterWidget::~MpvRasterWidget()
{
    if (!m_render)
        return;
    // The callback goes first, so no frame is announced for a renderer that
    // is going away; a call already queued dies with this object.
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(m_render);
}

void MpvRasterWidget::FreeBuffer::operator()(uchar *p) const
{
    std::free(p);
}

void MpvRasterWidget::onUpdate(void *self)
{
    // Called on one of libmpv's threads: hand the work to the GUI thread.
    auto *widget = static_cast<MpvRasterWidget *>(self);
    QMetaObject::invokeMethod(widget, &MpvRasterWidget::frameDue, Qt::QueuedConnection);
}

void MpvRasterWidget::frameDue()
{
    if (m_render && (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        renderFrame();
}

void MpvRasterWidget::clear()
{
    // libmpv announces no frame when the video goes; the next stream's first
    // frame is drawn again.
    m_hasFrame = false;
    update();
}

void MpvRasterWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame is drawn again at the new size (libmpv keeps the last one).
    if (m_hasFrame)
        renderFrame();
}

void MpvRasterWidget::renderFrame()
{
    const qreal ratio = devicePixelRatioF();
    const int w = qMax(1, int(width() * ratio));
    const int h = qMax(1, int(height() * ratio));
    if (m_frame.width() != w || m_frame.height() != h) {
        // libmpv's scalers want the rows and the start on 64 bytes.
        const size_t stride = (size_t(w) * 4 + 63) & ~size_t(63);
        m_buffer.reset(static_cast<uchar *>(std::aligned_alloc(64, stride * size_t(h))));
        if (!m_buffer) {
            m_frame = QImage();
            return;
        }
        m_frame = QImage(m_buffer.get(), w, h, qsizetype(stride), QImage::Format_RGB32);
        m_frame.setDevicePixelRatio(ratio);
    }
    // QImage::Format_RGB32 is 0xffRRGGBB in a 32-bit word: bytes B G R X on a
    // little-endian machine.
    int size[2] = {w, h};
    size_t stride = size_t(m_frame.bytesPerLine());
    char *format = const_cast<char *>(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "bgr0" : "0rgb");
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, m_buffer.get()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    // A frame that could not be drawn leaves the buffer as it was: black
    // rather than that.
    m_hasFrame = mpv_render_context_render(m_render, params) >= 0;
    update();
}

void MpvRasterWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!m_hasFrame) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    if (m_frame.deviceIndependentSize().toSize() != size())
        painter.fillRect(rect(), Qt::black);
    painter.drawImage(QPointF(0, 0), m_frame);
}
