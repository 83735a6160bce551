// zirko-db: makes and reads the channel list files that the directory windows
// download ("db_radio_net.db" and its kin).
//
//   zirko-db build [options] INPUT -o OUTPUT
//   zirko-db dump INPUT [-o OUTPUT]
//
// build reads CSV, M3U (IPTV attributes included), PLS or station JSON (see
// listsource.h) and fits every row into the record: texts trimmed (not CSV,
// which holds texts exactly), letters without a Windows-1252 byte made plain,
// "?" for the rest with --lossy, long texts cut with --truncate, and URLs over
// 50 bytes replaced by short links with --links/--link-base. A row that still
// does not fit is skipped and reported, never the whole file; a summary goes to
// standard error. The output file is written whole or not at all, after the
// links. dump prints a list file as CSV (UTF-8), which build turns back into
// the same bytes. An input with no rows at all (an empty playlist, "[]") is
// refused unless --allow-empty is given, so a broken export never replaces a
// good list with an empty one. Exit status: 0 done, 1 input refused or
// unreadable (or no row fits), output not written whole (standard output
// included), 2 wrong usage.

#include "core/channelrecord.h"
#include "listbuild.h"
#include "listsource.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const char *const kUsage =
    "usage:\n"
    "  zirko-db build [options] INPUT -o OUTPUT\n"
    "  zirko-db dump INPUT [-o OUTPUT]\n"
    "\n"
    "build  writes a channel list file (663-byte records) from a CSV file whose header\n"
    "       row names the record fields, an M3U/M3U8 playlist (IPTV attributes too), a\n"
    "       PLS playlist, or station JSON. INPUT may be - for standard input.\n"
    "         --from csv|m3u|pls|json  the input's form (default: by its content, then its name)\n"
    "         --truncate         cut texts longer than 50 bytes (with \"...\") instead of skipping the row\n"
    "         --lossy            \"?\" for characters without a Windows-1252 byte instead of skipping\n"
    "         --set FIELD=VALUE  give FIELD this value in every record where it is empty\n"
    "         --allow-empty      write an empty list when the input has no rows at all\n"
    "                            (without it such an input is refused and OUTPUT left as it was)\n"
    "         --links DIR --link-base URL\n"
    "                            store URLs longer than 50 bytes as URL + a short id and write\n"
    "                            what the list server serves under URL into DIR\n"
    "dump   prints a channel list file as CSV; OUTPUT defaults to standard output.\n"
    "\n"
    "fields: url_stream p1 p2 p3 p4 url_net_info channel url_www station_name genre\n"
    "        location speed stream_format\n";

void err(const QString &text)
{
    std::fprintf(stderr, "zirko-db: %s\n", text.toLocal8Bit().constData());
}

int usage(const QString &problem)
{
    if (!problem.isEmpty())
        err(problem);
    std::fputs(kUsage, stderr);
    return 2;
}

bool readAll(const QString &path, QByteArray &bytes)
{
    QFile f;
    bool ok;
    if (path == QLatin1String("-"))
        ok = f.open(stdin, QIODevice::ReadOnly);
    else {
        f.setFileName(path);
        ok = f.open(QIODevice::ReadOnly);
    }
    if (!ok) {
        err(QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        err(QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    if (path == QLatin1String("-")) {
        // Buffered bytes reach the file only when flushed: a full disk or a
        // closed pipe shows only there, so the flush is checked too.
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
            err(QStringLiteral("standard output: %1").arg(out.errorString()));
            return false;
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            err(QStringLiteral("standard output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        return true;
    }
    // Written beside the target and renamed into place: a refused or broken
    // run never leaves half a list where a good one was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        err(QStringLiteral("%1: %2").arg(path, out.errorString()));
        return false;
    }
    return true;
}

int build(const QStringList &args)
{
    BuildOptions options;
    std::optional<SourceFormat> format;
    QString input;
    QString output;
    QString linksDir;
    bool allowEmpty = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--truncate")) {
            options.truncate = true;
        } else if (a == QLatin1String("--lossy")) {
            options.lossy = true;
        } else if (a == QLatin1String("--allow-empty")) {
            allowEmpty = true;
        } else if (a == QLatin1String("--from") || a == QLatin1String("--format") ||
                   a == QLatin1String("-o") || a == QLatin1String("--set") || a == QLatin1String("--links") ||
                   a == QLatin1String("--link-base")) {
            if (i + 1 >= args.size())
                return usage(QStringLiteral("%1 needs a value").arg(a));
            const QString v = args[++i];
            if (a == QLatin1String("-o")) {
                output = v;
            } else if (a == QLatin1String("--links")) {
                linksDir = v;
            } else if (a == QLatin1String("--link-base")) {
                options.linkBase = v;
            } else if (a == QLatin1String("--set")) {
                const qsizetype eq = v.indexOf(QLatin1Char('='));
                const int field = eq < 0 ? -1 : ChannelRecord::fieldByName(v.left(eq));
                if (field < 0)
                    return usage(
                        QStringLiteral("--set wants FIELD=VALUE with a record field, not \"%1\"").arg(v));
                options.defaults.append({field, v.mid(eq + 1)});
            } else {
                format = formatByName(v);
                if (!format)
                    return usage(QStringLiteral("unknown format \"%1\"").arg(v));
            }
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            return usage(QStringLiteral("unknown option %1").arg(a));
        } else if (input.isEmpty()) {
            input = a;
        } else {
            return usage(QStringLiteral("more than one input"));
        }
    }
    if (input.isEmpty() || output.isEmpty())
        return usage(QStringLiteral("build needs an INPUT and -o OUTPUT"));
    if (linksDir.isEmpty() != options.linkBase.isEmpty())
        return usage(QStringLiteral("--links and --link-base go together"));
    if (!options.linkBase.isEmpty()) {
        const QString problem = ShortLinks::checkBase(options.linkBase);
        if (!problem.isEmpty()) {
            err(problem);
            return 1;
        }
    }

    QByteArray bytes;
    if (!readAll(input, bytes))
        return 1;
    if (!format)
        format = detectFormat(bytes, input);
    const SourceRead source = readSource(*format, bytes);
    if (!source.ok) {
        err(QStringLiteral("%1: %2").arg(input, source.error.text(source.unit)));
        return 1;
    }
    if (source.notUtf8)
        err(QStringLiteral("%1: not all UTF-8 text; bytes that are not UTF-8 read as U+FFFD").arg(input));

    const BuildResult result = buildList(source, options);
    for (const SkippedRow &s : result.skipped)
        err(QStringLiteral("%1: %2; row skipped").arg(input, s.where.text(source.unit)));
    for (const SourceError &n : result.notes)
        err(QStringLiteral("%1: %2").arg(input, n.text(source.unit)));
    // An input whose every row is refused would replace a good list with an
    // empty one: keep the old list instead.
    if (result.rows == 0 && !result.skipped.isEmpty()) {
        err(QStringLiteral("%1: no row could be written; %2 left as it was").arg(input, output));
        return 1;
    }
    // An input with no rows at all is most often a failed export (an empty
    // playlist, "[]"): keep the old list unless the operator asks for an
    // empty one.
    if (result.rows == 0 && result.skipped.isEmpty() && !allowEmpty) {
        const QString kept = output == QLatin1String("-") ? QStringLiteral("nothing written")
                                                          : QStringLiteral("%1 left as it was").arg(output);
        err(QStringLiteral("%1: no rows in the input; %2 (--allow-empty writes an empty list)")
                .arg(input, kept));
        return 1;
    }
    // Links first: the list never names a link the server does not have yet.
    QString linkError;
    if (!linksDir.isEmpty() && !writeLinkFiles(linksDir, result.linkFiles, &linkError)) {
        err(linkError);
        return 1;
    }
    if (!writeAll(output, result.list))
        return 1;
    err(QStringLiteral("%1: %2").arg(
        output == QLatin1String("-") ? QStringLiteral("standard output") : output, result.summary()));
    return 0;
}

int dump(const QStringList &args)
{
    QString input;
    QString output = QStringLiteral("-");
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("-o")) {
            if (i + 1 >= args.size())
                return usage(QStringLiteral("-o needs a value"));
            output = args[++i];
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            return usage(QStringLiteral("unknown option %1").arg(a));
        } else if (input.isEmpty()) {
            input = a;
        } else {
            return usage(QStringLiteral("more than one input"));
        }
    }
    if (input.isEmpty())
        return usage(QStringLiteral("dump needs an INPUT"));
    QByteArray bytes;
    if (!readAll(input, bytes))
        return 1;
    const qsizetype count = bytes.size() / ChannelRecord::kBytes;
    QVector<ChannelRecord> records;
    records.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const char *rec = bytes.constData() + i * ChannelRecord::kBytes;
        for (int f = 0; f < ChannelRecord::kFieldCount; ++f) {
            const int raw = static_cast<unsigned char>(rec[ChannelRecord::offset(f)]);
            if (raw > ChannelRecord::kMaxTextBytes)
                err(QStringLiteral("%1: record %2, field %3: length byte %4, read as %5")
                        .arg(input)
                        .arg(i + 1)
                        .arg(ChannelRecord::fieldName(f))
                        .arg(raw)
                        .arg(ChannelRecord::kMaxTextBytes));
        }
        records << ChannelRecord::decode(rec);
    }
    if (const qsizetype rest = bytes.size() % ChannelRecord::kBytes)
        err(QStringLiteral("%1: ignoring %2 bytes after the last whole record").arg(input).arg(rest));
    return writeAll(output, writeCsv(records).toUtf8()) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(QString());
    const QString command = args.takeFirst();
    if (command == QLatin1String("build"))
        return build(args);
    if (command == QLatin1String("dump"))
        return dump(args);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        std::fputs(kUsage, stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            err(QStringLiteral("standard output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return 1;
        }
        return 0;
    }
    return usage(QStringLiteral("unknown command \"%1\"").arg(command));
}
