#pragma once

#include "core/picturescaler.h"
#include "mpv/framepacer.h"
#include "mpv/picturesurface.h"

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <memory>

class QPainter;
struct mpv_handle;
struct mpv_render_context;

// The picture of the media player drawn without OpenGL: libmpv's software
// renderer (render API "sw") converts and scales each frame into an image in
// memory, which the widget paints like any other. Used where OpenGL itself
// would be software rendering (no GPU): there a shader compiler and a second
// composition pass of the whole window cost more than the picture.
//
// The render context is made in the constructor; the core must outlive the
// widget. Frames are rendered on the user-interface thread when the widget is
// painted, by a render call that never waits for the frame's time: a frame
// libmpv queues asks for a paint at its display time (FramePacer), and so
// does a size change at once. Where the widget is painted into the window's own image in memory
// (the backing store) as 32-bit RGB, uncovered and unscaled, the frame is
// drawn straight into it; elsewhere (a grab, a partly covered picture) into
// an image of its own, which is then drawn. The pixels are opaque (alpha 255).
//
// Filling the area (setFillsArea(true), full screen) a frame smaller than the
// widget is rendered by libmpv at its own display size (the dwidth and
// dheight properties, read when a frame is due) and enlarged by the widget
// (PictureScaler: bilinear, as libmpv's OpenGL renderer scales by default),
// centred, with black bars where the aspect leaves room. A frame as large as
// the widget or larger, and every frame in the player area, is scaled by
// libmpv.
class MpvRasterWidget : public QWidget, public PictureSurface
{
    Q_OBJECT
public:
    MpvRasterWidget(mpv_handle *mpv, QWidget *parent = nullptr);
    ~MpvRasterWidget() override;

    QWidget *widget() override { return this; }
    bool hasRenderContext() const override { return m_render != nullptr; }
    void clear() override;
    void setFillsArea(bool on) override;

    // Where, in the widget's device pixels, the widget enlarges the frame
    // itself; empty where libmpv draws it at the widget's size.
    QRect enlargedRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct FreeBuffer
    {
        void operator()(uchar *p) const;
    };
    // An image over memory of its own, its start and rows on 64 bytes.
    struct Buffer
    {
        std::unique_ptr<uchar, FreeBuffer> pixels;
        QImage image;
        bool fit(int width, int height, qreal ratio);
    };

    QSize deviceSize() const; // the widget's size in device pixels, at least 1 x 1
    void frameDue();
    void showFrame();
    void readVideoSize();
    bool render(uchar *pixels, int width, int height, qsizetype stride);
    bool renderIntoBuffer();
    bool renderSource();
    void enlarge(QImage &target, QPoint at, const QRect &picture);
    QImage *paintTarget(QPainter &painter, const QPaintEvent *event, QPoint *at) const;
    static void onUpdate(void *self);

    mpv_handle *m_mpv;
    mpv_render_context *m_render = nullptr;
    Buffer m_frame;              // the frame at the widget's size
    bool m_frameCurrent = false; // m_frame holds the latest frame at this size
    Buffer m_source;             // filling the area: the frame at its own size
    bool m_sourceCurrent = false;
    QSize m_videoSize; // libmpv's display size of the video, filling the area
    bool m_fills = false;
    PictureScaler m_scaler;
    bool m_hasFrame = false;     // libmpv has announced a frame since clear()
    bool m_alphaRefused = false; // libmpv draws without the alpha byte only
    FramePacer m_pacer;
};
