#pragma once

class QWidget;

// The picture of the media player, as the player sees it: a widget that one of
// libmpv's renderers draws into. MpvVideoWidget (OpenGL) and MpvRasterWidget
// (software) implement it, so the player holds either through one pointer.
// User-interface thread.
class PictureSurface
{
public:
    virtual ~PictureSurface() = default;

    // The widget itself (the object that implements this interface).
    virtual QWidget *widget() = 0;
    // Whether the renderer exists, so that libmpv's frames can be drawn.
    virtual bool hasRenderContext() const = 0;
    // Black until the next frame (the player calls it when the video ends;
    // libmpv asks for no repaint then).
    virtual void clear() = 0;
    // Whether a picture smaller than the widget is enlarged to fill it,
    // keeping its aspect (full screen, where the player sets libmpv's
    // video-unscaled to no), rather than kept at its own size. The OpenGL
    // picture leaves the scaling to libmpv and ignores it; the software
    // picture then enlarges each frame itself. Off until set.
    virtual void setFillsArea(bool on) { (void)on; }
};
