#pragma once

#include "mpv/framepacer.h"
#include "mpv/picturesurface.h"

#include <QOpenGLWidget>

struct mpv_handle;
struct mpv_render_context;

// The picture of the media player: libmpv's OpenGL renderer drawing into this
// widget's framebuffer (the player runs with vo=libmpv).
//
// The render context is created when the widget's GL context is first
// initialised (the widget is shown) and freed when that GL context goes away
// (reparenting to another window may replace it) or the widget is destroyed;
// the core must outlive the widget. renderContextCreated() fires, on the
// user-interface thread, each time a render context has been made. libmpv asks
// for new frames from its own threads; those requests become repaints at each
// frame's display time (FramePacer), and the render call in paintGL() never
// waits for that time itself.
class MpvVideoWidget : public QOpenGLWidget, public PictureSurface
{
    Q_OBJECT
public:
    MpvVideoWidget(mpv_handle *mpv, QWidget *parent = nullptr);
    ~MpvVideoWidget() override;

    QWidget *widget() override { return this; }
    bool hasRenderContext() const override { return m_render != nullptr; }
    // Drawn again: black when nothing plays.
    void clear() override { update(); }

signals:
    void renderContextCreated();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void freeRenderContext();
    void frameDue();
    static void onUpdate(void *self);

    mpv_handle *m_mpv;
    mpv_render_context *m_render = nullptr;
    FramePacer m_pacer;
};
