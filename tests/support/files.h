#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// The files a test prepares and reads back.

// A file's bytes; "<missing>" when it cannot be read, so that a comparison
// says so.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes bytes in place of a file's content. A file that cannot be written
// fails the running test (which goes on) and gives false.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size())
        return true;
    QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    return false;
}
