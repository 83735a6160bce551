// Turning public station JSON into a channel list with short links, the way
// `zirko-db build stations.json --links DIR --link-base URL` does: 50,000
// records like those radio directories publish (a third with stream or home
// page addresses over 50 bytes, names with stray blanks and tabs, letters
// outside Windows-1252), read, fitted, linked; and the same with the link
// files written, first into an empty folder and then over an unchanged one.
//
//   ninja -C build bench_zirkodb && build/bench/zirkodb/bench_zirkodb

#include "listbuild.h"
#include "listsource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

const QByteArray &stationJson(int n)
{
    static std::map<int, QByteArray> cache;
    auto it = cache.find(n);
    if (it != cache.end())
        return it->second;
    static const char *const names[] = {"Radio",  "FM",    "Classic", "Jazz",  "Rock", "Hits",  "Dance",
                                        "Smooth", "Metro", "City",    "Coast", "Nova", "Blue",  "Sun",
                                        "Dvořák", "Łódź",  "Zürich",  "Ραδιο", "Café", "Kraków"};
    static const char *const tags[] = {"pop", "rock", "jazz", "classical", "news", "talk", "dance", "oldies"};
    static const char *const countries[] = {"Germany", "France", "Poland", "The United States Of America",
                                            ""};
    QJsonArray array;
    quint32 x = 4242;
    const auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    for (int i = 0; i < n; ++i) {
        QString name = i % 9 == 0 ? QStringLiteral(" \t") : QString();
        for (int w = 0; w < 2 + int(next() % 3); ++w)
            name += QString::fromUtf8(names[next() % 20]) + QLatin1Char(' ');
        name += QString::number(i);
        const bool longStream = i % 3 == 0;
        const QString host = QStringLiteral("s%1.example-radio.net").arg(i % 997);
        const QString url = QStringLiteral("http://%1/live%2.mp3").arg(host).arg(i);
        QJsonObject o{
            {"changeuuid", QStringLiteral("%1-0000-4000-8000-%2").arg(i, 8, 16, QLatin1Char('0')).arg(i)},
            {"name", name},
            {"url", url},
            {"url_resolved", longStream ? QStringLiteral("https://cdn%1.example-streaming-cdn.com:8443/"
                                                         "radio/%2/playlist.m3u8?token=%3&exp=1700000000")
                                              .arg(i % 50)
                                              .arg(i)
                                              .arg(next(), 8, 16, QLatin1Char('0'))
                                        : url},
            {"homepage",
             i % 4 == 0 ? QStringLiteral("https://www.%1/about/our-station/%2/index.html").arg(host).arg(i)
                        : QStringLiteral("http://%1/").arg(host)},
            {"favicon", ""},
            {"tags", QStringLiteral("%1,%2").arg(tags[next() % 8], tags[next() % 8])},
            {"country", countries[next() % 5]},
            {"countrycode", "DE"},
            {"votes", int(next() % 1000)},
            {"codec", i % 5 ? "MP3" : "AAC+"},
            {"bitrate", int(32 * (1 + next() % 8))}};
        array.append(o);
    }
    return cache[n] = QJsonDocument(array).toJson(QJsonDocument::Compact);
}

BuildOptions linkOptions()
{
    BuildOptions o;
    o.truncate = true;
    o.lossy = true;
    o.linkBase = QStringLiteral("http://lists.example.org/l/");
    return o;
}

void BM_JsonToListWithLinks(benchmark::State &state)
{
    const QByteArray &json = stationJson(int(state.range(0)));
    for (auto _ : state) {
        const BuildResult r = buildList(readSource(SourceFormat::Json, json), linkOptions());
        benchmark::DoNotOptimize(r.list.data());
        state.counters["rows"] = r.rows;
        state.counters["links"] = double(r.linkFiles.size());
    }
}
BENCHMARK(BM_JsonToListWithLinks)->Arg(50000)->Unit(benchmark::kMillisecond);

// Read, fit, link and write the link files; arg 1: into a fresh folder each
// time, arg 0: over the folder of the previous run (every file unchanged).
void BM_JsonToListWritingLinks(benchmark::State &state)
{
    const QByteArray &json = stationJson(int(state.range(0)));
    const bool fresh = state.range(1);
    QTemporaryDir keep;
    for (auto _ : state) {
        state.PauseTiming();
        auto freshDir = std::make_unique<QTemporaryDir>();
        const QString dir = (fresh ? freshDir->path() : keep.path()) + QStringLiteral("/l");
        state.ResumeTiming();
        const BuildResult r = buildList(readSource(SourceFormat::Json, json), linkOptions());
        QString error;
        if (!writeLinkFiles(dir, r.linkFiles, &error))
            state.SkipWithError(qPrintable(error));
        state.PauseTiming();
        freshDir.reset(); // removing the folder is not part of the import
        state.counters["links"] = double(r.linkFiles.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_JsonToListWritingLinks)
    ->Args({50000, 1})
    ->Args({50000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
