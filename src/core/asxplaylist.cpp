#include "core/asxplaylist.h"

#include "core/wholefetch.h"
#include <QMetaObject>
#include <QMutex>
#include <QRegularExpression>
#include <atomic>
#include <mutex>
#include <thread>

namespace AsxPlaylist {

bool hasAsxExtension(const QUrl &url)
{
    return url.path().endsWith(QLatin1String(".asx"), Qt::CaseInsensitive);
}

namespace {

// Skips a byte order mark, blanks, an XML declaration and comments.
int firstElement(const QByteArray &body)
{
    int i = 0;
    if (body.startsWith("\xEF\xBB\xBF"))
        i = 3;
    // Each pass skips blanks and then one declaration or comment. For "<?xml?>" and a newline
    // before "<asx", the closing "?>" is at 5, i becomes 7, then 8, which is returned. An unclosed
    // declaration or comment gives -1; a body of blanks gives its size.
    for (;;) {
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n'))
            ++i;
        if (body.mid(i, 2) == "<?") {
            const int end = body.indexOf("?>", i);
            if (end < 0)
                return -1;
            i = end + 2;
        } else if (body.mid(i, 4) == "<!--") {
            const int end = body.indexOf("-->", i);
            if (end < 0)
                return -1;
            i = end + 3;
        } else {
            return i;
        }
    }
}

QString decodeEntities(QString s)
{
    static const QRegularExpression numeric(QStringLiteral("&#(x[0-9A-Fa-f]+|[0-9]+);"));
    QString out;
    int last = 0;
    auto it = numeric.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        const QString v = m.captured(1);
        bool ok = false;
        // A number too large for uint clears ok, and the reference is then kept as written.
        // "&#x41;" becomes "A", while "&#10;" stays as it is.
        const uint code = v.startsWith(QLatin1Char('x')) ? v.mid(1).toUInt(&ok, 16) : v.toUInt(&ok, 10);
        // Control characters stay encoded, so the URL check refuses them.
        if (ok && code >= 0x20 && code < 0x110000 && code != 0x7F)
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        else
            out += m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    out.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
    out.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
    out.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
    out.replace(QLatin1String("&apos;"), QLatin1String("'"), Qt::CaseInsensitive);
    // Decoded after the other names, so "&amp;lt;" yields "&lt;" and not "<".
    out.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    return out;
}

} // namespace

bool looksLikeAsx(const QByteArray &body, const QByteArray &contentType)
{
    const int i = firstElement(body);
    if (i < 0)
        return false;
    const QByteArray head = body.mid(i, 4).toLower();
    if (head == "<asx")
        return true;
    // Some servers send the playlist under a media type and with a lower-case
    // "<asx" further in after a doctype or similar.
    const QByteArray type = contentType.toLower();
    return (type.contains("asx") || type.contains("x-ms-asf")) && body.left(4096).toLower().contains("<asx");
}

QStringList entries(const QByteArray &body, const QUrl &base)
{
    // ASX files in the wild are rarely well-formed XML (upper-case tags,
    // unescaped ampersands in URLs), so the references are picked out by
    // pattern instead of by an XML parser.
    static const QRegularExpression ref(
        QStringLiteral("<\\s*(?:entry)?ref\\b[^>]*?\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(body);
    QStringList out;
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // One of the three groups takes part in a match: double-quoted, single-quoted or unquoted.
        // The others are null, which is why isNull() picks the next one.
        QString href = m.captured(1);
        if (href.isNull())
            href = m.captured(2);
        if (href.isNull())
            href = m.captured(3);
        href = decodeEntities(href.trimmed());
        if (href.isEmpty())
            continue;
        const QUrl u(href);
        if (u.isRelative() && base.isValid()) {
            // A reference that does not resolve to an address is no entry.
            const QUrl resolved = base.resolved(u);
            if (!resolved.isValid() || resolved.isEmpty())
                continue;
            href = resolved.toString();
        }
        out << href;
    }
    return out;
}

// Owned jointly by the Fetch and its worker, so it outlives whichever ends first. The mutex guards
// receiver; cancel is atomic because the worker polls it without the lock.
struct Fetch::State
{
    std::atomic_bool cancel{false};
    QMutex mutex;
    Fetch *receiver = nullptr;
};

namespace {

std::atomic_int g_running{0};

QMutex &hookMutex()
{
    static QMutex m;
    return m;
}

// Hands out a reference to shared state: hold hookMutex() while reading or assigning it.
std::function<void()> &workerStartHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

Fetch::Fetch(QObject *parent) : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->receiver = this;
}

Fetch::~Fetch()
{
    // Not joined: the worker may be stuck in a name lookup for many seconds,
    // and this runs on the user-interface thread (STOP, a new channel). Once
    // the receiver is cleared the worker reports nothing; it keeps the state
    // alive by itself.
    QMutexLocker lock(&m_state->mutex);
    m_state->receiver = nullptr;
    m_state->cancel = true;
}

int Fetch::runningWorkers()
{
    return g_running.load();
}

void Fetch::setWorkerStartHook(std::function<void()> hook)
{
    QMutexLocker lock(&hookMutex());
    workerStartHook() = std::move(hook);
}

void Fetch::start(const QUrl &url)
{
    if (m_started)
        return;
    m_started = true;
    const QByteArray address = url.toEncoded();
    auto state = m_state;
    std::function<void()> hook;
    {
        QMutexLocker lock(&hookMutex());
        hook = workerStartHook();
    }
    ++g_running;
    std::thread([state, address, hook] {
        if (hook)
            hook();
        WholeFetch::Rules rules;
        rules.maxBytes = kMaxBytes;
        rules.connectMs = 10000;
        rules.totalMs = 20000;
        rules.lowSpeedSeconds = 0;
        QByteArray body;
        const WholeFetch::Result r = state->cancel ? WholeFetch::Result{}
                                                   : WholeFetch::fetch(
                                                         QString::fromUtf8(address), rules,
                                                         [&body](const char *data, qsizetype size) {
                                                             body.append(data, size);
                                                             return true;
                                                         },
                                                         &state->cancel);
        const bool ok = r.ok;
        const QByteArray type = r.contentType;
        {
            QMutexLocker lock(&state->mutex);
            if (Fetch *receiver = state->receiver) {
                if (!ok)
                    body.clear();
                QMetaObject::invokeMethod(
                    receiver, [receiver, ok, body, type] { emit receiver->finished(ok, body, type); },
                    Qt::QueuedConnection);
            }
        }
        --g_running;
    }).detach();
}

} // namespace AsxPlaylist
