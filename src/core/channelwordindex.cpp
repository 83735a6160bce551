#include "core/channelwordindex.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Ends each part of a row's folded text. Words never hold a blank, so no
// word can match across two parts, nor across two rows.
constexpr char kPartSeparator = '\n';

// The fold of one character below U+0100 as UTF-8 bytes: fold() of the
// character alone. Folding such characters one at a time gives the fold of
// their whole text (none of them is a combining mark, and case folding looks
// at no neighbour), so a row of them folds by table.
struct Latin1Fold
{
    std::array<char, 8> bytes{};
    quint8 size = 0;
    bool byTable = true;
};

const std::array<Latin1Fold, 256> &latin1Folds()
{
    static const std::array<Latin1Fold, 256> table = [] {
        std::array<Latin1Fold, 256> folds;
        for (int c = 0; c < 256; ++c) {
            const QChar ch{char16_t(c)};
            const QByteArray utf8 = ChannelWordIndex::fold(QStringView(&ch, 1)).toUtf8();
            Latin1Fold &fold = folds[size_t(c)];
            fold.byTable = utf8.size() <= qsizetype(fold.bytes.size());
            if (fold.byTable) {
                std::memcpy(fold.bytes.data(), utf8.constData(), size_t(utf8.size()));
                fold.size = quint8(utf8.size());
            }
        }
        return folds;
    }();
    return table;
}

} // namespace

QString ChannelWordIndex::fold(QStringView text)
{
    QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : std::as_const(decomposed)) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            out.append(c);
    }
    return out.toCaseFolded();
}

QList<QByteArray> ChannelWordIndex::words(QStringView text)
{
    QList<QByteArray> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text[i].isSpace();
        if (!blank && start < 0)
            start = i;
        if (blank && start >= 0) {
            const QByteArray folded = fold(text.mid(start, i - start)).toUtf8();
            if (!folded.isEmpty() && !words.contains(folded))
                words.append(folded);
            start = -1;
        }
    }
    return words;
}

void ChannelWordIndex::makeRoom(qsizetype used, qsizetype bytes)
{
    // Grows by halves at least, so adding rows one by one stays linear.
    if (used + bytes > m_folded.size())
        m_folded.resize(std::max(used + bytes, m_folded.size() + m_folded.size() / 2));
}

void ChannelWordIndex::addRow(std::span<const QStringView> parts)
{
    if (m_rowStart.empty())
        m_rowStart.push_back(0);
    const std::array<Latin1Fold, 256> &folds = latin1Folds();
    const qsizetype rowStart = m_rowStart.back();
    qsizetype used = rowStart;
    bool byTable = true;
    for (QStringView text : parts) {
        // A character folds to at most 8 bytes.
        makeRoom(used, text.size() * 8 + 1);
        char *out = m_folded.data() + used;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x100 || !folds[u].byTable) {
                byTable = false;
                break;
            }
            const Latin1Fold &fold = folds[u];
            std::memcpy(out, fold.bytes.data(), fold.bytes.size());
            out += fold.size;
        }
        if (!byTable)
            break;
        *out++ = kPartSeparator;
        used = out - m_folded.data();
    }
    if (!byTable) {
        // Characters beyond Latin-1 (the code page's quotes, dashes, euro
        // sign...): the whole row folds as one text.
        QString joined;
        for (QStringView text : parts) {
            joined.append(text);
            joined.append(QLatin1Char(kPartSeparator));
        }
        const QByteArray folded = fold(joined).toUtf8();
        makeRoom(rowStart, folded.size());
        std::memcpy(m_folded.data() + rowStart, folded.constData(), size_t(folded.size()));
        used = rowStart + folded.size();
    }
    m_rowStart.push_back(quint32(used));
}

void ChannelWordIndex::squeeze()
{
    m_folded.resize(m_rowStart.empty() ? 0 : qsizetype(m_rowStart.back()));
    m_folded.squeeze();
    m_rowStart.shrink_to_fit();
}

void ChannelWordIndex::clear()
{
    m_folded = QByteArray();
    m_rowStart = {};
}

bool ChannelWordIndex::contains(int row, const QByteArray &word) const
{
    const char *text = m_folded.constData() + m_rowStart[size_t(row)];
    const size_t length = m_rowStart[size_t(row) + 1] - m_rowStart[size_t(row)];
    // UTF-8 is self-synchronising: a byte match of a whole encoded word is a
    // match of its characters.
    return memmem(text, length, word.constData(), size_t(word.size())) != nullptr;
}

void ChannelWordIndex::keepMatching(std::vector<char> &match, QList<QByteArray> words, int from) const
{
    if (words.isEmpty())
        return;
    // The longest word is the rarest, so it goes first and leaves the fewest
    // rows to the others.
    std::stable_sort(words.begin(), words.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    for (const QByteArray &word : std::as_const(words)) {
        const auto first = match.begin() + from;
        const size_t candidates = size_t(std::count_if(first, match.end(), [](char m) { return m != 0; }));
        if (candidates == 0)
            return;
        if (candidates * 16 > size_t(match.end() - first)) {
            keepRowsHolding(match, word, from);
            continue;
        }
        // Few rows left: search just those, in row order, so the folded texts
        // are read front to back.
        for (size_t row = size_t(from); row < match.size(); ++row) {
            if (match[row] && !contains(int(row), word))
                match[row] = 0;
        }
    }
}

void ChannelWordIndex::keepRowsHolding(std::vector<char> &match, const QByteArray &word, int from) const
{
    // One search through the folded texts of all rows from `from` on: the
    // search skips rows without the word at the speed of memory.
    const char *begin = m_folded.constData();
    const char *end = begin + m_rowStart.back();
    const char *at = begin + m_rowStart[size_t(from)];
    auto rowStart = m_rowStart.begin() + from;
    while (at < end) {
        const char *hit =
            static_cast<const char *>(memmem(at, size_t(end - at), word.constData(), size_t(word.size())));
        if (!hit)
            break;
        // The row holding the hit; rows lie in the buffer in row order.
        rowStart = std::upper_bound(rowStart, m_rowStart.end(), quint32(hit - begin)) - 1;
        char &flag = match[size_t(rowStart - m_rowStart.begin())];
        if (flag)
            flag = 2;
        at = begin + *(rowStart + 1);
    }
    for (auto it = match.begin() + from; it != match.end(); ++it)
        *it = *it == 2 ? 1 : 0;
}
