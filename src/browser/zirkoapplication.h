#pragma once

#include <QApplication>

// The application object of every program that builds the product's windows
// (the program, its benchmarks, the tests' main, the screenshot tools), made
// with the product's rendering set-up, in place of a plain QApplication:
//  - OpenGL contexts are shared between windows, from shareOpenGLContexts()
//    on: the web views and the picture share them, and the picture moves into
//    its full-screen window without a new context. WebBrowser calls it right
//    before it loads the web engine module (after the main window's first
//    paint in the program). Not at start: with AA_ShareOpenGLContexts set
//    before it, the application object makes the shared context at once,
//    which loads the OpenGL driver (where OpenGL runs on the CPU, a quarter
//    of a second or more before the first window can show);
//  - the web views draw the way the picture is drawn (pictureRenderer(): in
//    software where OpenGL runs on the CPU or cannot be set up, or as
//    ZIRKO_VIDEO_RENDERER says); WebBrowser decides it before it loads the
//    engine, so a window holding both is composed one way only.
// A window built under a plain QApplication can be composed through OpenGL
// while its web views draw in software or the other way round, and where
// there is no usable OpenGL its first paint crashes.
//
// Made once, on the main thread, before any other application object.
class ZirkoApplication : public QApplication
{
public:
    ZirkoApplication(int &argc, char **argv);

    // Sets AA_ShareOpenGLContexts and makes the global share context, once;
    // does nothing when it exists (the attribute was set before the
    // application object) or OpenGL cannot make a context.
    static void shareOpenGLContexts();
};
