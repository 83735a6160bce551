#include "core/httpget.h"

#include "core/runtimelibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

using Clock = std::chrono::steady_clock;

namespace httpget_detail {
// Shared between the owner (user-interface thread) and the worker. The settings
// are copied at start() so later setter calls do not reach a running transfer.
struct TransferState
{
    QByteArray url;
    QByteArray agent;
    QByteArray accept;
    QString fileName;  // as given, reported back in OnDoneFile
    QByteArray target; // absolute, in the file system's encoding
    bool binary = true;
    qint64 maxSize = 0;
    int connectMs = 15000;
    int idleMs = 30000;
    int lowSpeedBytesPerSecond = 0;
    int lowSpeedMs = 0;

    // The complete temporary file a successful worker leaves for the owner to
    // rename; read by the owner only after joining the worker.
    QByteArray done;

    std::atomic<bool> cancelled{false};
    // Guards multi, so abort() never wakes a handle the worker has freed.
    std::mutex mutex;
    CURLM *multi = nullptr;
};
} // namespace httpget_detail

struct THTTPGet::Transfer : httpget_detail::TransferState
{
    THTTPGet *owner = nullptr;
    std::thread thread;
};

namespace {

std::mutex hookMutex;
THTTPGet::WorkerEndedHook workerEndedHook;

// A header value must not smuggle in further header lines.
QByteArray headerValue(const QString &text)
{
    QByteArray v = text.toUtf8();
    v.replace('\r', ' ').replace('\n', ' ');
    return v;
}

QString sysError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Worker-side state of one transfer; lives on the worker's stack.
struct Job
{
    Job(httpget_detail::TransferState *transfer, std::function<void(qint64, qint64)> progress)
        : t(transfer), postProgress(std::move(progress))
    {}

    httpget_detail::TransferState *t;
    std::function<void(qint64 total, qint64 readed)> postProgress;
    CURL *easy = nullptr;
    int fd = -1;
    QByteArray tempPath;
    bool decided = false;
    qint64 announced = -1; // Content-Length of the final answer, -1 when none
    qint64 expected = 0;   // body length that counts as complete
    qint64 received = 0;
    qint64 reported = 0; // Readed of the last progress event
    QString failure;     // set once, by the first step that fails
    Clock::time_point lastActivity = Clock::now();
    Clock::time_point lastProgress;
    qint64 arrived = 0; // head and body bytes, redirects included
    // (time, arrived) from the first connection on, one every sixteenth of the
    // low-speed window: the oldest is the latest at or before the window's start.
    std::deque<std::pair<Clock::time_point, qint64>> speedMarks;

    bool fail(const QString &why)
    {
        if (failure.isEmpty())
            failure = why;
        return false;
    }

    void touch() { lastActivity = Clock::now(); }

    template <typename Value> bool set(CURLoption option, const char *name, Value value)
    {
        const CURLcode code = curl_easy_setopt(easy, option, value);
        if (code == CURLE_OK)
            return true;
        return fail(QStringLiteral("the HTTP client refuses %1: %2")
                        .arg(QLatin1String(name), QString::fromUtf8(curl_easy_strerror(code))));
    }

    std::chrono::milliseconds speedStep() const
    {
        return std::chrono::milliseconds(std::max(1, t->lowSpeedMs / 16));
    }

    // Whether fewer bytes than the low-speed limit asks for arrived over the
    // last window. A window is judged only once it has passed in full since
    // the first connection, so a transfer that ends sooner never is.
    bool crawling(Clock::time_point now)
    {
        if (t->lowSpeedBytesPerSecond <= 0 || t->lowSpeedMs <= 0 || speedMarks.empty())
            return false;
        const std::chrono::milliseconds window(t->lowSpeedMs);
        while (speedMarks.size() >= 2 && speedMarks[1].first <= now - window)
            speedMarks.pop_front();
        const auto [since, count] = speedMarks.front();
        if (now - since >= window &&
            arrived - count < qint64(t->lowSpeedBytesPerSecond) * t->lowSpeedMs / 1000) {
            fail(QStringLiteral("fewer than %1 bytes a second for %2 ms")
                     .arg(t->lowSpeedBytesPerSecond)
                     .arg(t->lowSpeedMs));
            return true;
        }
        if (now - speedMarks.back().first >= speedStep())
            speedMarks.emplace_back(now, arrived);
        return false;
    }

    // The temporary file sits beside the target so the final rename stays on one
    // file system and is atomic. It is created with O_EXCL under a fresh name, so
    // a file planted there in advance is never written through.
    bool openTemp()
    {
        for (int attempt = 0; attempt < 16; ++attempt) {
            static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            QByteArray name = t->target + ".part-";
            for (int i = 0; i < 6; ++i)
                name += alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))];
            const int f =
                ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (f >= 0) {
                fd = f;
                tempPath = name;
                return true;
            }
            if (errno != EEXIST)
                return fail(
                    QStringLiteral("cannot create a file beside %1: %2").arg(t->fileName, sysError(errno)));
        }
        return fail(QStringLiteral("cannot find a free temporary name beside %1").arg(t->fileName));
    }

    // Judges the final answer's status line and headers, once, before any body
    // byte is stored: only then is the temporary file created.
    bool decide()
    {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299)
            return fail(QStringLiteral("HTTP status %1").arg(status));
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        announced = length;
        if (length < 0) {
            if (t->binary)
                return fail(QStringLiteral("the answer has no Content-Length"));
            expected = 0;
        } else {
            expected = length;
        }
        if (expected > t->maxSize)
            return fail(QStringLiteral("announced %1 bytes, more than the limit of %2")
                            .arg(expected)
                            .arg(t->maxSize));
        if (!openTemp())
            return false;
        decided = true;
        return true;
    }

    // True while curl is reading the body of a redirect it is about to follow.
    bool inFollowedRedirect()
    {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 300 || status > 399)
            return false;
        char *location = nullptr;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
        return location != nullptr;
    }

    bool write(const char *data, size_t size)
    {
        if (!decided) {
            if (inFollowedRedirect())
                return true;
            if (!decide())
                return false;
        }
        if (received + qint64(size) > expected)
            return fail(expected == 0 && announced < 0
                            ? QStringLiteral("a body came without Content-Length")
                            : QStringLiteral("more body than the %1 bytes announced").arg(expected));
        if (received + qint64(size) > t->maxSize)
            return fail(QStringLiteral("the body grew past the limit of %1 bytes").arg(t->maxSize));
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fail(QStringLiteral("cannot write %1: %2").arg(t->fileName, sysError(errno)));
            }
            data += n;
            size -= size_t(n);
            received += n;
        }
        // Coalesced: a handler that repaints a progress bar needs no more than this.
        const Clock::time_point now = Clock::now();
        if (now - lastProgress >= std::chrono::milliseconds(50)) {
            lastProgress = now;
            reported = received;
            postProgress(announced < 0 ? 0 : announced, received);
        }
        return true;
    }

    // Flushes the temporary file and hands it to the owner, which renames it
    // into place on its own thread right before the done event.
    bool finish()
    {
        if (::fdatasync(fd) != 0)
            return fail(QStringLiteral("cannot write %1: %2").arg(t->fileName, sysError(errno)));
        const int f = fd;
        fd = -1;
        if (::close(f) != 0)
            return fail(QStringLiteral("cannot write %1: %2").arg(t->fileName, sysError(errno)));
        if (t->cancelled)
            return false;
        t->done = std::exchange(tempPath, QByteArray());
        return true;
    }

    // Whatever happens, no temporary file outlives the transfer.
    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!tempPath.isEmpty())
            ::unlink(tempPath.constData());
        tempPath.clear();
    }

    static size_t onBody(char *data, size_t size, size_t count, void *self)
    {
        Job *job = static_cast<Job *>(self);
        if (job->t->cancelled)
            return 0;
        job->touch();
        job->arrived += qint64(size * count);
        return job->write(data, size * count) ? size * count : 0;
    }

    static size_t onHeader(char *, size_t size, size_t count, void *self)
    {
        Job *job = static_cast<Job *>(self);
        job->touch();
        job->arrived += qint64(size * count);
        return size * count;
    }

    // A connection has just been made: the no-data limit counts from here, so a
    // slow connect does not eat into the time the server has to answer.
    // The low-speed window opens at the first connection: the connect limit
    // covers the time before it.
    static int onConnected(void *self, char *, char *, int, int)
    {
        Job *job = static_cast<Job *>(self);
        job->touch();
        if (job->speedMarks.empty())
            job->speedMarks.emplace_back(job->lastActivity, job->arrived);
        return CURL_PREREQFUNC_OK;
    }
};

// Sets every option of the transfer on job.easy. Each one carries a rule of
// the transfer (the protocols allowed, the redirects, the limits, the
// callbacks that count and cap what arrives): one that libcurl refuses (an
// older libcurl without it, or a value it does not take) fails the transfer
// before anything is sent, so no request ever goes out under fewer rules.
bool configure(Job &job, curl_slist *headers, char *errorBuffer)
{
    const httpget_detail::TransferState &t = *job.t;
#define ZIRKO_SET(option, value) job.set(option, #option, value)
    return ZIRKO_SET(CURLOPT_URL, t.url.constData()) && ZIRKO_SET(CURLOPT_ERRORBUFFER, errorBuffer) &&
           ZIRKO_SET(CURLOPT_HTTPGET, 1L) && ZIRKO_SET(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0)) &&
           ZIRKO_SET(CURLOPT_HTTPHEADER, headers) && ZIRKO_SET(CURLOPT_DEFAULT_PROTOCOL, "http") &&
           ZIRKO_SET(CURLOPT_PROTOCOLS_STR, "http,https") &&
           ZIRKO_SET(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") && ZIRKO_SET(CURLOPT_FOLLOWLOCATION, 1L) &&
           ZIRKO_SET(CURLOPT_MAXREDIRS, 5L) && ZIRKO_SET(CURLOPT_CONNECTTIMEOUT_MS, long(t.connectMs)) &&
           ZIRKO_SET(CURLOPT_NOSIGNAL, 1L) && ZIRKO_SET(CURLOPT_NOPROGRESS, 1L) &&
           // Destroying the component must not wait for a name lookup to finish.
           ZIRKO_SET(CURLOPT_QUICK_EXIT, 1L) && ZIRKO_SET(CURLOPT_WRITEFUNCTION, &Job::onBody) &&
           ZIRKO_SET(CURLOPT_WRITEDATA, &job) && ZIRKO_SET(CURLOPT_HEADERFUNCTION, &Job::onHeader) &&
           ZIRKO_SET(CURLOPT_HEADERDATA, &job) && ZIRKO_SET(CURLOPT_PREREQFUNCTION, &Job::onConnected) &&
           ZIRKO_SET(CURLOPT_PREREQDATA, &job);
#undef ZIRKO_SET
}

// Runs the transfer on the calling (worker) thread. Returns true on success with
// the body in place; on failure job.failure says why.
bool perform(Job &job)
{
    httpget_detail::TransferState &t = *job.t;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, ("User-Agent: " + t.agent).constData());
    if (!t.accept.isEmpty())
        headers = curl_slist_append(headers, ("Accept: " + t.accept).constData());
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");

    CURL *easy = curl_easy_init();
    CURLM *multi = curl_multi_init();
    job.easy = easy;
    if (!easy || !multi || !headers) {
        job.fail(QStringLiteral("cannot set up the HTTP client"));
    } else if (!configure(job, headers, errorBuffer)) {
        // job.failure names the option refused.
    } else if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        job.fail(QStringLiteral("the HTTP client failed"));
    } else {
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            t.multi = multi;
        }

        // The multi interface instead of curl_easy_perform: abort() wakes the
        // poll at once, so cancelling never waits for a timeout or for data.
        bool done = false;
        CURLcode result = CURLE_OK;
        const auto idleLimit = std::chrono::milliseconds(t.idleMs);
        while (!t.cancelled && job.failure.isEmpty()) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                job.fail(QStringLiteral("the HTTP client failed"));
                break;
            }
            int left = 0;
            while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    done = true;
                    result = msg->data.result;
                }
            }
            if (done || running == 0)
                break;
            const Clock::time_point now = Clock::now();
            const auto idle = now - job.lastActivity;
            if (idle >= idleLimit) {
                job.fail(QStringLiteral("nothing received for %1 ms").arg(t.idleMs));
                break;
            }
            if (job.crawling(now))
                break;
            const auto rest =
                std::chrono::duration_cast<std::chrono::milliseconds>(idleLimit - idle).count() + 1;
            const qint64 wait = std::min<qint64>({rest, 1000, qint64(job.speedStep().count())});
            if (curl_multi_poll(multi, nullptr, 0, int(wait), nullptr) != CURLM_OK) {
                job.fail(QStringLiteral("the HTTP client failed"));
                break;
            }
        }

        if (!t.cancelled && job.failure.isEmpty()) {
            if (!done) {
                job.fail(QStringLiteral("the transfer did not complete"));
            } else if (result != CURLE_OK) {
                job.fail(QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result)));
            } else if (!job.decided) {
                job.decide(); // an empty body: nothing went through onBody
            }
            if (job.failure.isEmpty() && job.received != job.expected)
                job.fail(QStringLiteral("received %1 of %2 bytes").arg(job.received).arg(job.expected));
        }

        {
            std::lock_guard<std::mutex> lock(t.mutex);
            t.multi = nullptr;
        }
        curl_multi_remove_handle(multi, easy);
    }
    job.easy = nullptr;
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    curl_slist_free_all(headers);

    const bool ok = !t.cancelled && job.failure.isEmpty() && job.finish();
    job.discard();
    return ok;
}

} // namespace

THTTPGet::THTTPGet(QObject *parent) : QObject(parent) {}

void THTTPGet::setWorkerEndedHook(WorkerEndedHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    workerEndedHook = std::move(hook);
}

THTTPGet::~THTTPGet()
{
    abort();
}

void THTTPGet::start()
{
    if (m_transfer)
        return;
    auto t = std::make_shared<Transfer>();
    t->owner = this;
    const QUrl url(m_url, QUrl::TolerantMode);
    t->url = url.isValid() && !url.scheme().isEmpty() ? url.toEncoded() : m_url.toUtf8();
    t->agent = headerValue(m_agent);
    t->accept = headerValue(m_acceptTypes);
    t->fileName = m_fileName;
    // Resolved now: the worker must not depend on the current directory later.
    t->target =
        m_fileName.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(m_fileName).absoluteFilePath());
    t->binary = m_binaryData;
    t->maxSize = m_maxSize;
    t->connectMs = m_connectMs;
    t->idleMs = m_idleMs;
    t->lowSpeedBytesPerSecond = m_lowSpeedBytesPerSecond;
    t->lowSpeedMs = m_lowSpeedMs;
    m_transfer = t;
    m_errorText.clear();
    if (t->target.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, t] { deliverEnd(t, false, 0, QStringLiteral("no file name")); },
            Qt::QueuedConnection);
        return;
    }
    try {
        t->thread = std::thread(&THTTPGet::run, t);
    } catch (const std::system_error &e) {
        const QString why = QString::fromLocal8Bit(e.what());
        QMetaObject::invokeMethod(
            this, [this, t, why] { deliverEnd(t, false, 0, why); }, Qt::QueuedConnection);
    }
}

void THTTPGet::abort()
{
    if (!m_transfer)
        return;
    const std::shared_ptr<Transfer> t = std::move(m_transfer);
    m_transfer.reset();
    t->cancelled = true;
    RuntimeLibrary::wakeWaiters();
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        if (t->multi)
            curl_multi_wakeup(t->multi);
    }
    if (t->thread.joinable())
        t->thread.join();
    if (!t->done.isEmpty())
        ::unlink(t->done.constData());
    t->done.clear();
}

void THTTPGet::run(const std::shared_ptr<Transfer> &t)
{
    THTTPGet *owner = t->owner;
    auto post = [owner, t](qint64 total, qint64 readed) {
        QMetaObject::invokeMethod(
            owner, [owner, t, total, readed] { owner->deliverProgress(t, total, readed); },
            Qt::QueuedConnection);
    };
    // A transfer started before the program's first picture waits for it
    // (libcurl is loaded after it); abort() calls that wait off at once, and
    // the worker ends without loading anything.
    if (!RuntimeLibrary::waitWhileHeld(t->cancelled))
        return;
    Job job(t.get(), post);
    const bool ok = perform(job);
    if (t->cancelled)
        return;
    if (ok && job.received != job.reported)
        post(job.announced < 0 ? 0 : job.announced, job.received);
    WorkerEndedHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = workerEndedHook;
    }
    if (hook)
        hook(owner);
    // The last thing the worker does: the owner joins the thread when this arrives.
    const qint64 size = job.received;
    const QString why = job.failure;
    QMetaObject::invokeMethod(
        owner, [owner, t, ok, size, why] { owner->deliverEnd(t, ok, size, why); }, Qt::QueuedConnection);
}

void THTTPGet::deliverProgress(const std::shared_ptr<Transfer> &t, qint64 total, qint64 readed)
{
    if (m_transfer != t || t->cancelled)
        return;
    emit OnProgress(this, total, readed);
}

void THTTPGet::deliverEnd(const std::shared_ptr<Transfer> &t, bool ok, qint64 size, const QString &error)
{
    if (m_transfer != t || t->cancelled)
        return;
    if (t->thread.joinable())
        t->thread.join();
    // Cleared before the event, so a handler may start the next transfer.
    m_transfer.reset();
    // Renamed here, in the same event as OnDoneFile: no other handler runs in
    // between, so none finds the new file missing or deletes it first.
    QString why = error;
    if (ok && ::rename(t->done.constData(), t->target.constData()) != 0) {
        ok = false;
        why = QStringLiteral("cannot replace %1: %2").arg(t->fileName, sysError(errno));
    }
    if (!t->done.isEmpty() && !ok)
        ::unlink(t->done.constData());
    t->done.clear();
    if (ok) {
        emit OnDoneFile(this, t->fileName, size);
    } else {
        m_errorText = why;
        emit OnError(this);
    }
}
