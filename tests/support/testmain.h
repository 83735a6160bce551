#pragma once

#include "platform/failure.h"

#include <QTest>

// Like QTEST_MAIN, with the program's own application object, so a Failure
// raised inside an event handler is caught as it is in the program.
#define ZIRKO_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                         \
        ZirkoApplication app(argc, argv);                                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
