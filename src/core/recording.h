#pragma once

#include <QDateTime>
#include <QString>

// Where recordings go and what their files are called. Plain functions; any
// thread.
namespace Recording {

// The most UTF-8 bytes a station's name keeps in a file name (file systems
// allow 255 bytes for the whole name).
constexpr int kMaxNameBytes = 120;
// " (2)" up to " (999)" make a name unique; beyond that there is no free name.
constexpr int kMaxCopies = 999;

// "$XDG_MUSIC_DIR/ZIRKO!": the environment's XDG_MUSIC_DIR when it is an
// absolute path, else the music folder of the user's XDG user dirs, else
// "~/Music". The folder need not exist (it is made when the user first
// records).
QString folder();

// A station's name made fit for a file name: "/" and "\" become "-"; the
// characters other systems refuse in names (: * ? " < > |), control and
// format characters, line breaks and blanks of every kind become single
// spaces; leading blanks, dots and "-" go (no hidden file, no "..", nothing
// a command would take as an option), and the name is cut to kMaxNameBytes
// at a character. A name with nothing left is "Recording".
QString safeName(const QString &station);

// "<folder>/<station> <yyyy-MM-dd HH-mm>.<ext>" for a recording started at
// when (local time, 24 hours), with " (2)", " (3)" ... before the extension
// when a file of that name exists (a dangling link counts); empty when even
// " (kMaxCopies)" is taken. ext keeps ASCII letters and digits alone (at most
// ten; none means no extension). The name is free when asked: open it with
// QIODevice::NewOnly so that a file made meanwhile is not overwritten.
QString filePath(const QString &folder, const QString &station, const QDateTime &when, const QString &ext);

// Whether a file descriptor of this process refers to the file at path (the
// same file, whatever name it was opened by); false when path names no file,
// true when the descriptors cannot be read.
// libmpv's recorder writes a recording through a descriptor of its own and
// tells nobody when it closes it: this is how the program sees that it has.
// Linux (/proc/self/fd).
bool isOpenHere(const QString &path);

} // namespace Recording
