/*
 * Settles the drawing method from the environment first and, when that gives no known answer, from
 * a throwaway OpenGL context whose renderer name is matched against known software rasterisers.
 */
#include "platform/picturerenderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>

bool isSoftwareGLRenderer(const QString &renderer)
{
    static const QRegularExpression kSoftware(QStringLiteral("llvmpipe|softpipe|swrast|software|lavapipe"),
                                              QRegularExpression::CaseInsensitiveOption);
    return renderer.contains(kSoftware);
}

QString openGLRendererName()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return {};
    // glGetString may return null, and its text belongs to the context, so it is copied into a
    // QString before the context is released.
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

PictureRenderer pictureRenderer()
{
    const QByteArray chosen = qgetenv("ZIRKO_VIDEO_RENDERER").toLower();
    if (chosen == "software")
        return PictureRenderer::Software;
    if (chosen == "opengl")
        return PictureRenderer::OpenGL;
    return softwareOpenGL() ? PictureRenderer::Software : PictureRenderer::OpenGL;
}

bool softwareOpenGL()
{
    static const bool software = [] {
        const QString renderer = openGLRendererName();
        // An empty name means that no context could be made or used; that counts as software too,
        // since drawing with OpenGL would then fail.
        return renderer.isEmpty() || isSoftwareGLRenderer(renderer);
    }();
    return software;
}
