/*
 * Builds the path a new recording is saved under, and tells whether this process still has such a
 * file open. filePath() joins the cleaned station name, the start time and a filtered extension
 * under the given folder, then probes the disk for a free name. Nothing is created here and no
 * state is kept between calls, so an answer describes only the moment it was given.
 */
#include "core/recording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace {

const QString kFolderName = QStringLiteral("ZIRKO!");
constexpr int kMaxExtension = 10;

bool isBlankLike(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
        return true;
    default:
        return c < 0x80 && QStringView(u":*?\"<>|").contains(QChar(c));
    }
}

// QFileInfo::exists() follows links and is false for a dangling one, so the link itself is tested
// too.
bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

namespace Recording {

QString folder()
{
    QString music = qEnvironmentVariable("XDG_MUSIC_DIR");
    // An unset variable reads as an empty string, which is not an absolute path either, so it also
    // ends up here.
    if (!QDir::isAbsolutePath(music))
        music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty())
        music = QDir::homePath() + QStringLiteral("/Music");
    return QDir(music).filePath(kFolderName);
}

QString safeName(const QString &station)
{
    QString name;
    bool blank = true; // no blank at the start, one at most between words
    // Whole code points are needed: the two halves of a surrogate pair, tested singly, would each
    // count as blank.
    for (const char32_t c : station.toUcs4()) {
        if (isBlankLike(c)) {
            if (!blank)
                name += QLatin1Char(' ');
            blank = true;
            continue;
        }
        if (c == U'/' || c == U'\\')
            name += QLatin1Char('-');
        else
            name += QString::fromUcs4(&c, 1);
        blank = false;
    }
    // "../News" has become "..-News" by now; three characters are skipped and "News" is left.
    qsizetype start = 0;
    while (start < name.size() && (name[start] == QLatin1Char('.') || name[start] == QLatin1Char('-') ||
                                   name[start] == QLatin1Char(' ')))
        ++start;
    name = name.mid(start);
    // Cut at a character, never inside a surrogate pair; a character takes
    // at least one byte, so the first cut costs nothing to count.
    if (name.size() > kMaxNameBytes)
        name.truncate(kMaxNameBytes);
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    // Counts bytes, not characters: 120 letters of two bytes each make 240 bytes and shrink to 60
    // letters.
    while (name.toUtf8().size() > kMaxNameBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    // The cut may have left a blank at the end.
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Recording") : name;
}

QString filePath(const QString &folder, const QString &station, const QDateTime &when, const QString &ext)
{
    QString suffix;
    for (const QChar c : ext)
        if (c.unicode() < 0x80 && c.isLetterOrNumber() && suffix.size() < kMaxExtension)
            suffix += c;
    if (!suffix.isEmpty())
        suffix.prepend(QLatin1Char('.'));
    const QString base = QDir(folder).filePath(safeName(station) + QLatin1Char(' ') +
                                               when.toString(QStringLiteral("yyyy-MM-dd HH-mm")));
    QString path = base + suffix;
    // Each try starts from the unchanged base, so the numbers replace one another instead of
    // piling up.
    for (int copy = 2; exists(path); ++copy) {
        if (copy > kMaxCopies)
            return QString();
        path = base + QStringLiteral(" (%1)").arg(copy) + suffix;
    }
    return path;
}

bool isOpenHere(const QString &path)
{
    // Device and inode together identify the file, so other names and links to it match as well.
    struct stat file;
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return true; // cannot tell: nothing is to be taken as closed

    bool open = false;
    // The descriptor opened for this listing shows up in it and is skipped.
    const int own = ::dirfd(fds);
    while (const dirent *e = ::readdir(fds)) {
        struct stat target;
        // fstatat follows the descriptor's link to the file it refers to.
        if (e->d_name[0] != '.' && std::atoi(e->d_name) != own &&
            ::fstatat(own, e->d_name, &target, 0) == 0 && target.st_dev == file.st_dev &&
            target.st_ino == file.st_ino) {
            open = true;
            break;
        }
    }
    ::closedir(fds);
    return open;
}

} // namespace Recording
