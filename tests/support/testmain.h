#pragma once

#include <QTest>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#define ZIRKO_TEST_APPLICATION QApplication
#else
#include <QCoreApplication>
#define ZIRKO_TEST_APPLICATION QCoreApplication
#endif

// Like QTEST_MAIN, with the attributes the program sets before its
// application object exists (the web views and the picture share GL contexts).
// Tests that link no Widgets get a QCoreApplication.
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
