#pragma once

#include <QString>

// How the media player draws its picture.
//  - OpenGL: libmpv's OpenGL renderer in an OpenGL widget. Cheap where a GPU
//    does the work.
//  - Software: libmpv's software renderer into an image that the widget
//    paints. Cheaper where OpenGL itself runs on the CPU (llvmpipe and the
//    like): one conversion of the frame instead of shader passes for the
//    picture and for composing the whole window.
enum class PictureRenderer { OpenGL, Software };

// ZIRKO_VIDEO_RENDERER=opengl or =software decides (read at each call);
// otherwise software where softwareOpenGL().
PictureRenderer pictureRenderer();

// Whether the system's OpenGL runs on the CPU (a software rasteriser) or
// cannot be set up at all. Found out once per process, on the first call
// (user-interface thread, after the application object exists).
bool softwareOpenGL();

// GL_RENDERER of a small OpenGL context made for the question, empty when
// none can be made. User-interface thread.
QString openGLRendererName();

// Whether GL_RENDERER text names a software rasteriser ("llvmpipe (LLVM
// 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", ...).
bool isSoftwareGLRenderer(const QString &renderer);
