// Libraries loaded at run time: all-or-nothing symbol tables, the hold that
// keeps other threads' loads until the window is up, and libcurl through its
// stand-ins (a transfer's worker loads it on its first call).

#include "core/curlloader.h"
#include "core/runtimelibrary.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <atomic>
#include <thread>

namespace {

struct MathApi
{
    void *cos = nullptr;
    void *sqrt = nullptr;
    void *zirko_no_such_function = nullptr;
};

RuntimeLibrary::Symbol slot(const char *name, void *&member)
{
    return {name, &member};
}

// Loads libm on a thread of its own; done is set when open() has returned.
std::thread loadOnAnotherThread(std::atomic<bool> &done)
{
    return std::thread([&done] {
        MathApi own;
        const RuntimeLibrary::Symbol s[] = {slot("sqrt", own.sqrt)};
        RuntimeLibrary::open("libm.so.6", s);
        done = true;
    });
}

} // namespace

class TestRuntimeLibrary : public QObject
{
    Q_OBJECT

private slots:
    void allOrNothing_data()
    {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<bool>("withMissingSymbol");
        QTest::addColumn<bool>("loads");
        QTest::newRow("present, every symbol") << QByteArray("libm.so.6") << false << true;
        QTest::newRow("present, one symbol missing") << QByteArray("libm.so.6") << true << false;
        QTest::newRow("no such library") << QByteArray("libzirko-none.so.9") << false << false;
    }

    void allOrNothing()
    {
        QFETCH(QByteArray, soname);
        QFETCH(bool, withMissingSymbol);
        QFETCH(bool, loads);
        MathApi api;
        const RuntimeLibrary::Symbol all[] = {slot("cos", api.cos), slot("sqrt", api.sqrt),
                                              slot("zirko_no_such_function", api.zirko_no_such_function)};
        QCOMPARE(RuntimeLibrary::open(soname.constData(), all, withMissingSymbol ? 3 : 2), loads);
        // A table is whole or empty: no caller ever meets half a library.
        QCOMPARE(api.cos != nullptr, loads);
        QCOMPARE(api.sqrt != nullptr, loads);
        QVERIFY(!api.zirko_no_such_function);
    }

    // Another thread's load waits for the release; the holding thread's own
    // does not (it would wait for itself).
    void heldLoadsWaitForTheRelease()
    {
        MathApi api;
        const RuntimeLibrary::Symbol symbols[] = {slot("cos", api.cos)};
        RuntimeLibrary::holdLoads();
        QVERIFY(RuntimeLibrary::open("libm.so.6", symbols));

        std::atomic<bool> done{false};
        std::thread worker = loadOnAnotherThread(done);
        QTest::qWait(300);
        const bool waitedWhileHeld = !done;
        RuntimeLibrary::releaseLoads();
        QElapsedTimer t;
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
        worker.join();
        QVERIFY(waitedWhileHeld);
        QVERIFY(t.elapsed() < RuntimeLibrary::kMaxHoldMs);
    }

    // A hold nobody releases holds no load for longer than the limit.
    void anUnreleasedHoldEnds()
    {
        RuntimeLibrary::holdLoads();
        std::atomic<bool> done{false};
        std::thread worker = loadOnAnotherThread(done);
        QTRY_VERIFY_WITH_TIMEOUT(done, RuntimeLibrary::kMaxHoldMs + 3000);
        worker.join();
        RuntimeLibrary::releaseLoads();
    }

    void libcurlLoads() { QVERIFY(LibCurl::load()); }
};

ZIRKO_TEST_MAIN(TestRuntimeLibrary)
#include "tst_runtimelibrary.moc"
