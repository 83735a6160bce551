#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// One HTTP download of one URL into one file, on a worker thread of its own.
//
// Contract (what every download of the program relies on):
// - start() returns at once. A start while this component's transfer still runs
//   is ignored: no second transfer, no extra event.
// - The request is an HTTP/1.0 GET with the user agent Agent and the accept type
//   AcceptTypes, never answered from a cache, through the proxy of the
//   environment (http_proxy, no_proxy, ...). Redirects are followed (at most 5,
//   http and https only).
// - The body goes into a temporary file beside FileName. On success the worker
//   leaves it complete and the owner's thread renames it into place in the same
//   event that emits OnDoneFile, right before it: no other handler runs between
//   the file appearing and OnDoneFile. A rename that fails is an OnError. A
//   failure leaves the previous FileName untouched and removes the temporary
//   file; so do abort() and destroying the object, even when the transfer had
//   ended and its end was not yet delivered.
// - Success: a status from 200 to 299, and the body length equals the announced
//   Content-Length. With BinaryData true an answer without Content-Length fails;
//   with BinaryData false the missing length counts as 0 (only an empty body
//   succeeds). A larger announced length than maxSize() fails before anything is
//   written; so does a body that grows past it.
// - A transfer fails when it cannot connect within 15 s, receives nothing for
//   30 s, or crawls: once connected, fewer than 1024 bytes a second arrive over
//   any 60 s (less than 60 KiB in a minute). A link that slow is past use (a
//   3 MiB installer would take close to an hour; a dial-up modem still brings
//   five times as much), while a server that keeps the connection alive with a
//   byte now and then would otherwise hold a transfer, and a window waiting
//   for it, for ever. Head and body bytes count alike, so a small file that
//   ends within the minute is never judged. It also fails when the target file
//   cannot be created or written, and, before any request goes out, when
//   libcurl refuses one of the options that carry these rules (an older
//   libcurl than the package asks for); errorText() names the option.
// - All events come on the thread that owns the object (the user-interface
//   thread), queued, in order: OnProgress any number of times (coalesced; the
//   last one before OnDoneFile reports every byte), then exactly one of
//   OnDoneFile or OnError.
// - Destroying the object stops a running transfer; nothing more is reported.
//   The destructor wakes the worker and waits only for it to clean up, which
//   takes milliseconds whatever state the transfer is in, its wait for the
//   start-up hold (RuntimeLibrary::holdLoads) included.
class THTTPGet : public QObject
{
    Q_OBJECT
public:
    explicit THTTPGet(QObject *parent = nullptr);
    ~THTTPGet() override;

    void setURL(const QString &url) { m_url = url; }
    QString URL() const { return m_url; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString FileName() const { return m_fileName; }
    void setAcceptTypes(const QString &acceptTypes) { m_acceptTypes = acceptTypes; }
    QString AcceptTypes() const { return m_acceptTypes; }
    void setAgent(const QString &agent) { m_agent = agent; }
    QString Agent() const { return m_agent; }
    void setBinaryData(bool binary) { m_binaryData = binary; }
    bool BinaryData() const { return m_binaryData; }
    // Kept for the component's settings; transfers never use a cache.
    void setUseCache(bool useCache) { m_useCache = useCache; }
    bool UseCache() const { return m_useCache; }
    // Kept for the component's settings; start() never waits.
    void setWaitThread(bool wait) { m_waitThread = wait; }
    bool WaitThread() const { return m_waitThread; }

    // Largest body accepted, in bytes.
    void setMaxSize(qint64 bytes) { m_maxSize = bytes; }
    qint64 maxSize() const { return m_maxSize; }

    // The connect limit and the no-data limit, in milliseconds (15000 and 30000).
    // For tests, which cannot wait half a minute for a stalled server; applies to
    // the next start().
    void setTimeouts(int connectMs, int idleMs)
    {
        m_connectMs = connectMs;
        m_idleMs = idleMs;
    }
    // The low-speed limit: fewer than bytesPerSecond bytes a second over any
    // ms milliseconds fails the transfer (kLowSpeedBytesPerSecond over
    // kLowSpeedMs; 0 bytes a second turns it off). For tests, as setTimeouts().
    void setLowSpeedLimit(int bytesPerSecond, int ms)
    {
        m_lowSpeedBytesPerSecond = bytesPerSecond;
        m_lowSpeedMs = ms;
    }
    static constexpr int kLowSpeedBytesPerSecond = 1024;
    static constexpr int kLowSpeedMs = 60000;

    // Why the last transfer failed, in English, for diagnostics only (empty after
    // a success). Valid from OnError until the next start().
    QString errorText() const { return m_errorText; }

    // Size caps of the program's uses.
    static constexpr qint64 kConfigCap = 1LL << 20;
    static constexpr qint64 kListCap = 256LL << 20;
    static constexpr qint64 kInstallerCap = 2LL << 30;

    // Starts the transfer with the current settings (ignored while one runs).
    void start();
    // Whether a transfer is running (started and its end event not yet delivered).
    bool isRunning() const { return m_transfer != nullptr; }
    // Stops a running transfer without reporting it (as destroying does). Returns
    // once the worker thread has ended and its temporary file is gone.
    void abort();

    // For tests: runs on a transfer's worker thread once the transfer has ended,
    // right before its end is posted to the owner's thread, so whatever it posts
    // to that thread is handled before the end. Not run for a stopped transfer.
    // Null for none; may be set from any thread at any time.
    using WorkerEndedHook = std::function<void(THTTPGet *component)>;
    static void setWorkerEndedHook(WorkerEndedHook hook);

signals:
    // TotalSize: the announced length or 0; Readed: body bytes received so far.
    void OnProgress(THTTPGet *sender, qint64 TotalSize, qint64 Readed);
    void OnDoneFile(THTTPGet *sender, const QString &FileName, qint64 FileSize);
    void OnError(THTTPGet *sender);

private:
    struct Transfer;
    QString m_url;
    QString m_fileName;
    QString m_acceptTypes;
    QString m_agent = QStringLiteral("UtilMind HTTPGet");
    bool m_binaryData = true;
    bool m_useCache = false;
    bool m_waitThread = false;
    qint64 m_maxSize = kConfigCap;
    int m_connectMs = 15000;
    int m_idleMs = 30000;
    int m_lowSpeedBytesPerSecond = kLowSpeedBytesPerSecond;
    int m_lowSpeedMs = kLowSpeedMs;
    QString m_errorText;
    std::shared_ptr<Transfer> m_transfer;

    static void run(const std::shared_ptr<Transfer> &transfer);
    void deliverProgress(const std::shared_ptr<Transfer> &transfer, qint64 total, qint64 readed);
    void deliverEnd(const std::shared_ptr<Transfer> &transfer, bool ok, qint64 size, const QString &error);
};
