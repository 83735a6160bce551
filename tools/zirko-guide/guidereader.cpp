/*
 * Reads XMLTV guides and sorts their programmes onto the channels of a list. The GuideSet
 * constructor builds the lookup tables; each read() then runs a Scanner over a ThreadedInput,
 * resolves guide channels through decide() and targetOf(), and appends programmes to the matched
 * list channel. Sources are best read in order of preference, because a channel that got
 * programmes from one source is closed to later ones. finish() comes after the last read, as it
 * sorts the programmes, fills in missing stops and cuts overlaps. Messages and failed sources
 * gather across the reads.
 */
#include "core/ansi.h"
#include "guide.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

// The guide is read by a tolerant scanner of its own rather than a full XML
// reader: almost all of a large guide is programmes of channels the site does
// not list, and those are passed over by searching for their end tag, which
// keeps the parse well ahead of the decompression on the other thread. What
// is kept (the channels' names, the programmes of listed channels) is read
// element by element: CDATA, comments, entities and character references,
// attributes in either quote, and damage (a tag that never closes, an element
// cut off by the end of the data, a new <programme> before the end of the
// last) are each skipped or cut with a message.

namespace guide {

namespace {

constexpr size_t kBlock = 1 << 20;  // one read from the decompression thread
constexpr size_t kBlocks = 4;       // blocks in flight between the threads
constexpr size_t kBuffer = 2 << 20; // the scanner's window on the data
// Must stay below kBuffer: readTag() keeps an unfinished tag in the window, and more() gives up
// when the window is full.
constexpr size_t kTagCap = 64 << 10;
constexpr int kDisplayNames = 16;
constexpr int kNameCap = 512;
// Seconds given to a channel's last programme when it has no stop: a start of 1000 gets a stop of
// 4600.
constexpr qint64 kOpenEndedLength = 3600;
// Programmes kept per channel and source: eight days of five-minute
// programmes, twice over; a guide that lists more cannot grow the build.
constexpr size_t kProgrammeCap = 8192;

// Runs inner's reads (where the decompression happens) on a thread of its
// own, a few blocks ahead of the reader. A guide that ends within the first
// block is read on the calling thread alone.
class ThreadedInput : public GuideInput
{
public:
    // Fills the first block on the calling thread. If the input fails part way, the bytes already
    // read are still queued, and the failure is reported after them.
    explicit ThreadedInput(GuideInput &inner) : m_inner(inner)
    {
        Block first = newBlock();
        // A read may return less than asked for, so the loop goes on until the block is full or
        // the input ends.
        while (first.size < kBlock) {
            const qint64 n = m_inner.read(first.data.get() + first.size, qint64(kBlock - first.size));
            if (n <= 0) {
                m_ended = true;
                m_failed = n < 0;
                if (m_failed)
                    m_error = m_inner.errorText();
                break;
            }
            first.size += size_t(n);
        }
        if (first.size > 0)
            m_full.push_back(std::move(first));
        // Started last, when the mutex, the queues and the flags the thread uses have been
        // constructed.
        if (!m_ended)
            m_thread = std::thread([this] { produce(); });
    }
    // The stop flag is looked at between reads, so a read already under way finishes first. inner
    // must therefore outlive this object.
    ~ThreadedInput() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    qint64 read(char *data, qint64 size) override
    {
        // True on the first call as well, when both are 0 and no block has been taken yet.
        if (m_at == m_current.size) {
            std::unique_lock lock(m_mutex);
            // Hands the used block back and wakes the producer, which may be waiting for one.
            // Reusing blocks keeps memory at kBlocks of them.
            if (m_current.data) {
                m_current.size = 0;
                m_free.push_back(std::move(m_current));
                m_current = {};
                m_cv.notify_all();
            }
            m_cv.wait(lock, [this] { return !m_full.empty() || m_ended; });
            // Reached when the queue is empty, so blocks read before the end or a failure are
            // delivered first.
            if (m_full.empty())
                return m_failed ? -1 : 0;
            m_current = std::move(m_full.front());
            m_full.pop_front();
            m_at = 0;
        }
        // Copies without the lock, since m_current belongs to the reader alone. At most the rest
        // of one block is given, so short reads are normal.
        const qint64 n = std::min<qint64>(size, qint64(m_current.size - m_at));
        std::memcpy(data, m_current.data.get() + m_at, size_t(n));
        m_at += size_t(n);
        return n;
    }
    QString errorText() const override
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    struct Block
    {
        // Null marks a Block that holds no memory. size counts the bytes filled in, not the kBlock
        // bytes allocated.
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    // new char[] leaves the memory unset, which saves clearing a megabyte that the next read
    // overwrites.
    static Block newBlock() { return Block{std::unique_ptr<char[]>(new char[kBlock]), 0}; }

    // The thread's loop: get an empty block, fill it, queue it, until the input ends or the
    // destructor asks it to stop.
    void produce()
    {
        // Starts at 1 because the constructor allocated the first block. With kBlocks at 4, three
        // more are made at most, and after that the thread waits for one to come back.
        size_t made = 1;
        for (;;) {
            Block block;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return !m_free.empty() || made < kBlocks || m_stop; });
                if (m_stop)
                    return;
                if (!m_free.empty()) {
                    block = std::move(m_free.back());
                    m_free.pop_back();
                }
            }
            if (!block.data) {
                block = newBlock();
                ++made;
            }
            // The slow part runs without the lock, so the reader can go on emptying queued blocks
            // meanwhile.
            const qint64 n = m_inner.read(block.data.get(), qint64(kBlock));
            std::lock_guard lock(m_mutex);
            if (n <= 0) {
                m_ended = true;
                m_failed = n < 0;
                // The text is copied under the lock, so errorText() does not have to reach into
                // inner from the other thread.
                if (m_failed)
                    m_error = m_inner.errorText();
                m_cv.notify_all();
                return;
            }
            block.size = size_t(n);
            m_full.push_back(std::move(block));
            m_cv.notify_all();
        }
    }

    GuideInput &m_inner;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    // m_mutex guards both queues, the three flags and the error text once the thread runs.
    // m_current and m_at are left to the reading thread and need no lock.
    std::deque<Block> m_full;
    std::vector<Block> m_free;
    Block m_current;
    size_t m_at = 0;
    bool m_ended = false;
    bool m_failed = false;
    bool m_stop = false;
    QString m_error;
};

// Zero, surrogates and values above 0x10FFFF become U+FFFD, so the output stays valid UTF-8. As an
// example, 0xE9 takes the two-byte branch and gives C3 A9.
void appendUtf8(std::string &out, uint cp)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Text with the five named entities and character references resolved; an
// unknown or broken reference stays as written.
void appendDecoded(std::string &out, std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(s.substr(i));
            return;
        }
        out.append(s.substr(i, amp - i));
        const size_t semi = s.find(';', amp + 1);
        // A reference may have 11 characters between '&' and ';'. Anything longer is plain text
        // with a stray '&'.
        if (semi == std::string_view::npos || semi - amp > 12) {
            out += '&';
            i = amp + 1;
            continue;
        }
        const std::string_view name = s.substr(amp + 1, semi - amp - 1);
        bool known = true;
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            uint cp = 0;
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view num = name.substr(hex ? 2 : 1);
            // "&#;" and "&#x;" have no digits and stay as written.
            known = !num.empty();
            for (char c : num) {
                int v;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                else {
                    known = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + uint(v);
                // Holding the value just above the valid range prevents overflow on long numbers,
                // and appendUtf8() then writes U+FFFD: &#99999999; ends that way.
                if (cp > 0x10FFFF)
                    cp = 0x110000;
            }
            if (known)
                appendUtf8(out, cp);
        } else {
            known = false;
        }
        // Only the '&' is written and the scan resumes right behind it, so a good reference within
        // the failed stretch is still found: "&x&amp;" gives "&x&".
        if (!known) {
            out += '&';
            i = amp + 1;
            continue;
        }
        // Decoded text is not looked at again, so "&amp;lt;" gives "&lt;" and not "<".
        i = semi + 1;
    }
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A raw text made ready to keep: in UTF-8 (invalid bytes replaced), blanks
// trimmed and, for titles and names, runs of blanks made one space; cut at
// cap bytes (on a character's edge) with "…" when longer or when more of it
// was dropped while reading.
std::string settleText(const std::string &raw, bool latin1, bool oneLine, size_t cap, bool overflowed)
{
    QString text = latin1 ? Ansi::decode(QByteArrayView(raw.data(), qsizetype(raw.size())))
                          : QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    text.remove(QChar(0));
    text = oneLine ? text.simplified() : text.trimmed();
    QByteArray bytes = text.toUtf8();
    if (size_t(bytes.size()) > cap || overflowed) {
        static const char kEllipsis[] = "\xE2\x80\xA6";
        // The ellipsis takes three bytes, so the result stays within cap, which must be at least
        // 3. With a cap of 10 the cut is tried at byte 7; if that is the second byte of a
        // character begun at 6, the cut moves to 6 and the result has 9 bytes.
        qsizetype cut = std::min<qsizetype>(bytes.size(), qsizetype(cap) - 3);
        while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
        bytes.append(kEllipsis);
    }
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The attributes of a tag "<name a='1' b="2" ...>" one by one.
template <typename F> void forEachAttribute(std::string_view tag, F f)
{
    // Starts behind '<' and passes the element's name. The names and values given to f are
    // undecoded views into tag, usable as long as tag is unchanged.
    size_t i = 1;
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i;
    while (i < tag.size()) {
        while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '/'))
            ++i;
        const size_t nameAt = i;
        while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/')
            ++i;
        const std::string_view name = tag.substr(nameAt, i - nameAt);
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=') {
            // Nothing was consumed, as when standing on the closing '>', so one character is
            // stepped over to keep the loop moving. A name without '=' is dropped.
            if (name.empty())
                ++i;
            continue;
        }
        ++i;
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size())
            return;
        // A value without quotes runs to the next blank or '>'.
        const char q = tag[i];
        if (q != '"' && q != '\'') {
            const size_t at = i;
            while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '>')
                ++i;
            f(name, tag.substr(at, i - at));
            continue;
        }
        const size_t end = tag.find(q, i + 1);
        if (end == std::string_view::npos)
            return;
        f(name, tag.substr(i + 1, end - i - 1));
        i = end + 1;
    }
}

// Gives the same name for opening, closing and empty tags: "<desc>", "</desc>" and "<desc/>" all
// give "desc". The view points into tag and ends with its next change.
std::string_view tagName(std::string_view tag)
{
    size_t i = 1;
    if (i < tag.size() && tag[i] == '/')
        ++i;
    const size_t at = i;
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i;
    return tag.substr(at, i - at);
}

// Expects a tag as readTag() stores it, with the '>' as its last character.
bool selfClosing(std::string_view tag)
{
    return tag.size() >= 2 && tag[tag.size() - 2] == '/';
}

std::string attributeText(std::string_view value)
{
    std::string out;
    if (value.find('&') == std::string_view::npos)
        out.assign(value);
    else
        appendDecoded(out, value);
    return out;
}

// Prepares guide text for a message: at most 60 bytes, with control characters made blanks so that
// a message stays on one line.
std::string printable(std::string_view s)
{
    std::string out(s.substr(0, 60));
    for (char &c : out)
        if (uchar(c) < 0x20)
            c = ' ';
    if (s.size() > 60)
        out += "...";
    return out;
}

// The scanner's window on the data: a buffer refilled from the input, with
// what was passed over dropped, so it never holds more than kBuffer bytes.
class Scanner
{
public:
    explicit Scanner(GuideInput &input) : m_input(input), m_buf(new char[kBuffer]) {}

    // Position in the decompressed data, counted from its start; the messages give it as "at
    // byte".
    qint64 offset() const { return m_base + qint64(m_pos); }
    size_t available() const { return m_end - m_pos; }
    const char *here() const { return m_buf.get() + m_pos; }
    // Unchecked: call ensure(i + 1) first, as the byte may not have been read yet.
    char at(size_t i) const { return m_buf[m_pos + i]; }
    void skip(size_t n) { m_pos += n; }
    bool failed() const { return m_failed; }

    // Reads more behind what is there; false at the end of the data.
    bool more()
    {
        if (m_eof)
            return false;
        // Moves the unread bytes to the front of the buffer. Pointers taken from here() before a
        // call to more() are no longer valid after it.
        if (m_pos > 0) {
            std::memmove(m_buf.get(), m_buf.get() + m_pos, m_end - m_pos);
            m_base += qint64(m_pos);
            m_end -= m_pos;
            m_pos = 0;
        }
        // The window is full of unread bytes. This also gives false although the data has not
        // ended, so callers must not need more than kBuffer at once.
        if (m_end == kBuffer)
            return false;
        const qint64 n = m_input.read(m_buf.get() + m_end, qint64(kBuffer - m_end));
        if (n <= 0) {
            // From here on the input is not read again, whether it ended or failed; failed() tells
            // the two apart.
            m_eof = true;
            m_failed = n < 0;
            return false;
        }
        m_end += size_t(n);
        return true;
    }
    // Reads on until n bytes lie ahead. Near the end it gives false, and the shorter rest remains
    // available.
    bool ensure(size_t n)
    {
        while (available() < n)
            if (!more())
                return false;
        return true;
    }
    bool startsWith(std::string_view s)
    {
        return ensure(s.size()) && std::memcmp(here(), s.data(), s.size()) == 0;
    }

    // Moves to the next occurrence of needle (true), or to the end (false).
    bool seek(std::string_view needle)
    {
        for (;;) {
            const void *p = memmem(here(), available(), needle.data(), needle.size());
            if (p) {
                m_pos = size_t(static_cast<const char *>(p) - m_buf.get());
                return true;
            }
            // The needle may lie across two reads, so its length less one is held back: for
            // "</programme", 11 bytes, the last 10 stay in the window.
            const size_t keep = std::min(available(), needle.size() - 1);
            m_pos = m_end - keep;
            if (!more()) {
                m_pos = m_end;
                return false;
            }
        }
    }
    // Moves past the next occurrence of needle.
    bool skipPast(std::string_view needle)
    {
        if (!seek(needle))
            return false;
        m_pos += needle.size();
        return true;
    }
    // Moves to the next '<'; the text passed over goes to sink when given.
    bool seekTag(std::string *sink, size_t cap, bool *overflowed)
    {
        for (;;) {
            const void *p = std::memchr(here(), '<', available());
            const size_t n = p ? size_t(static_cast<const char *>(p) - here()) : available();
            if (sink) {
                // Text beyond cap is still passed over but no longer stored, so a huge element
                // costs no memory. overflowed must be given whenever sink is.
                const size_t room = sink->size() < cap ? cap - sink->size() : 0;
                sink->append(here(), std::min(n, room));
                if (n > room)
                    *overflowed = true;
            }
            m_pos += n;
            if (p)
                return true;
            if (!more())
                return false;
        }
    }
    // Moves past "]]>"; what comes before goes to sink when given.
    bool takeCdata(std::string *sink, size_t cap, bool *overflowed)
    {
        for (;;) {
            const void *p = memmem(here(), available(), "]]>", 3);
            size_t n = p ? size_t(static_cast<const char *>(p) - here()) : available();
            // The last two bytes could be the "]]" of an end mark still to come, so they wait in
            // the window for the next read.
            if (!p)
                n = n >= 2 ? n - 2 : 0;
            if (sink) {
                const size_t room = sink->size() < cap ? cap - sink->size() : 0;
                sink->append(here(), std::min(n, room));
                if (n > room)
                    *overflowed = true;
            }
            m_pos += n;
            if (p) {
                m_pos += 3;
                return true;
            }
            if (!more())
                return false;
        }
    }

    enum class Tag { Ok, End, Broken };
    // Reads the tag at '<' into tag, quotes respected. Broken: it never
    // closes (another '<' or kTagCap bytes come first); the scanner then
    // stands after the '<' it started at.
    Tag readTag(std::string &tag)
    {
        // Counted from m_pos and not from the buffer's start, because more() moves the data and
        // resets m_pos to 0 while the tag stays the same distance ahead.
        size_t rel = 1;
        char quote = 0;
        for (;;) {
            if (m_pos + rel >= m_end) {
                if (rel > kTagCap) {
                    m_pos += 1;
                    return Tag::Broken;
                }
                if (!more())
                    return Tag::End;
                continue;
            }
            const char c = m_buf[m_pos + rel];
            // Inside quotes '>' does not end the tag, so title="a>b" is read whole. A '<' there
            // means the quote was left open, as XML does not allow one in a value.
            if (quote) {
                if (c == quote)
                    quote = 0;
                else if (c == '<' || rel > kTagCap) {
                    m_pos += 1;
                    return Tag::Broken;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                // Steps over the opening '<' alone, so the next search finds the '<' that broke
                // this tag and can read it as a tag of its own.
                m_pos += 1;
                return Tag::Broken;
            }
            ++rel;
        }
        // The stored tag includes both angle brackets, which tagName(), selfClosing() and
        // forEachAttribute() count on.
        tag.assign(here(), rel + 1);
        m_pos += rel + 1;
        return Tag::Ok;
    }

private:
    GuideInput &m_input;
    std::unique_ptr<char[]> m_buf;
    // The unread bytes are those from m_pos up to m_end, and m_base is the offset in the data of
    // the buffer's first byte.
    size_t m_pos = 0;
    size_t m_end = 0;
    qint64 m_base = 0;
    bool m_eof = false;
    bool m_failed = false;
};

} // namespace

struct GuideSet::Private
{
    struct Channel
    {
        ListChannel list;
        Schedule programmes;
        int source = -1;     // the read that claimed it
        int strength = 0;    // 3 mapping, 2 tvg-id, 1 name
        std::string guideId; // the guide channel that claimed it
        // Set when the programmes come from an earlier build; finish() then leaves them as they
        // are.
        bool previous = false;
        // Makes the message about kProgrammeCap appear once for a channel and not for each
        // programme dropped.
        bool capped = false;
    };

    qint64 now = 0;
    qint64 windowStart = 0;
    qint64 windowEnd = 0;
    std::vector<Channel> channels;
    QHash<QString, int> byTvgId;   // lower-case tvg-id
    QHash<QString, int> byName;    // normalised name
    QHash<QString, int> byMapping; // guide channel id as written
    QStringList messages;
    QStringList failed;
    // Numbers the reads, so decide() can tell a claim of this read from one of an earlier source.
    int sources = 0;

    // One read.
    struct Read
    {
        QString name;
        int index = 0;
        int problems = 0;
        bool latin1 = false;
        bool sawTv = false;
        // Remembers decisions, refusals included, so a guide channel the list lacks is looked up
        // once and not for each of its programmes.
        std::unordered_map<std::string, int> target; // guide id -> list channel or -1
        std::unordered_set<std::string> declared;
        // The id last asked for and its answer: runs of programmes of one channel need just a
        // string comparison.
        std::string lastId;
        int lastTarget = -1;
    };

    void note(Read &r, qint64 offset, const QString &text)
    {
        // Counts on past kMessageCap without storing, and read() uses the total to say how many
        // were left out.
        if (++r.problems > kMessageCap)
            return;
        if (offset < 0)
            messages << QStringLiteral("%1: %2").arg(r.name, text);
        else
            messages << QStringLiteral("%1: at byte %2: %3").arg(r.name).arg(offset).arg(text);
    }

    // An empty key gives no match, so a programme without a channel attribute goes nowhere.
    int lookup(const QHash<QString, int> &h, const QString &key) const
    {
        return key.isEmpty() ? -1 : h.value(key, -1);
    }

    // The list channel a guide channel goes to, or -1; claims it.
    int decide(Read &r, const std::string &id, const QStringList &names)
    {
        const QString qid = QString::fromUtf8(id.data(), qsizetype(id.size()));
        // Tries the mapping first, with the id exactly as written, then the tvg-id without regard
        // to case, then the display names in their order. The strength records which one matched.
        int t = lookup(byMapping, qid);
        int strength = 3;
        if (t < 0) {
            t = lookup(byTvgId, qid.toLower());
            strength = 2;
        }
        if (t < 0) {
            strength = 1;
            for (const QString &n : names)
                if ((t = lookup(byName, normaliseName(n))) >= 0)
                    break;
        }
        if (t < 0)
            return -1;
        Channel &c = channels[size_t(t)];
        // An earlier source that delivered programmes keeps the channel. One that claimed it and
        // delivered none gives way to this read.
        if (c.source >= 0 && c.source != r.index && !c.programmes.empty())
            return -1;
        // Two channels of the same guide want one list channel. The first stays unless the new
        // match is stronger: a guide channel matched by name, strength 1, loses to one matched by
        // tvg-id, strength 2.
        if (c.source == r.index && c.guideId != id) {
            if (c.strength >= strength) {
                note(r, -1,
                     QStringLiteral("guide channels \"%1\" and \"%2\" both match \"%3\"; the first is kept")
                         .arg(QString::fromStdString(c.guideId), qid, c.list.name));
                return -1;
            }
            // The loser is set to -1 in both caches and its programmes are cleared, otherwise two
            // guide channels would end up mixed in one schedule.
            r.target[c.guideId] = -1;
            if (r.lastId == c.guideId)
                r.lastTarget = -1;
            c.programmes.clear();
        }
        c.source = r.index;
        c.strength = strength;
        c.guideId = id;
        return t;
    }

    // Resolves the channel of a programme, asking decide() the first time an id appears in this
    // read.
    int targetOf(Read &r, std::string_view id)
    {
        if (id == r.lastId)
            return r.lastTarget;
        std::string key(id);
        auto it = r.target.find(key);
        // No names are known here, so an undeclared channel can match by mapping or tvg-id alone.
        // A -1 stored now is decided again if its declaration follows.
        int t = it != r.target.end() ? it->second : (r.target[key] = decide(r, key, {}));
        r.lastId = std::move(key);
        r.lastTarget = t;
        return t;
    }

    // Done means the end tag was read, Truncated that the data ran out. After Interrupted the
    // scanner still stands at the '<' of the next channel or programme, so the main loop reads it
    // normally.
    enum class Child { Done, Truncated, Interrupted };

    // Reads the children of an element up to its end tag endTag ("</channel"
    // or "</programme"); the text of the first child named in wanted goes to
    // the matching string.
    struct Capture
    {
        const char *element;
        std::string *text;
        bool *overflowed;
        size_t cap;
        bool many = false; // every occurrence (display names), else the first
        std::vector<std::string> *all = nullptr;
    };

    // Works from one '<' to the next: the text in between goes to the current capture, then the
    // markup there decides whether to go on, switch captures or finish. Nesting is not tracked;
    // the first end tag named element ends it.
    Child readChildren(Scanner &s, Read &r, std::string_view element, Capture *captures, int count)
    {
        std::string tag;
        std::string segment;
        Capture *current = nullptr;
        std::vector<bool> seen(size_t(count), false);
        bool overflow = false;
        // Decodes the text gathered since the last tag and adds what fits. CDATA takes another
        // path, as its content must not be decoded.
        auto flush = [&] {
            if (current && !segment.empty()) {
                const size_t room =
                    current->text->size() < current->cap ? current->cap - current->text->size() : 0;
                std::string decoded;
                appendDecoded(decoded, segment);
                if (decoded.size() > room)
                    *current->overflowed = true;
                current->text->append(decoded, 0, std::min(room, decoded.size()));
            }
            if (overflow && current)
                *current->overflowed = true;
            segment.clear();
            overflow = false;
        };
        for (;;) {
            // Without a current capture the text is passed over unstored. With one, the raw run is
            // limited to slightly over cap, so its size is bounded before decoding.
            const bool more =
                s.seekTag(current ? &segment : nullptr, current ? current->cap + 64 : 0, &overflow);
            // Must run before the markup is looked at, since that may change current and the text
            // belongs to the old one.
            flush();
            if (!more)
                return Child::Truncated;
            if (s.startsWith("<![CDATA[")) {
                s.skip(9);
                bool over = false;
                const size_t room =
                    current
                        ? (current->text->size() < current->cap ? current->cap - current->text->size() : 0)
                        : 0;
                std::string cdata;
                if (!s.takeCdata(current ? &cdata : nullptr, room, &over))
                    return Child::Truncated;
                if (current) {
                    // Added as it stands: "&amp;" inside CDATA remains five characters.
                    current->text->append(cdata);
                    if (over)
                        *current->overflowed = true;
                }
                continue;
            }
            if (s.startsWith("<!--")) {
                if (!s.skipPast("-->"))
                    return Child::Truncated;
                continue;
            }
            // Also checks the character behind the name, so "<channel" does not match a longer
            // name such as "<channels".
            auto opens = [&](std::string_view open) {
                if (!s.startsWith(open) || !s.ensure(open.size() + 1))
                    return false;
                const char next = s.at(open.size());
                return isSpace(next) || next == '>' || next == '/';
            };
            // Tested before readTag(), which would consume the tag and lose the element that
            // begins here.
            if (opens("<programme") || opens("<channel")) {
                note(r, s.offset(),
                     QStringLiteral("<%1> not closed before the next element; cut there")
                         .arg(QString::fromLatin1(element.data(), qsizetype(element.size()))));
                return Child::Interrupted;
            }
            const qint64 at = s.offset();
            const Scanner::Tag t = s.readTag(tag);
            if (t == Scanner::Tag::End)
                return Child::Truncated;
            if (t == Scanner::Tag::Broken) {
                note(r, at, QStringLiteral("a tag that does not close; skipped"));
                // Passes over the remains of the broken tag with no sink, so they do not turn up
                // in a title.
                if (!s.seekTag(nullptr, 0, nullptr))
                    return Child::Truncated;
                continue;
            }
            const std::string_view name = tagName(tag);
            if (tag[1] == '/') {
                if (name == element)
                    return Child::Done;
                if (current && name == current->element)
                    current = nullptr;
                continue;
            }
            if (tag[1] == '!' || tag[1] == '?')
                continue;
            // Neither ends a capture nor counts as seen: <br/> inside a description changes
            // nothing, and an empty <title/> leaves room for a later title with text.
            if (selfClosing(tag))
                continue;
            // Markup inside a text (a <b> in a description) leaves the text
            // going; another child of the element ends it.
            for (int i = 0; i < count; ++i) {
                Capture &c = captures[i];
                if (name != c.element)
                    continue;
                // Cleared before the test for repeats, so the text of a second <title> is passed
                // over and not added to the first.
                current = nullptr;
                if (c.many || !seen[size_t(i)]) {
                    seen[size_t(i)] = true;
                    if (c.many) {
                        // Leaving with current at null passes over the text of names beyond
                        // kDisplayNames.
                        if (c.all->size() >= size_t(kDisplayNames))
                            break;
                        c.all->emplace_back();
                        // Taken anew for each name, as growing the vector may move the strings it
                        // holds.
                        c.text = &c.all->back();
                    }
                    current = &c;
                }
                break;
            }
        }
    }

    // Reads a channel's id and display names, then settles which list channel it feeds. A
    // declaration cut off by the end of the data claims nothing.
    void readChannel(Scanner &s, Read &r, const std::string &tag, qint64 at)
    {
        std::string id;
        forEachAttribute(tag, [&](std::string_view k, std::string_view v) {
            if (k == "id")
                id = attributeText(v);
        });
        std::vector<std::string> names;
        bool over = false;
        // Gives the capture a valid target until the first display-name points it at a string in
        // names.
        std::string unused;
        Capture c{"display-name", &unused, &over, size_t(kNameCap), true, &names};
        Child result = Child::Done;
        // An empty tag has no end tag to wait for; reading on would take the elements behind it
        // for its children.
        if (!selfClosing(tag))
            result = readChildren(s, r, "channel", &c, 1);
        if (result == Child::Truncated)
            return;
        if (id.empty()) {
            note(r, at, QStringLiteral("a channel without an id; skipped"));
            return;
        }
        // Kept apart from target, which may already hold this id because programmes can come
        // before the declaration.
        if (!r.declared.insert(id).second) {
            note(r, at,
                 QStringLiteral("channel \"%1\" is declared again; the first is kept")
                     .arg(QString::fromStdString(printable(id))));
            return;
        }
        auto it = r.target.find(id);
        // A claim made by earlier programmes stands. A stored -1 goes on to decide(), which now
        // has the names to try.
        if (it != r.target.end() && it->second >= 0)
            return;
        QStringList qnames;
        for (const std::string &n : names)
            qnames << QString::fromStdString(settleText(n, r.latin1, true, kNameCap, false));
        r.target[id] = decide(r, id, qnames);
        // The shortcut may still hold the old -1 for this id, which would turn away the programmes
        // that follow.
        if (r.lastId == id)
            r.lastTarget = r.target[id];
    }

    // Searches for the end tag without reading the children, the quick way for programmes that are
    // not kept. The '>' left behind does no harm, as the main loop looks for the next '<'.
    void skipProgramme(Scanner &s, const std::string &tag)
    {
        if (!selfClosing(tag))
            s.skipPast("</programme");
    }

    // Tests the cheap things first: channel, times and window need only the tag, and most of the
    // work on title and description is spared when one of them rules the programme out.
    void readProgramme(Scanner &s, Read &r, const std::string &tag, qint64 at)
    {
        // Views into tag, still good after the children are read because readChildren() uses a tag
        // buffer of its own.
        std::string_view channel, start, stop;
        forEachAttribute(tag, [&](std::string_view k, std::string_view v) {
            if (k == "channel")
                channel = v;
            else if (k == "start")
                start = v;
            else if (k == "stop")
                stop = v;
        });
        // Declared outside the block because channel may point into it until the method returns.
        std::string decodedChannel;
        if (channel.find('&') != std::string_view::npos) {
            decodedChannel = attributeText(channel);
            channel = decodedChannel;
        }
        const int t = targetOf(r, channel);
        if (t < 0)
            return skipProgramme(s, tag);
        Programme p;
        const char *why = nullptr;
        if (!parseXmltvTime(start, &p.start, &why)) {
            note(r, at,
                 QStringLiteral("a programme of \"%1\" with %2 as its start (\"%3\"); skipped")
                     .arg(QString::fromStdString(printable(channel)), QLatin1String(why),
                          QString::fromStdString(printable(start))));
            return skipProgramme(s, tag);
        }
        // A bad stop does not cost the programme: 0 means open, and settle() fills it in later.
        if (!stop.empty() && !parseXmltvTime(stop, &p.stop, &why)) {
            note(r, at,
                 QStringLiteral("a programme of \"%1\" with %2 as its stop (\"%3\"); the next start ends it")
                     .arg(QString::fromStdString(printable(channel)), QLatin1String(why),
                          QString::fromStdString(printable(stop))));
            p.stop = 0;
        }
        // A stop at or before the start is treated as missing.
        if (p.stop != 0 && p.stop <= p.start)
            p.stop = 0;
        // Drops what starts after the window or ended before it. The end of an open programme is
        // unknown, so it gets a margin: were kWindowBefore 3600 and now 100000, windowStart is
        // 96400 and an open start before 92800 is dropped.
        if (p.start >= windowEnd || (p.stop != 0 && p.stop <= windowStart) ||
            (p.stop == 0 && p.start < windowStart - kWindowBefore))
            return skipProgramme(s, tag);
        std::string title, desc;
        bool titleOver = false, descOver = false;
        // Collects twice the length that is kept, so blanks that settleText() removes do not use
        // up the room for text.
        Capture c[] = {{"title", &title, &titleOver, size_t(kTitleCap) * 2},
                       {"desc", &desc, &descOver, size_t(kDescCap) * 2}};
        if (!selfClosing(tag)) {
            const Child result = readChildren(s, r, "programme", c, 2);
            // Only a programme cut off by the end of the data is dropped; one interrupted by the
            // next element is kept with the text it has.
            if (result == Child::Truncated) {
                note(r, s.offset(),
                     QStringLiteral("the data ends inside a programme of \"%1\"; it is dropped")
                         .arg(QString::fromStdString(printable(channel))));
                return;
            }
        }
        p.title = settleText(title, r.latin1, true, size_t(kTitleCap), titleOver);
        p.desc = settleText(desc, r.latin1, false, size_t(kDescCap), descOver);
        // Looked up again: a stronger match met inside this programme's
        // children cannot happen, but a channel declared after its first
        // programmes may have moved the claim.
        if (targetOf(r, channel) != t)
            return;
        Schedule &kept = channels[size_t(t)].programmes;
        if (kept.size() >= kProgrammeCap) {
            if (!channels[size_t(t)].capped)
                note(r, at,
                     QStringLiteral("more than %1 programmes of \"%2\"; the rest are dropped")
                         .arg(kProgrammeCap)
                         .arg(QString::fromStdString(printable(channel))));
            channels[size_t(t)].capped = true;
            return;
        }
        kept.push_back(std::move(p));
    }

    // Sets latin1 for a handful of single-byte encodings, compared without case. With another
    // name, or none, the text is read as UTF-8.
    void readDeclaration(Read &r, const std::string &tag)
    {
        forEachAttribute(tag, [&](std::string_view k, std::string_view v) {
            if (k != "encoding")
                return;
            std::string e(v);
            std::transform(e.begin(), e.end(), e.begin(), [](char c) { return char(tolower(uchar(c))); });
            r.latin1 = e == "iso-8859-1" || e == "latin1" || e == "latin-1" || e == "iso-8859-15" ||
                       e == "windows-1252" || e == "cp1252";
        });
    }

    // Walks the top level of the guide and hands channels and programmes to their readers. It
    // returns false for a failed read or a guide without <tv>, but what was stored before that
    // stays.
    bool read(GuideInput &input, const QString &sourceName)
    {
        Read r;
        r.name = sourceName;
        r.index = sources++;
        // Declared before the scanner that refers to it, and so destroyed after it.
        ThreadedInput threaded(input);
        Scanner s(threaded);
        std::string tag;
        bool ended = false;
        while (!ended) {
            if (!s.seekTag(nullptr, 0, nullptr))
                break;
            if (!s.ensure(2))
                break;
            const char c = s.at(1);
            // Comments and CDATA are passed over whole, so a <programme> commented out is not read
            // as one.
            if (c == '!') {
                if (s.startsWith("<!--"))
                    ended = !s.skipPast("-->");
                else if (s.startsWith("<![CDATA["))
                    ended = !s.skipPast("]]>");
                else
                    ended = !s.skipPast(">");
                continue;
            }
            const qint64 at = s.offset();
            const Scanner::Tag t = s.readTag(tag);
            if (t == Scanner::Tag::End)
                break;
            if (t == Scanner::Tag::Broken) {
                note(r, at, QStringLiteral("a tag that does not close; skipped"));
                continue;
            }
            if (c == '?') {
                if (tag.compare(0, 5, "<?xml") == 0)
                    readDeclaration(r, tag);
                continue;
            }
            // Stray end tags, </tv> among them, need no action, as no nesting is kept at this
            // level.
            if (c == '/')
                continue;
            const std::string_view name = tagName(tag);
            if (name == "programme")
                readProgramme(s, r, tag, at);
            else if (name == "channel")
                readChannel(s, r, tag, at);
            else if (name == "tv")
                r.sawTv = true;
        }
        bool ok = true;
        if (s.failed()) {
            ok = false;
            QString why = threaded.errorText();
            if (why.isEmpty())
                why = QStringLiteral("read error");
            messages << QStringLiteral("%1: %2 after %3 bytes; what came before it is kept")
                            .arg(sourceName, why)
                            .arg(s.offset());
        } else if (!r.sawTv) {
            ok = false;
            messages << QStringLiteral("%1: not an XMLTV guide (no <tv> element)").arg(sourceName);
        }
        if (r.problems > kMessageCap)
            messages << QStringLiteral("%1: %2 more problems not listed")
                            .arg(sourceName)
                            .arg(r.problems - kMessageCap);
        return ok;
    }

    // Leaves the list sorted by start, free of overlaps and with a stop in each programme, the
    // form the page's script needs.
    void settle(Schedule &list)
    {
        // A stable sort keeps programmes with equal starts in reading order, so the loop below
        // keeps the one read first.
        std::stable_sort(list.begin(), list.end(),
                         [](const Programme &a, const Programme &b) { return a.start < b.start; });
        Schedule out;
        out.reserve(list.size());
        for (Programme &p : list) {
            if (!out.empty() && out.back().start == p.start)
                continue;
            out.push_back(std::move(p));
        }
        // Works on the sorted list: an open programme runs to the next start, and one that
        // overlaps is cut there. Programmes at 100 (open), 200 to 450 and 400 (open) become 100 to
        // 200, 200 to 400 and 400 to 4000.
        for (size_t i = 0; i < out.size(); ++i) {
            const bool last = i + 1 == out.size();
            if (out[i].stop == 0)
                out[i].stop = last ? out[i].start + kOpenEndedLength : out[i + 1].start;
            else if (!last && out[i].stop > out[i + 1].start)
                out[i].stop = out[i + 1].start;
        }
        // Comes after the stops are settled, since open programmes were let in by their start
        // alone and may turn out to end before the window.
        list.clear();
        for (Programme &p : out)
            if (p.stop > windowStart && p.start < windowEnd)
                list.push_back(std::move(p));
        list.shrink_to_fit();
    }
};

// Makes the key by which channel names are compared: "News One (1080p) HD" gives "newsone". Both
// sides of a comparison must go through it.
QString normaliseName(const QString &name)
{
    static const QRegularExpression tag(
        QStringLiteral(R"(\s*[\(\[]?\s*(\d{3,4}\s*[pi]|[fu]?hd|sd|hq|[248]k|hevc|h\.?26[45])\s*[\)\]]?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = name.trimmed();
    // Takes one quality mark off the end per round, three at most. In the example "HD" goes first
    // and "(1080p)" second.
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch m = tag.match(s);
        // A name that is nothing but such a mark, like "HD", is kept, otherwise its key would be
        // empty and could not match.
        if (!m.hasMatch() || m.capturedStart() == 0)
            break;
        s.truncate(m.capturedStart());
    }
    // KD splits an accented letter into the letter and its mark. The mark is no letter and is
    // dropped below with blanks and signs, so "Télé 1" gives "tele1".
    const QString decomposed = s.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

// Fixes the time window and builds the lookup tables. A channel's index is its place in the given
// list, and keepPrevious() and schedule() take that index.
GuideSet::GuideSet(QList<ListChannel> channels, QHash<QString, QString> mapping, qint64 now)
    : d(std::make_unique<Private>())
{
    d->now = now;
    d->windowStart = now - kWindowBefore;
    d->windowEnd = now + kWindowAfter;
    for (const ListChannel &c : channels) {
        Private::Channel ch;
        ch.list = c;
        const int index = int(d->channels.size());
        d->channels.push_back(std::move(ch));
        // The first channel with a given tvg-id or name key holds it; later ones with the same key
        // stay in the list but are not found by it.
        if (!c.tvgId.isEmpty() && !d->byTvgId.contains(c.tvgId.toLower()))
            d->byTvgId.insert(c.tvgId.toLower(), index);
        const QString key = normaliseName(c.name);
        if (!key.isEmpty() && !d->byName.contains(key))
            d->byName.insert(key, index);
    }
    // Runs after the loop above because it looks its targets up in those tables, by tvg-id first
    // and by name second. The guide's id keeps its case.
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        int t = d->byTvgId.value(it.value().toLower(), -1);
        if (t < 0)
            t = d->byName.value(normaliseName(it.value()), -1);
        if (t >= 0)
            d->byMapping.insert(it.key(), t);
        else
            d->messages
                << QStringLiteral("guide mapping: \"%1\" names no TV channel of the list").arg(it.value());
    }
}

GuideSet::~GuideSet() = default;

// A failed source is listed by name, yet the programmes read before the failure remain with their
// channels.
bool GuideSet::read(GuideInput &input, const QString &sourceName)
{
    const bool ok = d->read(input, sourceName);
    if (!ok)
        d->failed << sourceName;
    return ok;
}

// Takes an http or https address or a local path. A path without a colon gives itself as the
// scheme, matches neither and is opened as a file.
bool GuideSet::readSource(const QString &source, const QString &tempDir, qint64 maxBytes)
{
    const QString scheme = source.section(QLatin1Char(':'), 0, 0).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        auto input = openGuideFile(source);
        return read(*input, source);
    }
    // Removed again when this object goes out of scope, which is after the input reading it has
    // been destroyed.
    QTemporaryFile file(QDir(tempDir).filePath(QStringLiteral("guide-XXXXXX")));
    QString error;
    if (!file.open()) {
        error = QStringLiteral("cannot fetch %1: cannot make a file in %2").arg(source, tempDir);
    } else {
        // Closed but still on disk: the name is reserved, and downloadGuide() replaces the file at
        // that path.
        file.close();
        if (downloadGuide(source, file.fileName(), &error, maxBytes)) {
            auto input = openGuideFile(file.fileName());
            // Passes source as the name, so messages show the address and not the temporary file.
            return read(*input, source);
        }
    }
    d->messages << error;
    d->failed << source;
    return false;
}

const QStringList &GuideSet::failedSources() const
{
    return d->failed;
}

// To be called once the last source is read. Schedules from keepPrevious() are left out, as they
// were filtered there.
void GuideSet::finish()
{
    for (Private::Channel &c : d->channels)
        if (!c.previous)
            d->settle(c.programmes);
}

// Replaces whatever the channel holds with the part of previous that still falls in the window, in
// the order given. False means nothing was left, and the channel is then empty. index must be
// within the list.
bool GuideSet::keepPrevious(int index, const Schedule &previous)
{
    Private::Channel &c = d->channels[size_t(index)];
    c.programmes.clear();
    for (const Programme &p : previous)
        if (p.stop > d->windowStart && p.start < d->windowEnd && p.stop > p.start)
            c.programmes.push_back(p);
    c.previous = !c.programmes.empty();
    return c.previous;
}

int GuideSet::channelCount() const
{
    return int(d->channels.size());
}

// Refers to the stored schedule, which later calls to read(), finish() or keepPrevious() may
// change.
const Schedule &GuideSet::schedule(int index) const
{
    return d->channels[size_t(index)].programmes;
}

// Counts channels that hold programmes; one claimed by a guide that gave it none is listed by
// unmatched() instead.
int GuideSet::matchedCount() const
{
    return int(std::count_if(d->channels.begin(), d->channels.end(),
                             [](const Private::Channel &c) { return !c.programmes.empty(); }));
}

QStringList GuideSet::unmatched() const
{
    QStringList out;
    for (const Private::Channel &c : d->channels)
        if (c.programmes.empty())
            out << c.list.name;
    return out;
}

const QStringList &GuideSet::messages() const
{
    return d->messages;
}

qint64 GuideSet::now() const
{
    return d->now;
}

} // namespace guide
