#include "core/storefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

StoreFile::Loaded StoreFile::read(qint64 maxSize, const Accept &accept)
{
    m_error.clear();
    QFile file(m_path);
    if (!file.exists())
        return m_loaded = Loaded::NoFile;
    // A folder or a device in the file's place is not ours to rename or
    // replace.
    if (!QFileInfo(m_path).isFile() || !file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString());
        return m_loaded = Loaded::Failed;
    }
    // One byte over the limit is enough to know the file is too large.
    const QByteArray bytes = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString());
        return m_loaded = Loaded::Failed;
    }
    file.close();
    QString why;
    if (bytes.size() > maxSize)
        why = QStringLiteral("larger than %1 bytes").arg(maxSize);
    else if (accept(bytes, &why))
        return m_loaded = Loaded::Read;
    const QString bad = m_path + QStringLiteral(".bad");
    QFile::remove(bad);
    if (!QFile::rename(m_path, bad)) {
        m_error = QStringLiteral("%1 is damaged (%2) and cannot be renamed to %3; it is left as it is")
                      .arg(m_path, why, bad);
        return m_loaded = Loaded::Failed;
    }
    m_error = QStringLiteral("%1 was damaged (%2); it is kept as %3").arg(m_path, why, bad);
    return m_loaded = Loaded::MovedAside;
}

bool StoreFile::write(const QByteArray &bytes)
{
    if (m_loaded == Loaded::Failed)
        return false; // m_error still says why the file is left alone
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString());
        return false;
    }
    m_error.clear();
    return true;
}
