// The standard error box: a Failure raised in a handler connected with
// connectGuarded ends that handler, never crosses the signal that ran it, and
// its box opens only after the current event has been handled.
#include "platform/failure.h"
#include "support/testmain.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

class Emitter : public QObject
{
    Q_OBJECT
signals:
    void happened();
    void carried(int value);
};

// A window's handlers, one taking the signal's argument and one taking none.
class Handlers : public QObject
{
    Q_OBJECT
public:
    QList<int> taken;
    int bare = 0;
    void take(int value)
    {
        if (value < 0)
            throw Failure(QStringLiteral("negative %1").arg(value));
        taken << value;
    }
    void count() { ++bare; }
};

class TestErrorBox : public QObject
{
    Q_OBJECT

    // Closes every error box that opens and records its text.
    QStringList collectBoxes(int waitMs)
    {
        QStringList texts;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->close();
            }
        });
        closer.start();
        QTest::qWait(waitMs);
        return texts;
    }

private slots:
    void init() { setFailureSink({}); }

    void boxOpensAfterTheEvent_data()
    {
        QTest::addColumn<QStringList>("raised");
        QTest::newRow("one failure") << QStringList{"Cannot create file plug-ins/im_status.txt"};
        QTest::newRow("two failures in one event, in order")
            << QStringList{"SetMasterMuteValue failure, multimedia system error #3", "Cannot create file x"};
    }
    void boxOpensAfterTheEvent()
    {
        QFETCH(QStringList, raised);
        Emitter emitter;
        QStringList steps;
        bool modalDuringEvent = false;
        for (const QString &text : raised) {
            connectGuarded(&emitter, &Emitter::happened, this, [&steps, text] {
                steps << QStringLiteral("before ") + text;
                throw Failure(text);
                steps << QStringLiteral("after ") + text; // never reached
            });
        }
        // The emitter's own code goes on after the signal, as it would in the
        // player's or a download's event dispatch.
        QTimer::singleShot(0, this, [&] {
            emit emitter.happened();
            steps << QStringLiteral("emitter went on");
            modalDuringEvent = QApplication::activeModalWidget() != nullptr;
        });
        const QStringList boxes = collectBoxes(1500);
        QVERIFY(!modalDuringEvent);
        QCOMPARE(boxes, raised);
        QStringList expected;
        for (const QString &text : raised)
            expected << QStringLiteral("before ") + text;
        expected << QStringLiteral("emitter went on");
        QCOMPARE(steps, expected);
    }

    // A member handler gets the signal's arguments when it takes them; one
    // handler's Failure leaves the next emission and the other handler alone.
    void connectGuardedPassesArgumentsAndKeepsFailuresInside()
    {
        QStringList recorded;
        setFailureSink([&](const QString &text) { recorded << text; });
        Emitter emitter;
        Handlers handlers;
        connectGuarded(&emitter, &Emitter::carried, &handlers, &Handlers::take);
        connectGuarded(&emitter, &Emitter::carried, &handlers, &Handlers::count);
        emit emitter.carried(3);
        emit emitter.carried(-1);
        emit emitter.carried(5);
        QCOMPARE(handlers.taken, QList<int>({3, 5}));
        QCOMPARE(handlers.bare, 3);
        QCOMPARE(recorded, QStringList{QStringLiteral("negative -1")});
    }

    void runGuardedTellsWhetherTheStepsRanToTheEnd()
    {
        QStringList recorded;
        setFailureSink([&](const QString &text) { recorded << text; });
        QVERIFY(runGuarded([] {}));
        QVERIFY(!runGuarded([] { throw Failure(QStringLiteral("failed")); }));
        QCOMPARE(recorded, QStringList{QStringLiteral("failed")});
        QVERIFY(!QApplication::activeModalWidget());
    }
};

ZIRKO_TEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
