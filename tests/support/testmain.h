#pragma once

#include <QTest>
#ifdef QT_WIDGETS_LIB
#if __has_include("browser/zirkoapplication.h")
// A test that links the web views makes its application object as the
// program does (shared GL contexts, the web views drawing as the picture is
// drawn), so its windows are composed the way the program composes them.
#include "browser/zirkoapplication.h"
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
// test can build windows holding web views (see browser/zirkoapplication.h),
// else with the attributes the program sets before its application object
// exists (the web views and the picture share GL contexts). Tests that link
// no Widgets get a QCoreApplication.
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
