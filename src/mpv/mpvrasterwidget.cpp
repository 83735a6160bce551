#include "mpv/mpvrasterwidget.h"

#include <QMetaObject>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QSysInfo>
#include <cstdlib>
#include <mpv/client.h>
#include <mpv/render.h>

MpvRasterWidget::MpvRasterWidget(mpv_handle *mpv, QWidget *parent)
    : QWidget(parent), m_mpv(mpv), m_pacer([this] { showFrame(); })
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

bool MpvRasterWidget::Buffer::fit(int width, int height, qreal ratio)
{
    if (image.width() == width && image.height() == height && pixels)
        return true;
    // libmpv's scalers want the rows and the start on 64 bytes.
    const size_t stride = (size_t(width) * 4 + 63) & ~size_t(63);
    pixels.reset(static_cast<uchar *>(std::aligned_alloc(64, stride * size_t(height))));
    if (!pixels) {
        image = QImage();
        return false;
    }
    image = QImage(pixels.get(), width, height, qsizetype(stride), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    return true;
}

QSize MpvRasterWidget::deviceSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qMax(1, int(width() * ratio)), qMax(1, int(height() * ratio)));
}

void MpvRasterWidget::onUpdate(void *self)
{
    // Called on one of libmpv's threads: hand the work to the GUI thread.
    auto *widget = static_cast<MpvRasterWidget *>(self);
    QMetaObject::invokeMethod(widget, &MpvRasterWidget::frameDue, Qt::QueuedConnection);
}

void MpvRasterWidget::frameDue()
{
    if (!m_render || !(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        return;
    m_pacer.frameQueued(m_mpv, m_render);
}

void MpvRasterWidget::showFrame()
{
    m_hasFrame = true;
    m_frameCurrent = false;
    m_sourceCurrent = false;
    // A stream may change its size at any frame (another variant of a
    // playlist, the next channel).
    if (m_fills)
        readVideoSize();
    update();
}

void MpvRasterWidget::readVideoSize()
{
    int64_t w = 0, h = 0;
    if (mpv_get_property(m_mpv, "dwidth", MPV_FORMAT_INT64, &w) < 0 ||
        mpv_get_property(m_mpv, "dheight", MPV_FORMAT_INT64, &h) < 0 || w <= 0 || h <= 0 || w > 16384 ||
        h > 16384)
        m_videoSize = QSize();
    else
        m_videoSize = QSize(int(w), int(h));
}

void MpvRasterWidget::clear()
{
    // libmpv announces no frame when the video goes; the next stream's first
    // frame is drawn again.
    m_hasFrame = false;
    m_frameCurrent = false;
    m_sourceCurrent = false;
    update();
}

void MpvRasterWidget::setFillsArea(bool on)
{
    if (on == m_fills)
        return;
    m_fills = on;
    m_frameCurrent = false;
    m_videoSize = QSize();
    if (on && m_hasFrame)
        readVideoSize();
    update();
}

QRect MpvRasterWidget::enlargedRect() const
{
    if (!m_fills || m_videoSize.isEmpty())
        return {};
    const QSize area = deviceSize();
    const qint64 areaWidth = area.width(), areaHeight = area.height();
    const qint64 videoWidth = m_videoSize.width(), videoHeight = m_videoSize.height();
    // As wide as the area, or as high where that would be too high.
    qint64 w = areaWidth;
    qint64 h = (areaWidth * videoHeight + videoWidth / 2) / videoWidth;
    if (h > areaHeight) {
        h = areaHeight;
        w = (areaHeight * videoWidth + videoHeight / 2) / videoHeight;
    }
    if (w <= videoWidth || h <= videoHeight || w < 1 || h < 1)
        return {};
    return QRect(int((areaWidth - w) / 2), int((areaHeight - h) / 2), int(w), int(h));
}

void MpvRasterWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Drawn again at the new size at the next paint (libmpv keeps the last
    // frame).
    m_frameCurrent = false;
}

bool MpvRasterWidget::render(uchar *pixels, int width, int height, qsizetype stride)
{
    // Qt's 32-bit formats are 0xAARRGGBB in a 32-bit word: bytes B G R A on a
    // little-endian machine. With the alpha byte the pixels are opaque in the
    // premultiplied format too; a libmpv that refuses it leaves that byte 0,
    // which only a window of the 32-bit RGB format ignores (as X does).
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    for (;;) {
        const char *name = m_alphaRefused ? (little ? "bgr0" : "0rgb") : (little ? "bgra" : "argb");
        int size[2] = {width, height};
        size_t bytesPerLine = size_t(stride);
        int wait = 0; // the frame's time was awaited already (FramePacer)
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(name)},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &bytesPerLine},
                                     {MPV_RENDER_PARAM_SW_POINTER, pixels},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &wait},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(m_render, params) >= 0)
            return true;
        if (m_alphaRefused)
            return false;
        m_alphaRefused = true;
    }
}

bool MpvRasterWidget::renderIntoBuffer()
{
    const QSize area = deviceSize();
    if (!m_frame.fit(area.width(), area.height(), devicePixelRatioF()))
        return false;
    m_frameCurrent = render(m_frame.pixels.get(), area.width(), area.height(), m_frame.image.bytesPerLine());
    return m_frameCurrent;
}

bool MpvRasterWidget::renderSource()
{
    // libmpv converts the frame's own pixels only: at 320 x 240 a sixteenth
    // of a 1280 x 960 picture, which was most of the player's processor time
    // full screen (colour conversion, scaling and packing of every pixel).
    const int w = m_videoSize.width(), h = m_videoSize.height();
    if (!m_source.fit(w, h, 1.0))
        return false;
    m_sourceCurrent = render(m_source.pixels.get(), w, h, m_source.image.bytesPerLine());
    return m_sourceCurrent;
}

void MpvRasterWidget::enlarge(QImage &target, QPoint at, const QRect &picture)
{
    const QRect inTarget = picture.translated(at);
    m_scaler.scale(m_source.image.constBits(), m_source.image.width(), m_source.image.height(),
                   m_source.image.bytesPerLine(), target.scanLine(inTarget.y()) + inTarget.x() * 4,
                   picture.width(), picture.height(), target.bytesPerLine());
}

QImage *MpvRasterWidget::paintTarget(QPainter &painter, const QPaintEvent *event, QPoint *at) const
{
    // Full screen the picture is millions of bytes a frame: copying them once
    // more, from an image of its own into the window's, cost about a tenth of
    // the player's processor time.
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // Opaque pixels need the alpha byte in the premultiplied format; and a
    // shared image would be copied by bits() rather than written.
    if ((m_alphaRefused && format != QImage::Format_RGB32) || !image->isDetached())
        return nullptr;
    // All of the widget is painted: nothing lies over part of it.
    if (event->region() != QRegion(rect()))
        return nullptr;
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate)
        return nullptr;
    const QPoint offset = t.map(QPoint(0, 0));
    if (!image->rect().contains(QRect(offset, size())))
        return nullptr;
    // The start and the rows on 64 bytes, as libmpv's scalers want them; a
    // picture elsewhere would be copied by libmpv itself.
    const auto start = quintptr(image->constScanLine(offset.y()) + offset.x() * 4);
    if (start % 64 != 0 || image->bytesPerLine() % 64 != 0)
        return nullptr;
    *at = offset;
    return image;
}

void MpvRasterWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!m_render || !m_hasFrame) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    const QRect picture = enlargedRect();
    if (!picture.isEmpty()) {
        if (!m_sourceCurrent && !renderSource()) {
            painter.fillRect(event->rect(), Qt::black);
            return;
        }
        QPoint at;
        if (QImage *target = paintTarget(painter, event, &at)) {
            // Unscaled there (paintTarget): device pixels are the widget's.
            for (const QRect &bar : QRegion(rect()).subtracted(picture))
                painter.fillRect(bar, Qt::black);
            enlarge(*target, at, picture);
            return;
        }
        if (!m_frameCurrent) {
            const QSize area = deviceSize();
            if (!m_frame.fit(area.width(), area.height(), devicePixelRatioF())) {
                painter.fillRect(event->rect(), Qt::black);
                return;
            }
            m_frame.image.fill(Qt::black);
            enlarge(m_frame.image, QPoint(0, 0), picture);
            m_frameCurrent = true;
        }
        painter.drawImage(QPointF(0, 0), m_frame.image);
        return;
    }
    QPoint at;
    if (QImage *target = paintTarget(painter, event, &at)) {
        // A frame that could not be drawn shows black rather than what lay
        // there before.
        if (!render(target->scanLine(at.y()) + at.x() * 4, width(), height(), target->bytesPerLine()))
            painter.fillRect(rect(), Qt::black);
        m_frameCurrent = false;
        return;
    }
    if (!m_frameCurrent && !renderIntoBuffer()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    if (m_frame.image.deviceIndependentSize().toSize() != size())
        painter.fillRect(rect(), Qt::black);
    painter.drawImage(QPointF(0, 0), m_frame.image);
}
