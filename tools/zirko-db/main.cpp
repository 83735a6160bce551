// zirko-db: makes and reads the channel list files that the directory windows
// download ("db_radio_net.db" and its kin).
//
//   zirko-db build [--truncate] [--set FIELD=VALUE]... [--format csv|m3u] INPUT -o OUTPUT
//   zirko-db dump INPUT [-o OUTPUT]
//
// build refuses a text longer than 50 bytes or with a character that has no
// Windows-1252 byte, naming the line and the field; --truncate cuts long texts
// to 50 bytes instead. The output file is written whole or not at all.
// dump prints a list file as CSV (UTF-8), which build turns back into the same
// bytes. Exit status: 0 done, 1 input refused or unreadable, 2 wrong usage.

#include "directories/channelrecord.h"
#include "listsource.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdio>

namespace {

const char *const kUsage =
    "usage:\n"
    "  zirko-db build [--truncate] [--set FIELD=VALUE]... [--format csv|m3u] INPUT -o OUTPUT\n"
    "  zirko-db dump INPUT [-o OUTPUT]\n"
    "\n"
    "build  writes a channel list file (663-byte records) from a CSV file whose\n"
    "       header row names the record fields, or from an M3U/M3U8 playlist.\n"
    "       INPUT may be - for standard input.\n"
    "         --truncate         cut texts longer than 50 bytes instead of refusing them\n"
    "         --set FIELD=VALUE  give FIELD this value in every record where it is empty\n"
    "         --format csv|m3u   the input's form (default: by its name, .m3u/.m3u8 or CSV)\n"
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
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            err(QStringLiteral("standard output: %1").arg(out.errorString()));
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
    bool truncate = false;
    QString format;
    QString input;
    QString output;
    QList<QPair<int, QString>> defaults;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--truncate")) {
            truncate = true;
        } else if (a == QLatin1String("--format") || a == QLatin1String("-o") ||
                   a == QLatin1String("--set")) {
            if (i + 1 >= args.size())
                return usage(QStringLiteral("%1 needs a value").arg(a));
            const QString v = args[++i];
            if (a == QLatin1String("-o")) {
                output = v;
            } else if (a == QLatin1String("--format")) {
                if (v != QLatin1String("csv") && v != QLatin1String("m3u"))
                    return usage(QStringLiteral("unknown format \"%1\"").arg(v));
                format = v;
            } else {
                const qsizetype eq = v.indexOf(QLatin1Char('='));
                const int field = eq < 0 ? -1 : ChannelRecord::fieldByName(v.left(eq));
                if (field < 0)
                    return usage(
                        QStringLiteral("--set wants FIELD=VALUE with a record field, not \"%1\"").arg(v));
                defaults.append({field, v.mid(eq + 1)});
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

    QByteArray bytes;
    if (!readAll(input, bytes))
        return 1;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        err(QStringLiteral("%1: not UTF-8 text").arg(input));
        return 1;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (format.isEmpty()) {
        const QString suffix = QFileInfo(input).suffix().toLower();
        const bool m3u = suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8") ||
                         text.startsWith(QLatin1String("#EXTM3U"));
        format = m3u ? QStringLiteral("m3u") : QStringLiteral("csv");
    }

    QVector<SourceEntry> entries;
    SourceError error;
    const bool ok =
        format == QLatin1String("m3u") ? readM3u(text, entries, error) : readCsv(text, entries, error);
    if (!ok) {
        err(QStringLiteral("%1: %2").arg(input, error.text()));
        return 1;
    }

    QByteArray out;
    out.reserve(entries.size() * ChannelRecord::kBytes);
    for (SourceEntry &entry : entries) {
        for (const auto &d : defaults) {
            if (entry.record.text[d.first].isEmpty())
                entry.record.text[d.first] = d.second;
        }
        for (int f = 0; f < ChannelRecord::kFieldCount; ++f) {
            QString &t = entry.record.text[f];
            if (truncate && t.size() > ChannelRecord::kMaxTextBytes) {
                t.truncate(ChannelRecord::kMaxTextBytes);
                // A character outside the BMP must not be split in two halves.
                if (t.back().isHighSurrogate())
                    t.chop(1);
            }
            const QString problem = ChannelRecord::check(t);
            if (!problem.isEmpty()) {
                err(QStringLiteral("%1: %2").arg(
                    input, SourceError{entry.line[f], ChannelRecord::fieldName(f), problem}.text()));
                return 1;
            }
        }
        out += entry.record.encode();
    }
    if (!writeAll(output, out))
        return 1;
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
        return 0;
    }
    return usage(QStringLiteral("unknown command \"%1\"").arg(command));
}
