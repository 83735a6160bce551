#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

// ASX playlists (the XML "<asx>" kind that radio and TV stations hand out).
// libmpv does not read them, so the media player fetches the playlist itself
// and plays its first playable entry.
namespace AsxPlaylist {

// Largest playlist body that is read; anything longer is not a playlist.
constexpr qint64 kMaxBytes = 256 * 1024;

// Whether a URL names an ASX playlist by its path's extension (".asx").
bool hasAsxExtension(const QUrl &url);

// Whether a fetched body is an ASX playlist: a content type that says so
// ("video/x-ms-asf" with an XML body, "*asx*"), or a body whose first element
// is "<asx" (any case, after an optional byte order mark, XML declaration,
// comments and blanks).
bool looksLikeAsx(const QByteArray &body, const QByteArray &contentType);

// The entries of an ASX body in document order: the href of every
// <ref href="..."> and <entryref href="..."> (any case, quoted either way or
// unquoted), with character references and &amp; decoded and relative
// addresses resolved against base. Entries are returned as given; the caller
// decides which ones it may play.
QStringList entries(const QByteArray &body, const QUrl &base);

// One download of a playlist on a worker thread of its own (libcurl).
//
// start() returns at once; finished() follows exactly once, queued on the
// thread that owns the object. The transfer is HTTP/HTTPS only, follows up to 5
// redirects within http and https, gives up after 10 s without a connection or
// 20 s in all, and fails for a status outside 200-299 or a body longer than
// kMaxBytes. Destroying the object returns at once and reports nothing: the
// worker is told to stop, ends in the background (libcurl notices within a
// second, a name lookup in progress first finishes) and drops its result.
class Fetch : public QObject
{
    Q_OBJECT
public:
    explicit Fetch(QObject *parent = nullptr);
    ~Fetch() override;

    void start(const QUrl &url);

    // Workers that have not ended yet, abandoned ones included.
    static int runningWorkers();
    // Tests: called on each worker thread before its transfer begins, to hold
    // it there as a hung name lookup would. Null: none.
    static void setWorkerStartHook(std::function<void()> hook);

    struct State; // shared with the worker thread

signals:
    void finished(bool ok, const QByteArray &body, const QByteArray &contentType);

private:
    std::shared_ptr<State> m_state;
    bool m_started = false;
};

} // namespace AsxPlaylist
