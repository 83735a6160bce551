#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <span>
#include <vector>

// Finds the rows of a list whose texts hold given words, ignoring case and
// accents: the search behind the directory windows' filter box.
//
// Each row is a few texts (its parts: the list's visible columns); a word
// matches inside one part only, never across two parts or two rows. Rows are
// numbered 0, 1, ... in the order they are added and are folded (see fold())
// once, when added; searches then read the folded texts, UTF-8, one run of
// bytes for all rows, front to back.
//
// Memory: the folded texts, about one byte a character, and four bytes a row.
// A plain value; not shared between threads.
class ChannelWordIndex
{
public:
    // text without accents and case: canonical decomposition (NFD), combining
    // marks dropped, case folded. "Café" and "CAFE" both give "cafe".
    static QString fold(QStringView text);
    // The words of a filter text: separated by any blank, folded, in UTF-8,
    // each once, in the order typed. A text of blanks has none.
    static QList<QByteArray> words(QStringView text);

    int rowCount() const { return m_rowStart.empty() ? 0 : int(m_rowStart.size()) - 1; }
    bool isEmpty() const { return rowCount() == 0; }

    // Adds the next row (number rowCount()), made of parts.
    void addRow(std::span<const QStringView> parts);
    // Gives back the room kept for more rows, after a run of addRow().
    void squeeze();
    void clear();

    // Whether row (0..rowCount() - 1) holds word (folded, UTF-8; no blank).
    bool contains(int row, const QByteArray &word) const;
    // match holds a flag for each row. For the rows from `from` on whose flag
    // is set, clears it where the row misses one of words; flags before
    // `from` stay as they are.
    void keepMatching(std::vector<char> &match, QList<QByteArray> words, int from = 0) const;

private:
    void keepRowsHolding(std::vector<char> &match, const QByteArray &word, int from) const;
    // Makes m_folded hold at least used + bytes bytes.
    void makeRoom(qsizetype used, qsizetype bytes);

    // The folded rows, each part ended by a separator; m_folded may hold
    // spare room beyond the last row's end.
    QByteArray m_folded;
    // Start of each row's text in m_folded, and the end of the last.
    std::vector<quint32> m_rowStart;
};
