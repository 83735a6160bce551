// Feeds arbitrary bytes (plain, or gzip when they start with its magic) to
// the programme guide's reader, settles what it kept and makes each
// channel's page from it, then checks what a page relies on: programmes in
// order, each ending after it starts and before the next starts, texts
// within their caps and in UTF-8, and the page's data reading back the same.
#include "guide.h"
#include "guidepage.h"

#include <QBuffer>
#include <cstdlib>

namespace {

bool validUtf8(const std::string &s)
{
    const QByteArray b = QByteArray::fromStdString(s);
    return QString::fromUtf8(b).toUtf8() == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace guide;
    const QList<ListChannel> channels = {{QStringLiteral("a.tv"), QStringLiteral("A")},
                                         {QString(), QStringLiteral("Channel B (720p)")},
                                         {QStringLiteral("c"), QStringLiteral("C")}};
    // 2027-01-15 08:00 UTC, the time the seeds' programmes are around.
    GuideSet set(channels, {{QStringLiteral("m"), QStringLiteral("C")}}, 1800000000);
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    auto input = sniffedInput(deviceInput(&buffer));
    set.read(*input, QStringLiteral("fuzz"));
    set.finish();
    for (int i = 0; i < set.channelCount(); ++i) {
        const Schedule &s = set.schedule(i);
        for (size_t k = 0; k < s.size(); ++k) {
            const Programme &p = s[k];
            if (p.stop <= p.start || (k + 1 < s.size() && p.stop > s[k + 1].start))
                std::abort();
            if (p.title.size() > size_t(kTitleCap) || p.desc.size() > size_t(kDescCap) ||
                !validUtf8(p.title) || !validUtf8(p.desc))
                std::abort();
        }
        if (s.empty())
            continue;
        const QByteArray page = guidePage(PageFields{}, s, set.now());
        const Schedule back = scheduleFromPage(page);
        if (back.size() != s.size())
            std::abort();
        for (size_t k = 0; k < s.size(); ++k)
            if (back[k].start != s[k].start || back[k].stop != s[k].stop || back[k].title != s[k].title ||
                back[k].desc != s[k].desc)
                std::abort();
    }
    return 0;
}
