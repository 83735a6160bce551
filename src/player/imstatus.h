#pragma once

// The IM status file "plug-ins/im_status.txt": one short text for instant
// messenger status plug-ins (what is on air, a buffering notice or the default
// text), relative to the current directory.
//
// WriteIMStatus() rewrites the file whole with one text: the text's
// single-byte (Windows-1252) bytes, no byte-order mark, no line break at the
// end; a line break inside the text is written as CR LF. The bytes go to a
// temporary file beside the target, which is then renamed over it, so a
// reader never finds the file empty or half written; nothing is synced to
// disk, so a write never waits for the disk. An existing file keeps its
// permissions. The folder is never created. When the file cannot be written (folder missing, file or folder
// not writable) it raises Failure("Cannot create file <path>") and the old
// file keeps its content. User-interface thread only.

#include <QByteArray>
#include <QString>

namespace ImStatus {

// "plug-ins/im_status.txt"
QString path();

// The bytes written for text.
QByteArray bytesFor(const QString &text);

} // namespace ImStatus

// The default text: the product tagline, " / ", the product web site's name
// (a setting, see Settings::imStatusDefaultText()).
QString IMStatusDefaultText();

// Rewrites the file with text. When buffer is given it is first emptied and
// then set to text (the hidden text buffer of the window that writes), so it
// holds the text even when the write fails.
void WriteIMStatus(const QString &text, QString *buffer = nullptr);
