#include "mpv/mpvvideowidget.h"

#include <QMetaObject>
#include <QOpenGLContext>
#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace {
void *getProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}
} // namespace

MpvVideoWidget::MpvVideoWidget(mpv_handle *mpv, QWidget *parent)
    : QOpenGLWidget(parent), m_mpv(mpv), m_pacer([this] { update(); })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MpvVideoWidget::~MpvVideoWidget()
{
    freeRenderContext();
    // The base class destroys the GL context after this object is gone.
    if (QOpenGLContext *gl = context())
        disconnect(gl, nullptr, this, nullptr);
}

void MpvVideoWidget::initializeGL()
{
    // The GL context is new (first show, or it was replaced when the widget
    // moved to another window); the renderer belongs to the old one.
    freeRenderContext();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MpvVideoWidget::freeRenderContext,
            Qt::DirectConnection);
    mpv_opengl_init_params gl{getProcAddress, nullptr};
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&m_render, m_mpv, params) < 0) {
        m_render = nullptr;
        return;
    }
    mpv_render_context_set_update_callback(m_render, &MpvVideoWidget::onUpdate, this);
    emit renderContextCreated();
}

void MpvVideoWidget::paintGL()
{
    if (!m_render) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), int(width() * ratio),
                       int(height() * ratio), 0};
    int flipY = 1;
    int wait = 0; // the frame's time was awaited already (FramePacer)
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &wait},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(m_render, params);
}

void MpvVideoWidget::freeRenderContext()
{
    m_pacer.cancel();
    if (!m_render)
        return;
    // Freeing needs the GL context current; the callback is cleared first so
    // no repaint is requested for a renderer that is going away.
    makeCurrent();
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(m_render);
    m_render = nullptr;
    doneCurrent();
}

void MpvVideoWidget::onUpdate(void *self)
{
    // Called on one of libmpv's threads: hand the work to the GUI thread.
    auto *widget = static_cast<MpvVideoWidget *>(self);
    QMetaObject::invokeMethod(widget, &MpvVideoWidget::frameDue, Qt::QueuedConnection);
}

void MpvVideoWidget::frameDue()
{
    if (m_render)
        m_pacer.frameQueued(m_mpv, m_render);
    else
        update();
}
