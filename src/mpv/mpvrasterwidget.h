#pragma once

#include "mpv/picturesurface.h"

#include <QImage>
#include <QWidget>
#include <memory>

struct mpv_handle;
struct mpv_render_context;

// The picture of the media player drawn without OpenGL: libmpv's software
// renderer (render API "sw") converts and scales each frame into an image in
// memory, which the widget paints like any other. Used where OpenGL itself
// would be software rendering (no GPU): there a shader compiler and a second
// composition pass of the whole window cost more than the picture.
//
// The render context is made in the constructor; the core must outlive the
// widget. Frames are rendered on the user-interface thread when libmpv says a
// new one is due, and again at each size change; a repaint only shows the
// last one.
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
    void renderFrame();
    static void onUpdate(void *self);

    mpv_handle *m_mpv;
    mpv_render_context *m_render = nullptr;
    struct FreeBuffer
    {
        void operator()(uchar *p) const;
    };
    std::unique_ptr<uchar, FreeBuffer> m_buffer;
    QImage m_frame; // over m_buffer
    bool m_hasFrame = false;
};
