#pragma once

#include <QTest>
#ifdef QT_WIDGETS_LIB
#if __has_include("app/zirkoapplication.h")
// A test that links the program's library makes the program's application
// object. (How the web views draw, and the GL contexts they share, are set up
// by the browser library itself, whichever the application object.)
#include "app/zirkoapplication.h"
#define ZIRKO_TEST_APPLICATION ZirkoApplication
#else
#include <QApplication>
#define ZIRKO_TEST_APPLICATION QApplication
#endif
#else
#include <QCoreApplication>
#define ZIRKO_TEST_APPLICATION QCoreApplication
#endif

// Like QTEST_MAIN, with the application object the program makes where the
// test links the program's library (see app/zirkoapplication.h), else a
// QApplication; both with the web views and the picture sharing GL contexts
// from the start. Tests that link no Widgets get a QCoreApplication.
#define ZIRKO_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        ZIRKO_TEST_APPLICATION app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
