/*
 * Turns files, devices and gzip data into byte streams for the guide reader, and picks guide
 * addresses and channel entries out of M3U lists. The streams are chained: openGuideFile() makes a
 * FileInput, sniffedInput() peeks at its first two bytes, puts them back through a PrefixInput and
 * lays a GunzipInput on top when they are the gzip mark. A read() gives a byte count, 0 at the end
 * and a negative number on failure, with the reason in errorText(). downloadGuide() stores a
 * remote guide on disk and keeps the old file until the new one is whole.
 */
#include "guide.h"

#include "core/wholefetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstring>
#include <zlib.h>

namespace guide {

namespace {

// Borrows the device: it is not deleted here, so the caller keeps it alive, and open, for as long
// as this input is read.
class DeviceInput : public GuideInput
{
public:
    explicit DeviceInput(QIODevice *device) : m_device(device) {}
    qint64 read(char *data, qint64 size) override
    {
        const qint64 n = m_device->read(data, size);
        if (n < 0)
            m_error = m_device->errorString();
        return n;
    }
    QString errorText() const override { return m_error; }

private:
    QIODevice *m_device;
    QString m_error;
};

// A file that cannot be opened does not stop construction. The reason is kept, and the first
// read() returns -1, so callers handle a missing file and a failed read in the same way.
class FileInput : public GuideInput
{
public:
    explicit FileInput(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            m_error = QStringLiteral("cannot open %1: %2").arg(path, m_file.errorString());
    }
    qint64 read(char *data, qint64 size) override
    {
        if (!m_file.isOpen())
            return -1;
        const qint64 n = m_file.read(data, size);
        if (n < 0)
            m_error = m_file.errorString();
        return n;
    }
    QString errorText() const override { return m_error; }

private:
    QFile m_file;
    QString m_error;
};

// Gives back the bytes it peeked at before reading on from inner.
class PrefixInput : public GuideInput
{
public:
    PrefixInput(std::string prefix, std::unique_ptr<GuideInput> inner)
        : m_prefix(std::move(prefix)), m_inner(std::move(inner))
    {}
    qint64 read(char *data, qint64 size) override
    {
        // A read that starts in the prefix ends with it, even when size asks for more: with two
        // bytes held back, a request for 1000 returns 2 and the next one goes to inner. An empty
        // prefix goes to inner at once.
        if (m_at < m_prefix.size()) {
            const qint64 n = std::min<qint64>(size, qint64(m_prefix.size() - m_at));
            std::memcpy(data, m_prefix.data() + m_at, size_t(n));
            m_at += size_t(n);
            return n;
        }
        return m_inner->read(data, size);
    }
    QString errorText() const override { return m_inner->errorText(); }

private:
    std::string m_prefix;
    size_t m_at = 0;
    std::unique_ptr<GuideInput> m_inner;
};

// Decompresses as it is read, through a 256 KiB input buffer. The zlib state and the unused input
// stay in place between calls, so the caller's buffer may be of a different size each time.
class GunzipInput : public GuideInput
{
public:
    explicit GunzipInput(std::unique_ptr<GuideInput> inner) : m_inner(std::move(inner)), m_in(256 * 1024)
    {
        // Zeroed allocator fields make zlib use its own allocation functions, and a zero avail_in
        // makes the first read() fetch input.
        std::memset(&m_z, 0, sizeof m_z);
        // Adding 16 to the window bits tells zlib to expect a gzip header and trailer, not a zlib
        // one.
        m_ok = inflateInit2(&m_z, 16 + MAX_WBITS) == Z_OK;
        if (!m_ok)
            m_error = QStringLiteral("cannot set up gzip decompression");
    }
    ~GunzipInput() override
    {
        // inflateEnd() is due only for a stream that inflateInit2() set up.
        if (m_ok)
            inflateEnd(&m_z);
    }

    qint64 read(char *data, qint64 size) override
    {
        // An error is final: once its text is set, later calls fail without touching the stream
        // again.
        if (!m_error.isEmpty())
            return -1;
        if (m_done)
            return 0;
        m_z.next_out = reinterpret_cast<Bytef *>(data);
        // avail_out is an unsigned int, narrower than qint64, so one call is limited to 1 GiB of
        // output; the caller simply reads again for the rest.
        m_z.avail_out = uInt(std::min<qint64>(size, 1 << 30));
        while (m_z.avail_out > 0) {
            if (m_z.avail_in == 0) {
                if (m_inputEnded)
                    break;
                const qint64 n = m_inner->read(m_in.data(), qint64(m_in.size()));
                if (n < 0) {
                    m_error = m_inner->errorText();
                    // read() recognises a failure by a non-empty m_error, so an inner input that
                    // gives no reason still needs some text here.
                    if (m_error.isEmpty())
                        m_error = QStringLiteral("read error");
                    break;
                }
                if (n == 0) {
                    m_inputEnded = true;
                    break;
                }
                m_z.next_in = reinterpret_cast<Bytef *>(m_in.data());
                m_z.avail_in = uInt(n);
            }
            const int r = inflate(&m_z, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                m_memberEnded = true;
                // Another member may follow (concatenated gzip files are one
                // stream); anything else after the end is ignored.
                if (m_z.avail_in == 0) {
                    const qint64 n = m_inner->read(m_in.data(), qint64(m_in.size()));
                    if (n <= 0) {
                        m_inputEnded = true;
                        break;
                    }
                    m_z.next_in = reinterpret_cast<Bytef *>(m_in.data());
                    m_z.avail_in = uInt(n);
                }
                if (m_z.avail_in >= 2 && m_z.next_in[0] == 0x1f && m_z.next_in[1] == 0x8b) {
                    // The reset keeps next_in and avail_in, so the next member is decoded from the
                    // bytes already buffered. Clearing m_memberEnded makes a cut in that member
                    // count as a failure.
                    inflateReset(&m_z);
                    m_memberEnded = false;
                    continue;
                }
                m_inputEnded = true;
                m_z.avail_in = 0;
                break;
            }
            // Running out of input is not damage: the loop goes round and fetches the next piece.
            if (r == Z_BUF_ERROR && m_z.avail_in == 0)
                continue;
            if (r != Z_OK) {
                m_error = QStringLiteral("the gzip data is damaged (%1)")
                              .arg(QString::fromLatin1(m_z.msg ? m_z.msg : "inflate error"));
                break;
            }
        }
        // What was decoded before an error or the end is handed over first. The call after that
        // finds nothing new and returns -1 or 0, so no good bytes are lost to a late failure.
        const qint64 produced = qint64(reinterpret_cast<char *>(m_z.next_out) - data);
        if (produced > 0)
            return produced;
        if (!m_error.isEmpty())
            return -1;
        if (m_inputEnded) {
            m_done = true;
            // Input that stops before a member's trailer was cut off, and reporting 0 here would
            // pass a partial guide off as whole.
            if (!m_memberEnded) {
                m_error = QStringLiteral("the gzip data ends early");
                return -1;
            }
        }
        return 0;
    }
    QString errorText() const override { return m_error; }

private:
    std::unique_ptr<GuideInput> m_inner;
    std::vector<char> m_in;
    z_stream m_z;
    bool m_ok = false;
    bool m_inputEnded = false;
    bool m_memberEnded = false;
    // Set once the end has been reported, while m_inputEnded says that no more compressed bytes
    // will come though output may still be waiting.
    bool m_done = false;
    QString m_error;
};

} // namespace

std::unique_ptr<GuideInput> deviceInput(QIODevice *device)
{
    return std::make_unique<DeviceInput>(device);
}

std::unique_ptr<GuideInput> gunzipInput(std::unique_ptr<GuideInput> inner)
{
    return std::make_unique<GunzipInput>(std::move(inner));
}

std::unique_ptr<GuideInput> sniffedInput(std::unique_ptr<GuideInput> inner)
{
    std::string head;
    char buf[2];
    // A read may give one byte at a time, hence the loop. With fewer than two bytes, or a failed
    // read, the input is taken as plain, and the error shows up again when inner is read.
    while (head.size() < 2) {
        const qint64 n = inner->read(buf, qint64(2 - head.size()));
        if (n <= 0)
            break;
        head.append(buf, size_t(n));
    }
    const bool gzip = head.size() == 2 && uchar(head[0]) == 0x1f && uchar(head[1]) == 0x8b;
    // The mark is tested before head is moved away. It goes back in front because inflate needs
    // the whole gzip header.
    auto all = std::make_unique<PrefixInput>(std::move(head), std::move(inner));
    if (gzip)
        return gunzipInput(std::move(all));
    return all;
}

// Gives an input even when the file cannot be opened; the failure appears at the first read().
std::unique_ptr<GuideInput> openGuideFile(const QString &path)
{
    return sniffedInput(std::make_unique<FileInput>(path));
}

// QSaveFile writes to a temporary file and renames it in commit(). Each return before that leaves
// what was at path untouched. error may be null.
bool downloadGuide(const QString &url, const QString &path, QString *error, qint64 maxBytes)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("cannot fetch %1: %2").arg(url, why);
        return false;
    };
    if (!WholeFetch::isFetchable(url))
        return fail(QStringLiteral("only http and https addresses are fetched"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    WholeFetch::Rules rules;
    rules.maxBytes = maxBytes;
    rules.userAgent = "ZIRKO-guide";
    const WholeFetch::Result r = WholeFetch::fetch(
        url, rules, [&file](const char *data, qsizetype size) { return file.write(data, size) == size; });
    // Tested before r.ok, so a full disk is reported as a write failure with the file's own
    // reason, not as a failed fetch.
    if (r.sinkFailed)
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (!r.ok)
        return fail(r.error);
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

// Looks at the first line that is not blank and no further. If that is not an #EXTM3U line, the
// result is empty.
QStringList guideUrlsFromM3uHeader(const QByteArray &m3u)
{
    QStringList out;
    for (const QByteArray &raw : m3u.split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3);
        if (line.isEmpty())
            continue;
        if (!line.startsWith("#EXTM3U"))
            break;
        // The name must follow a blank or start the line, so "my-x-tvg-url" does not match. The
        // value may be in double quotes, in single quotes or bare, one group for each form.
        static const QRegularExpression attr(
            QStringLiteral(R"re((?:^|\s)(url-tvg|x-tvg-url)\s*=\s*(?:"([^"]*)"|'([^']*)'|(\S+)))re"),
            QRegularExpression::CaseInsensitiveOption);
        const QString text = QString::fromUtf8(line);
        for (auto it = attr.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // One of the three groups took part in the match and the others are empty, so joining
            // them gives the value.
            const QString value = m.captured(2) + m.captured(3) + m.captured(4);
            // One attribute may list several guides: "a.xml, b.xml,a.xml" gives a.xml and b.xml,
            // in the order first seen.
            for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString url = part.trimmed();
                if (!url.isEmpty() && !out.contains(url))
                    out << url;
            }
        }
        break;
    }
    return out;
}

// Pairs an #EXTINF line with the next line that is neither blank nor a comment. An address with no
// #EXTINF before it is passed over.
QList<M3uEntry> m3uEntries(const QByteArray &m3u)
{
    static const QRegularExpression attr(QStringLiteral(R"re(([A-Za-z0-9_-]+)\s*=\s*"([^"]*)")re"));
    QList<M3uEntry> out;
    M3uEntry entry;
    bool pending = false;
    for (const QByteArray &raw : m3u.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXTINF"), Qt::CaseInsensitive)) {
            // Starting afresh drops an earlier #EXTINF that got no address, so its fields cannot
            // leak into this entry.
            entry = M3uEntry();
            pending = true;
            qsizetype comma = -1;
            bool quoted = false;
            // The title starts after the first comma outside quotes: in #EXTINF:-1
            // group-title="News, World",One the comma in the group is passed over and the title is
            // "One".
            for (qsizetype i = 0; i < line.size() && comma < 0; ++i) {
                if (line[i] == QLatin1Char('"'))
                    quoted = !quoted;
                else if (line[i] == QLatin1Char(',') && !quoted)
                    comma = i;
            }
            entry.title = comma >= 0 ? line.mid(comma + 1).trimmed() : QString();
            // Only the part before the title is searched, so a title that looks like an attribute
            // sets nothing. A repeated key takes its last value.
            for (auto it = attr.globalMatch(comma >= 0 ? line.left(comma) : line); it.hasNext();) {
                const auto m = it.next();
                const QString key = m.captured(1).toLower();
                if (key == QLatin1String("tvg-id"))
                    entry.tvgId = m.captured(2).trimmed();
                else if (key == QLatin1String("tvg-name"))
                    entry.tvgName = m.captured(2).trimmed();
                else if (key == QLatin1String("group-title"))
                    entry.group = m.captured(2).trimmed();
            }
            continue;
        }
        // Other directives between #EXTINF and the address leave pending set, so the pair still
        // holds.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (pending) {
            entry.url = line;
            out << entry;
            pending = false;
        }
    }
    return out;
}

} // namespace guide
