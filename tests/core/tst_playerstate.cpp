// The player's state machine alone, fed with made-up libmpv event sequences:
// which player events and which commands (load, stop, fetch, retry) each
// sequence gives. No libmpv, no widget: the backend is a recorder.
#include "core/playerstate.h"
#include "support/playerevents.h"
#include "support/testmain.h"

#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using Recorder = PlayerEvents<PlayerState>;

// Records the commands of the state machine among its events; load() hands
// out growing entry ids as libmpv does.
struct RecordingBackend : PlayerBackend
{
    // Has to be set before the first command, as the methods below use it unchecked; init() does
    // so.
    Recorder *rec = nullptr;
    // Counts up from 0 in tens: the first load is entry 10, the second 20. A refused load leaves
    // it unchanged.
    qint64 lastId = 0;
    bool refuseLoad = false;
    bool drawable = true;
    std::function<void()> onFetch; // what a fetch sets going (an answer from its thread)

    bool usable() const override { return true; }
    qint64 load(const QString &url) override
    {
        // Recorded ahead of the refusal, so the log shows the attempt as well.
        rec->add(QStringLiteral("load ") + url);
        if (refuseLoad)
            return -1;
        lastId += 10; // room for a playlist's entries behind it
        return lastId;
    }
    void stopPlayback() override { rec->add(QStringLiteral("stop")); }
    void fetchPlaylist(const QUrl &url) override
    {
        rec->add(QStringLiteral("fetch ") + url.toString());
        // Calling an empty std::function throws, and most tests set none.
        if (onFetch)
            onFetch();
    }
    // Leaves no trace in the log, and neither does cancelRetry(), so the expected lists do not
    // depend on when or how often the state machine cancels.
    void cancelPlaylistFetch() override {}
    // No timer runs: the delay is only written down, and a "retry" step later stands for its
    // expiry.
    void scheduleRetry(int delayMs) override { rec->add(QStringLiteral("retry %1").arg(delayMs)); }
    void cancelRetry() override {}
    bool canDraw() const override { return drawable; }
    void selectVideo() override { rec->add(QStringLiteral("vid")); }
    void reloadVideo() override { rec->add(QStringLiteral("video-reload")); }
};

QByteArray asxWith(const QString &entry)
{
    // A minimal playlist with a single entry. The entry goes in without XML escaping, so it must
    // not contain an ampersand or a quote.
    return "<asx version=\"3.0\"><entry><ref href=\"" + entry.toUtf8() + "\"/></entry></asx>";
}

// One made-up libmpv event, by a short name; ids are relative to the entry
// libmpv made for the last load ("start+1": the next entry of a playlist,
// "start-10": the entry of the load before).
MpvEvent eventFor(const QString &word, qint64 lastId)
{
    // A name, an optional signed offset and an optional argument after a blank. "eof-10" gives
    // "eof" and "-10", since the pattern gives back the dash it first took into the name; "title
    // Two" gives "title" and "Two".
    static const QRegularExpression re(QStringLiteral("^([a-z-]+)([+-]\\d+)?(?: (.*))?$"));
    const auto m = re.match(word);
    if (!m.hasMatch())
        qFatal("bad event %s", qPrintable(word));
    const QString name = m.captured(1);
    // A word without an offset converts to 0 and means the last loaded entry itself. After two
    // loads lastId is 20, so "start+1" is entry 21 and "eof-10" ends entry 10.
    const qint64 id = lastId + m.captured(2).toLongLong();
    const QString arg = m.captured(3);
    using R = MpvEvent::EndReason;
    using K = MpvEvent::ErrorKind;
    if (name == QLatin1String("start"))
        return MpvEvent::startFile(id);
    // Only the argument makes a stream live here; the URL plays no part in it.
    if (name == QLatin1String("loaded"))
        return MpvEvent::fileLoaded(arg == QLatin1String("live"));
    if (name == QLatin1String("restart"))
        return arg == QLatin1String("no-ao") ? MpvEvent::playbackRestart(true, false)
                                             : MpvEvent::playbackRestart();
    if (name == QLatin1String("eof"))
        return MpvEvent::endFile(id, R::Eof);
    // The three kinds lead to different reactions: an unknown format may be a playlist in
    // disguise, an output error is not the stream's fault, and the rest counts as a failed stream.
    // The code comes back in the log, as in "disconnect -13".
    if (name == QLatin1String("error")) {
        if (arg == QLatin1String("format"))
            return MpvEvent::endFile(id, R::Error, K::UnknownFormat, -17);
        if (arg == QLatin1String("output"))
            return MpvEvent::endFile(id, R::Error, K::Output, -16);
        return MpvEvent::endFile(id, R::Error, K::Other, -13);
    }
    if (name == QLatin1String("redirect"))
        return MpvEvent::endFile(id, R::Redirect);
    if (name == QLatin1String("stopped"))
        return MpvEvent::endFile(id, R::Stop);
    // One property with two values: "busy" is the report that the player is not idle.
    if (name == QLatin1String("idle") || name == QLatin1String("busy"))
        return MpvEvent::idle(name == QLatin1String("idle"));
    if (name == QLatin1String("stall") || name == QLatin1String("resume"))
        return MpvEvent::pausedForCache(name == QLatin1String("stall"));
    if (name == QLatin1String("title"))
        return MpvEvent::title(arg);
    if (name == QLatin1String("ao-failed") || name == QLatin1String("vo-failed"))
        return MpvEvent::outputFailed(name == QLatin1String("vo-failed"));
    // A mistyped word ends the program, so it cannot pass for an event that had no effect.
    qFatal("bad event %s", qPrintable(word));
    return {};
}

// Two URLs that are never contacted. They only have to differ, so that the log shows which one was
// loaded.
const QString kLive = QStringLiteral("http://radio.test/live");
const QString kFile = QStringLiteral("http://radio.test/speech.mp3");

} // namespace

// Tests are written as text: run() turns each step into a call of the state machine, the recorder
// logs player events and backend commands in one list, and the test compares that list. Order
// matters as much as content.
class TestPlayerState : public QObject
{
    Q_OBJECT

    RecordingBackend m_backend;
    // Stands between the backend it points to and the recorder made for it, so that destruction
    // runs recorder, state, backend.
    std::unique_ptr<PlayerState> m_state;
    std::unique_ptr<Recorder> m_rec;

    const QStringList &log() const { return m_rec->events; }

    // Runs one step: an operation ("open URL", "stop", "retry", "fetched
    // URL", "fetch failed", "picture") or a batch of events read at once
    // ("start, loaded live, restart"). Operations never emit from inside the
    // call; what they post is delivered before the next batch or retry.
    void run(const QString &step)
    {
        // Marks where this step's entries begin, so earlier events in the log are not held against
        // it.
        const qsizetype before = log().size();
        // Only commands may be logged during the call itself. QFAIL leaves just this lambda, so
        // runAll() asks for the failure before it goes on.
        auto noSignalInside = [&] {
            for (qsizetype i = before; i < log().size(); ++i) {
                const QString &e = log()[i];
                if (!e.startsWith(QLatin1String("load ")) && e != QLatin1String("stop") &&
                    !e.startsWith(QLatin1String("fetch ")))
                    QFAIL(qPrintable(QStringLiteral("%1 sent from inside %2").arg(e, step)));
            }
        };
        if (step.startsWith(QLatin1String("open "))) {
            m_state->open(step.mid(5));
            noSignalInside();
        } else if (step == QLatin1String("stop")) {
            m_state->stop();
            noSignalInside();
        } else if (step == QLatin1String("retry")) {
            // Handles what earlier steps posted first, as it would be when a timer fires from the
            // event loop.
            QCoreApplication::processEvents();
            m_state->retryDue();
        } else if (step.startsWith(QLatin1String("fetched "))) {
            QCoreApplication::processEvents();
            // The URL of the step is wrapped into a playlist, so the state machine has to parse
            // the answer to get at it.
            m_state->playlistFetched(true, asxWith(step.mid(8)), "video/x-ms-asf");
        } else if (step == QLatin1String("fetch failed")) {
            QCoreApplication::processEvents();
            m_state->playlistFetched(false, {}, {});
        } else if (step == QLatin1String("picture")) {
            QCoreApplication::processEvents();
            m_backend.drawable = true;
            m_state->pictureReady();
        } else {
            QCoreApplication::processEvents();
            QList<MpvEvent> batch;
            // Splits at a comma with a blank, so an argument cannot contain that pair. All ids are
            // fixed before the batch is handled: if a slot loads another stream halfway, the
            // remaining events still carry the old entry's id.
            for (const QString &word : step.split(QStringLiteral(", ")))
                batch << eventFor(word, m_backend.lastId);
            m_state->handleBatch(batch);
        }
    }

    void runAll(const QStringList &steps)
    {
        // Each step builds on the state left by the one before, so the first failure ends the run.
        for (const QString &step : steps) {
            run(step);
            if (QTest::currentTestFailed())
                return;
        }
        // Delivers what the last step posted; without it a sequence ending in "open" would lack
        // its events.
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        // Resets the ids, the refusal and the fetch callback in place, so the address given to the
        // state machine stays the same.
        m_backend = RecordingBackend();
        m_state = std::make_unique<PlayerState>(&m_backend);
        m_rec = std::make_unique<Recorder>(m_state.get(), Recorder::Detail::Values);
        // Can only be set now, since the recorder needs the state machine and that needs the
        // backend.
        m_backend.rec = m_rec.get();
        PlayerState::ReconnectPolicy policy;
        // Two attempts with delays of 100 and 200 ms. Two are enough to see the delay double and
        // the attempts run out, and the upper limit is not reached.
        policy.attempts = 2;
        policy.firstDelayMs = 100;
        policy.maxDelayMs = 1000;
        m_state->setReconnectPolicy(policy);
    }

    // Event sequences and what they give, in order: the player events, the
    // commands to libmpv ("load", "stop"), the fetch of a playlist and the
    // retries scheduled (with their delay).
    void sequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        // What a stream that starts normally gives from its first event to playback. Many rows add
        // it to their own beginning.
        const QStringList good = {"opening", "open", "buffering start", "buffering end", "media change"};
        const QString loadLive = "load " + kLive;
        const QString loadFile = "load " + kFile;

        QTest::newRow("good live stream") << QStringList{"open " + kLive, "start", "loaded live", "restart"}
                                          << (QStringList{loadLive} + good);
        QTest::newRow("good stream, events in one batch")
            << QStringList{"open " + kLive, "start, loaded live, restart"} << (QStringList{loadLive} + good);
        // An error before the stream ever played is final: a media error and no retry, even for a
        // stream that may be live.
        QTest::newRow("not found") << QStringList{"open " + kLive, "start", "error", "idle"}
                                   << QStringList{loadLive, "opening", "media error"};
        // The open fails within one turn of libmpv's core: idle before, idle
        // after, and the change is only known from the report without a value.
        QTest::newRow("refused within one turn")
            << QStringList{"open " + kLive, "start, error, idle", "open " + kLive, "start, error, idle"}
            << QStringList{loadLive, "opening", "media error", loadLive, "opening", "media error"};
        QTest::newRow("idle reported while still busy")
            << QStringList{"open " + kLive, "start, busy", "error", "idle"}
            << QStringList{loadLive, "opening", "media error"};
        // The file opened but playback never began, so its end counts as a media error and not as
        // a regular end.
        QTest::newRow("nothing playable in the file")
            << QStringList{"open " + kLive, "start, loaded", "eof, idle"}
            << QStringList{loadLive, "opening", "open", "buffering start", "media error"};
        // The same end after playback has begun is a "disconnect". No retry follows because the
        // file was not loaded as live.
        QTest::newRow("finite file ends")
            << QStringList{"open " + kFile, "start, loaded", "restart", "eof", "idle"}
            << (QStringList{loadFile} + good + QStringList{"disconnect"});
        // libmpv finishes a very short file before its events are read.
        QTest::newRow("very short file, one batch")
            << QStringList{"open " + kFile, "start, loaded, restart, eof, idle"}
            << (QStringList{loadFile} + good + QStringList{"disconnect"});
        QTest::newRow("very short file, outputs closed at its end")
            << QStringList{"open " + kFile, "start, loaded, restart closed, eof, idle"}
            << (QStringList{loadFile} + good + QStringList{"disconnect"});
        // Being idle does not end the stream on its own account: the end event still has to come,
        // and "disconnect" is given once.
        QTest::newRow("very short file, idle read before its end")
            << QStringList{"open " + kFile, "start, loaded, restart, idle", "eof, idle"}
            << (QStringList{loadFile} + good + QStringList{"disconnect"});
        QTest::newRow("very short file, ends in the next batch")
            << QStringList{"open " + kFile, "start, loaded, restart", "eof, idle"}
            << (QStringList{loadFile} + good + QStringList{"disconnect"});
        // For a live stream an end of file means a cut. The retry is scheduled first, then
        // "reconnect" is reported, and the load follows only when the retry is due.
        QTest::newRow("cut live stream, back on air")
            << QStringList{"open " + kLive, "start, loaded live, restart", "eof", "idle",
                           "retry",         "start, loaded live, restart"}
            << (QStringList{loadLive} + good + QStringList{"retry 100", "reconnect", loadLive} + good);
        // The cut uses the first attempt (100 ms) and the first failed reopen the second (200 ms).
        // The next failure finds none left and ends with the code of the last error.
        QTest::newRow("cut live stream, retries run out")
            << QStringList{"open " + kLive,      "start, loaded live, restart",
                           "eof, idle",          "retry",
                           "start, error, idle", "retry",
                           "start, error, idle"}
            << (QStringList{loadLive} + good +
                QStringList{"retry 100", "reconnect", loadLive, "opening", "retry 200", "reconnect", loadLive,
                            "opening", "disconnect -13"});
        // Opening alone does not reset the counter. The second cut waits 200 ms; had the counter
        // been reset, it would be 100 again.
        QTest::newRow("a reopen that opens but does not play is retried")
            << QStringList{"open " + kLive, "start, loaded live, restart", "eof, idle",
                           "retry",         "start, loaded live",          "eof, idle"}
            << (QStringList{loadLive} + good +
                QStringList{"retry 100", "reconnect", loadLive, "opening", "open", "buffering start",
                            "retry 200", "reconnect"});
        // The second stall is no change and gives nothing. The resume and the restart after it
        // together report a single end of buffering.
        QTest::newRow("buffering stall and resume")
            << QStringList{"open " + kLive, "start, loaded live, restart", "stall", "stall", "resume",
                           "restart"}
            << (QStringList{loadLive} + good +
                QStringList{"buffering start", "buffering end", "media change"});
        // Buffering has been reported since the file was loaded, so neither the stall nor the
        // resume adds anything; the restart ends it.
        QTest::newRow("stall before playback began is no news")
            << QStringList{"open " + kLive, "start, loaded live", "stall", "resume", "restart"}
            << (QStringList{loadLive} + good);
        // Without audio output playback does not count as begun. The state machine stops the
        // player itself, and the end and idle that follow change nothing.
        QTest::newRow("audio output missing at the start")
            << QStringList{"open " + kFile, "start, loaded, restart no-ao", "eof, idle"}
            << QStringList{loadFile, "opening", "open", "buffering start", "stop", "error"};
        // The restart comes first in the batch, yet no "buffering end" appears: the failure later
        // in the same batch has to win.
        QTest::newRow("audio output fails, told in the same batch")
            << QStringList{"open " + kFile, "start, loaded, restart, ao-failed"}
            << QStringList{loadFile, "opening", "open", "buffering start", "stop", "error"};
        // The entry has already ended by itself, so no stop command is sent.
        QTest::newRow("output fails, told by the end")
            << QStringList{"open " + kFile, "start, loaded", "error output", "idle"}
            << QStringList{loadFile, "opening", "open", "buffering start", "error"};
        // A title before playback comes alone, during playback it brings a media change, repeated
        // it gives nothing, and during a stall it comes alone again.
        QTest::newRow("titles") << QStringList{"open " + kLive, "start, loaded live, title One, restart",
                                               "title Two",     "title Two",
                                               "stall",         "title Three"}
                                << (QStringList{loadLive, "opening", "open", "buffering start", "title One",
                                                "buffering end", "media change", "title Two", "media change",
                                                "buffering start", "title Three"});
        // The redirect ends entry 10 and entry 11 takes its place without a new load. "opening" is
        // reported for each of the two entries.
        QTest::newRow("pls playlist expands to its entry")
            << QStringList{"open " + kLive, "start", "redirect, start+1", "loaded live, restart"}
            << (QStringList{loadLive, "opening"} + good);
        // The URL never gets as far as a load; what was playing before is stopped all the same.
        QTest::newRow("url that is not a stream")
            << QStringList{"open file:///etc/passwd"} << QStringList{"stop", "media error"};
        // The leading "refuse" is no step: sequences() takes it off and sets the backend. Without
        // an accepted load there is no "opening".
        QTest::newRow("libmpv refuses the load")
            << QStringList{"refuse", "open " + kLive} << QStringList{loadLive, "media error"};
        // The blank becomes %20, the bar %7C, the braces %7B and %7D, and the percent sign that
        // starts no escape %25. The question mark and the equals sign keep their meaning.
        QTest::newRow("blanks and lone percent are escaped")
            << QStringList{"open http://radio.test/live stream|1?q={a} 100%"}
            << QStringList{"load http://radio.test/live%20stream%7C1?q=%7Ba%7D%20100%25"};
        // The player may still have events under way when it is told to stop. None of them may
        // reach the log.
        QTest::newRow("stop drops the stream's events")
            << QStringList{"open " + kLive, "start, loaded live", "stop", "restart", "eof, idle"}
            << QStringList{loadLive, "opening", "open", "buffering start", "stop"};
        // The last load is entry 20. The first two events carry no id and come before its start,
        // and "eof-10" names entry 10, so all three belong to the old stream.
        QTest::newRow("new url drops the old stream's events")
            << QStringList{"open " + kLive, "start", "open " + kFile, "loaded live, restart, eof-10, start",
                           "loaded, restart"}
            << (QStringList{loadLive, "opening", loadFile} + good);
        // The refused URL posts a media error. The second open comes before the event loop runs,
        // so that error is never delivered.
        QTest::newRow("new url drops what the old one posted")
            << QStringList{"open file:///etc/passwd", "open " + kLive, "start"}
            << QStringList{"stop", loadLive, "opening"};
        // The retry that was already scheduled finds the stream stopped and loads nothing.
        QTest::newRow("stop while reconnecting")
            << QStringList{"open " + kLive, "start, loaded live, restart", "eof, idle", "stop", "retry"}
            << (QStringList{loadLive} + good + QStringList{"retry 100", "reconnect", "stop"});
        // The playlist goes to the fetcher and not to the player, whose old stream is stopped.
        // "opening" comes once for the fetch and once for the entry.
        QTest::newRow("asx playlist: opening while fetched")
            << QStringList{"open http://radio.test/station.asx", "fetched " + kLive,
                           "start, loaded live, restart"}
            << (QStringList{"stop", "fetch http://radio.test/station.asx", "opening", loadLive} + good);
        // The answer arrives after the stop and is ignored. "opening" is missing because the stop
        // came before it was delivered.
        QTest::newRow("asx playlist: stop during the fetch")
            << QStringList{"open http://radio.test/station.asx", "stop", "fetched " + kLive}
            << QStringList{"stop", "fetch http://radio.test/station.asx", "stop"};
        // Entries are held to the same rule as opened URLs: a local file is not playable, and no
        // load is tried.
        QTest::newRow("asx playlist: nothing playable")
            << QStringList{"open http://radio.test/station.asx", "fetched file:///etc/passwd"}
            << QStringList{"stop", "fetch http://radio.test/station.asx", "opening", "media error"};
        QTest::newRow("asx playlist: fetch fails")
            << QStringList{"open http://radio.test/station.asx", "fetch failed"}
            << QStringList{"stop", "fetch http://radio.test/station.asx", "opening", "media error"};
        // An unknown format makes the state machine fetch the same URL and read it as a playlist.
        // The entry's blank is escaped like that of an opened URL.
        QTest::newRow("asx served under another name")
            << QStringList{"open " + kLive,
                           "start",
                           "error format",
                           "idle",
                           "fetched http://radio.test/a b",
                           "start, loaded live, restart"}
            << (QStringList{loadLive, "opening", "fetch " + kLive, "load http://radio.test/a%20b"} + good);
        // The entry names another playlist, which is fetched in turn. When that fails there is one
        // media error, and the format error before it is not reported.
        QTest::newRow("unknown format that is no playlist")
            << QStringList{"open " + kLive, "start, error format, idle", "fetched http://radio.test/x.asx",
                           "fetch failed"}
            << QStringList{loadLive,     "opening", "fetch " + kLive, "stop", "fetch http://radio.test/x.asx",
                           "media error"};
        QTest::newRow("a new picture renderer restarts the video")
            << QStringList{"open " + kLive, "start, loaded live, restart", "picture"}
            << (QStringList{loadLive} + good + QStringList{"video-reload"});
    }
    void sequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        // Handled before the run because it sets up the backend and run() does not know the word.
        if (steps.value(0) == QLatin1String("refuse")) {
            m_backend.refuseLoad = true;
            steps.removeFirst();
        }
        runAll(steps);
        QCOMPARE(log(), expected);
    }

    // A playlist whose answer is queued before open() returns (a fast server,
    // the user-interface thread held up): the display still opens first.
    void playlistAnsweredAtOnce()
    {
        // Runs inside open(), while the fetch is being requested. The answer is queued and not
        // called directly, as one from another thread would be.
        m_backend.onFetch = [this] {
            QMetaObject::invokeMethod(
                m_state.get(), [this] { m_state->playlistFetched(false, {}, {}); }, Qt::QueuedConnection);
        };
        runAll({QStringLiteral("open http://radio.test/station.asx")});
        QCOMPARE(log(),
                 (QStringList{"stop", "fetch http://radio.test/station.asx", "opening", "media error"}));
    }

    // The state after each kind of sequence, and the attempt counter.
    void states()
    {
        using S = PlayerState::State;
        // One continuous run: each check starts from the state the one before has left, so the
        // steps cannot be reordered.
        QCOMPARE(m_state->state(), S::Idle);
        runAll({"open " + kLive});
        QCOMPARE(m_state->state(), S::Opening);
        runAll({"start, loaded live"});
        QCOMPARE(m_state->state(), S::Buffering);
        runAll({"restart"});
        QCOMPARE(m_state->state(), S::Playing);
        runAll({"eof, idle"});
        QCOMPARE(m_state->state(), S::Reconnecting);
        // The attempt is counted when the retry is scheduled, before it is carried out.
        QCOMPARE(m_state->attempts(), 1);
        runAll({"retry", "start, loaded live, restart"});
        QCOMPARE(m_state->state(), S::Playing);
        // Playing again gives the stream its full number of attempts back.
        QCOMPARE(m_state->attempts(), 0);
        // The stream had played before, but a new open starts afresh, so this error is final and
        // not a reason to reconnect.
        runAll({"open " + kLive, "start, error, idle"});
        QCOMPARE(m_state->state(), S::Failed);
        runAll({"open http://radio.test/a.asx"});
        QCOMPARE(m_state->state(), S::FetchingPlaylist);
        runAll({"stop"});
        QCOMPARE(m_state->state(), S::Idle);
        // Ended is kept for a stream that had played; one that never did so ends up in Failed.
        runAll({"open " + kFile, "start, loaded, restart, eof, idle"});
        QCOMPARE(m_state->state(), S::Ended);
    }

    // A slot that starts another stream from inside an event: the rest of
    // the batch belongs to the old one and is dropped.
    void slotStartsAnotherStream()
    {
        // The second stream reports buffering too. Without the flag the slot would open it again
        // each time and the test would not end.
        bool once = true;
        connect(m_state.get(), &PlayerState::OnBuffering, this, [&] {
            if (once) {
                once = false;
                m_state->open(kFile);
            }
        });
        // The first batch is cut off after "loaded live". Its restart, end and idle belong to
        // entry 10, while the second batch is built after the new load and refers to entry 20.
        runAll({"open " + kLive, "start, loaded live, restart, eof, idle", "start, loaded, restart"});
        QCOMPARE(log(), (QStringList{"load " + kLive, "opening", "open", "buffering start", "load " + kFile,
                                     "opening", "open", "buffering start", "buffering end", "media change"}));
    }
};

ZIRKO_TEST_MAIN(TestPlayerState)
#include "tst_playerstate.moc"
