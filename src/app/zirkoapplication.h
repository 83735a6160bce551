#pragma once

#include <QApplication>

// The program's application object, made by main() and by every other program
// that builds the product's windows through this library (its benchmarks, the
// tests' main, the screenshot tools), so that they start as the program does.
//
// It sets up no drawing at start: how the page views draw and the OpenGL
// contexts they share are decided once, by the browser library, right before
// the first page view is made (WebBrowser::drawsInSoftware, WebBrowser::engine),
// and the windows that hold page views ask it (WebBrowser::prepareHostWindow).
// So no OpenGL driver loads before the first window shows, and a copy that
// only hands over to the running one makes no OpenGL context at all.
//
// Made once, on the main thread, before any other application object.
class ZirkoApplication : public QApplication
{
public:
    ZirkoApplication(int &argc, char **argv);
};
