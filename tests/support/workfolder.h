#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A working folder with "plug-ins/" (and with Program also "config/" and
// "db/") as the program expects it, made current for the life of the object.
class WorkFolder
{
public:
    enum Folders { PlugIns, Program };

    explicit WorkFolder(Folders folders = PlugIns) : m_old(QDir::currentPath())
    {
        QDir dir(m_dir.path());
        dir.mkdir(QStringLiteral("plug-ins"));
        if (folders == Program) {
            dir.mkdir(QStringLiteral("config"));
            dir.mkdir(QStringLiteral("db"));
        }
        QDir::setCurrent(m_dir.path());
    }
    ~WorkFolder() { QDir::setCurrent(m_old); }

    static QString imPath() { return QStringLiteral("plug-ins/im_status.txt"); }
    static QByteArray imBytes()
    {
        QFile f(imPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void setImBytes(const QByteArray &bytes)
    {
        QFile f(imPath());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_old;
};
