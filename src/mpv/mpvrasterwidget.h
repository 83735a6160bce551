#pragma once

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
// painted: libmpv saying a new one is due asks for a paint, and so does a size
// change. Where the widget is painted into the window's own image in memory
// (the backing store) as 32-bit RGB, uncovered and unscaled, libmpv renders
// straight into it; elsewhere (a grab, a partly covered picture) into an image
// of its own, which is then drawn. The pixels are opaque (alpha 255).
class MpvRasterWidget : public QWidget, public PictureSurface
{
    Q_OBJECT
public:
    MpvRasterWidget(mpv_handle *mpv, QWidget *parent = nullptr);
    ~MpvRasterWidget() override;

    QWidget *widget() override { return this; }
    bool hasRenderContext() const override { return m_render != nullptr; }
    void clear() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void frameDue();
    bool render(uchar *pixels, int width, int height, qsizetype stride);
    bool renderIntoBuffer();
    QImage *paintTarget(QPainter &painter, const QPaintEvent *event, QPoint *at) const;
    static void onUpdate(void *self);

    mpv_handle *m_mpv;
    mpv_render_context *m_render = nullptr;
    struct FreeBuffer
    {
        void operator()(uchar *p) const;
    };
    std::unique_ptr<uchar, FreeBuffer> m_buffer;
    QImage m_frame;              // over m_buffer
    bool m_frameCurrent = false; // m_frame holds the latest frame at this size
    bool m_hasFrame = false;     // libmpv has announced a frame since clear()
    bool m_alphaRefused = false; // libmpv draws without the alpha byte only
};
