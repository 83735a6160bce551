// Writes a large XMLTV guide for the guide benchmark, gzip-compressed at
// level 1, and the M3U list of the channels it matches.
//   bench_guide_gen CHANNELS DAYS NOW OUT.xml.gz OUT.m3u
// Of the CHANNELS guide channels, 200 (bench-m0000 .. bench-m0199) are in the
// list, spread evenly through the guide; every channel has half-hour
// programmes from one day before NOW for DAYS days. The same NOW and DAYS
// give the same 200 channels the same programmes whatever CHANNELS is.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <zlib.h>

namespace {

constexpr int kMatched = 200;

const char *const kWords[] = {"news",    "harbour", "evening",  "report",  "music",  "world",  "travel",
                              "kitchen", "story",   "market",   "science", "nature", "stage",  "classic",
                              "live",    "summer",  "mountain", "river",   "city",   "night",  "morning",
                              "debate",  "family",  "journey",  "history", "secret", "garden", "ocean",
                              "island",  "weather", "sport",    "final",   "season", "return", "winter",
                              "bridge",  "voices",  "dance",    "light",   "forest"};

// A made-up description of about 120 bytes, different from programme to
// programme, so the guide compresses about as a real one does.
int words(char *out, unsigned seed)
{
    int n = 0;
    for (int w = 0; w < 16; ++w) {
        seed = seed * 1103515245u + 12345u;
        n += std::snprintf(out + n, 32, "%s%s", w ? " " : "", kWords[(seed >> 16) % 40]);
    }
    return n;
}

void xmltvTime(char *out, long long t)
{
    const time_t tt = time_t(t + 3600); // written in +0100
    struct tm tm;
    gmtime_r(&tt, &tm);
    std::snprintf(out, 32, "%04d%02d%02d%02d%02d%02d +0100", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: bench_guide_gen CHANNELS DAYS NOW OUT.xml.gz OUT.m3u\n");
        return 2;
    }
    const int channels = std::atoi(argv[1]);
    const int days = std::atoi(argv[2]);
    const long long now = std::atoll(argv[3]);
    if (channels < kMatched || days < 1)
        return 2;
    gzFile out = gzopen(argv[4], "wb1");
    FILE *m3u = std::fopen(argv[5], "w");
    if (!out || !m3u) {
        std::perror("bench_guide_gen");
        return 1;
    }
    gzbuffer(out, 1 << 20);
    const int step = channels / kMatched;
    auto id = [&](int i, char *buf) {
        if (i % step == 0 && i / step < kMatched)
            std::snprintf(buf, 32, "bench-m%04d", i / step);
        else
            std::snprintf(buf, 32, "bench-x%05d", i);
    };
    std::fprintf(m3u, "#EXTM3U\n");
    for (int m = 0; m < kMatched; ++m)
        std::fprintf(
            m3u,
            "#EXTINF:-1 tvg-id=\"bench-m%04d\" group-title=\"News\",Bench Channel %d\nhttp://127.0.0.1/%d\n",
            m, m, m);
    std::fclose(m3u);

    gzputs(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"bench\">\n");
    char cid[32], line[1024], start[32], stop[32], desc[600];
    for (int i = 0; i < channels; ++i) {
        id(i, cid);
        std::snprintf(line, sizeof line,
                      "  <channel id=\"%s\"><display-name>Channel %s</display-name></channel>\n", cid, cid);
        gzputs(out, line);
    }
    const long long from = (now - 86400) / 1800 * 1800;
    const int perChannel = days * 48;
    std::string chunk;
    chunk.reserve(1 << 20);
    for (int i = 0; i < channels; ++i) {
        id(i, cid);
        for (int k = 0; k < perChannel; ++k) {
            const long long t = from + k * 1800LL;
            xmltvTime(start, t);
            xmltvTime(stop, t + 1800);
            words(desc, unsigned(i * 7919 + k));
            const int n =
                std::snprintf(line, sizeof line,
                              "  <programme start=\"%s\" stop=\"%s\" channel=\"%s\">\n    <title "
                              "lang=\"en\">Programme %d of %s</title>\n    <desc lang=\"en\">Episode "
                              "%d &amp; more: %s.</desc>\n  </programme>\n",
                              start, stop, cid, k, cid, k, desc);
            chunk.append(line, size_t(n));
            if (chunk.size() > (1 << 20) - 1024) {
                gzwrite(out, chunk.data(), unsigned(chunk.size()));
                chunk.clear();
            }
        }
    }
    chunk += "</tv>\n";
    gzwrite(out, chunk.data(), unsigned(chunk.size()));
    return gzclose(out) == Z_OK ? 0 : 1;
}
