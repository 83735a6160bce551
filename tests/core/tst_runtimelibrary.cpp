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

// A loader's table over libm, a new one for each N (loadOnce fills a table
// once in the run).
template <int N> struct MathTable
{
    void *sqrt = nullptr;
    bool ok = false;
    bool open(const char *soname)
    {
        const RuntimeLibrary::Symbol s[] = {slot("sqrt", sqrt)};
        ok = RuntimeLibrary::open(soname, s);
        return ok;
    }
};

// Loads libm through loadOnce on a thread of its own; done is set when it
// has returned.
template <int N> std::thread loadOnAnotherThread(std::atomic<bool> &done)
{
    return std::thread([&done] {
        RuntimeLibrary::loadOnce<MathTable<N>>("libm.so.6");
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
        RuntimeLibrary::holdLoads();
        QVERIFY(RuntimeLibrary::loadOnce<MathTable<1>>("libm.so.6").ok);

        std::atomic<bool> done{false};
        std::thread worker = loadOnAnotherThread<2>(done);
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
        std::thread worker = loadOnAnotherThread<3>(done);
        QTRY_VERIFY_WITH_TIMEOUT(done, RuntimeLibrary::kMaxHoldMs + 3000);
        worker.join();
        RuntimeLibrary::releaseLoads();
    }

    // The holding thread asks for a table that another thread, waiting for
    // the hold, is about to load (the user-interface thread starting the
    // first stream while libmpv's load on a thread of its own waits for the
    // first paint to end the hold): it loads the table itself at once,
    // rather than waiting for the other thread, which waits for the hold
    // that only it can end.
    void theHolderNeverWaitsForAWaitingLoad()
    {
        RuntimeLibrary::holdLoads();
        std::atomic<bool> done{false};
        std::thread worker = loadOnAnotherThread<4>(done);
        QTest::qWait(300);
        QVERIFY(!done);
        QElapsedTimer t;
        t.start();
        QVERIFY(RuntimeLibrary::loadOnce<MathTable<4>>("libm.so.6").ok);
        const qint64 took = t.elapsed();
        RuntimeLibrary::releaseLoads();
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
        worker.join();
        QVERIFY2(took < RuntimeLibrary::kMaxHoldMs / 3, qPrintable(QStringLiteral("%1 ms").arg(took)));
    }

    void libcurlLoads() { QVERIFY(LibCurl::load()); }
};

ZIRKO_TEST_MAIN(TestRuntimeLibrary)
#include "tst_runtimelibrary.moc"
