// Feeds arbitrary bytes to the channel list loader as a downloaded list file.
// The first byte chooses what else happens: its low bits the column the list
// is then sorted by and the locale it compares in, bit 6 whether the same
// bytes are appended a second time (the insert-and-resort path), bit 7
// whether they are read through a file by LoadChannelList (else handed to the
// record decoding directly, which is all LoadChannelList adds to reading).
// Checks that every complete record gives one row, no cell is longer than a
// field, and that decoding a record and encoding it again gives back its text
// bytes.
#include "core/channellist.h"
#include "core/channelrecord.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const QString &listPath()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("db_radio_net.db"));
    return path;
}

const QLocale &localeFor(uint8_t pick)
{
    static const QLocale locales[] = {QLocale::c(), QLocale(QStringLiteral("en_US")),
                                      QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("sl_SI"))};
    return locales[pick % 4];
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    const qsizetype records = n / ChannelRecord::kBytes;

    ChannelListModel list;
    list.setLocale(localeFor(pick >> 4));
    if (pick & 0x80) {
        {
            QFile f(listPath());
            check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            check(f.write(bytes, n) == n);
        }
        LoadChannelList(&list, listPath());
    } else {
        list.appendRecords(bytes, n);
    }
    check(list.rowCount() == records);
    if (pick & 0x40) {
        list.appendRecords(bytes, n);
        check(list.rowCount() == 2 * records);
    }
    list.sort(pick % 16);
    for (int r = 0; r < list.rowCount(); ++r) {
        for (int c = 0; c < ChannelRecord::kFieldCount; ++c)
            check(list.textView(r, c).size() <= ChannelRecord::kMaxTextBytes);
    }

    for (qsizetype i = 0; i < records; ++i) {
        const char *record = bytes + i * ChannelRecord::kBytes;
        const QByteArray again = ChannelRecord::decode(record).encode();
        check(again.size() == ChannelRecord::kBytes);
        for (int f = 0; f < ChannelRecord::kFieldCount; ++f) {
            const int len = ChannelRecord::textLength(record, f);
            check(ChannelRecord::textLength(again.constData(), f) == len);
            check(std::memcmp(ChannelRecord::textStart(again.constData(), f),
                              ChannelRecord::textStart(record, f), size_t(len)) == 0);
        }
    }
    return 0;
}
