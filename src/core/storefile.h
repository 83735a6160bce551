#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The rules the program's own JSON files in the working folder share
// (channels.json, titles.json): read whole, or moved aside when damaged, and
// written whole and atomically.
//
// read(): a missing file is NoFile; a file that is not a plain file or cannot
// be read is Failed (errorString() says why) and must then never be written,
// so it stays as it is; at most maxSize + 1 bytes are read. The bytes go to
// accept(), which returns false (and a reason) for a damaged file: the file is
// renamed to "<path>.bad" (replacing an older one) and the result is
// MovedAside, or Failed when it cannot be moved.
//
// write(): QSaveFile, so a crash or a full disk leaves the old file; false
// and errorString() when it fails. A Failed file is never written.
//
// A plain object for one thread; no signals.
class StoreFile
{
public:
    enum class Loaded {
        Read,       // accept() took the bytes (perhaps blanks alone)
        NoFile,     // no file
        MovedAside, // a damaged file, now "<path>.bad"
        Failed      // unreadable, or damaged and not moved aside: nothing is written
    };
    using Accept = std::function<bool(const QByteArray &bytes, QString *why)>;

    explicit StoreFile(const QString &path) : m_path(path) {}

    QString path() const { return m_path; }
    Loaded loaded() const { return m_loaded; }
    QString errorString() const { return m_error; }

    Loaded read(qint64 maxSize, const Accept &accept);
    bool write(const QByteArray &bytes);

private:
    QString m_path;
    Loaded m_loaded = Loaded::NoFile;
    QString m_error;
};
