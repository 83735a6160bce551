// Loading a channel list of N records from its file into a sorted list model,
// beside (a) reading and decoding the same file into records (13 strings
// each, and (a') one string each), what a loader pays that makes strings as
// it reads (the model keeps all texts in one buffer and makes a cell's string
// only when a view asks), and (b) inserting the rows one at a time and sorting the
// whole list at every insertion, the way a self-sorting list view fills.
//
// Filtering: the time from a keystroke in a filter box to the repainted list,
// for a directory window's filter box and for a plain QSortFilterProxyModel with a
// case-insensitive regular expression over the same rows (all columns, and
// only the station name column, its cheapest use).
//
// The application object is the program's (ZirkoApplication), and the
// directory window's web view draws as the program would draw it on this
// machine (the browser library decides how).
//
//   build-*/bench/channel_list/bench_channel_list
//   (with --benchmark_filter=... to pick; PerRowResort at 10,000 takes a while)

#include "app/zirkoapplication.h"
#include "core/ansi.h"
#include "core/channelcomparator.h"
#include "core/channellist.h"
#include "directories/channellistview.h"
#include "directories/win_db_radio.h"
#include "widgets/colorpanel.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A list file of n records that look like a real directory: station URLs in
// no order, names, genres, places, speeds such as "128 kbps".
QString listFile(int n)
{
    static std::map<int, QString> files;
    auto it = files.find(n);
    if (it != files.end())
        return it->second;
    static const char *const words[] = {"Radio",  "FM",    "Classic", "Jazz",  "Rock", "Hits", "Dance",
                                        "Smooth", "Metro", "City",    "Coast", "Nova", "Blue", "Sun"};
    static const char *const genres[] = {"Pop",  "Rock", "Jazz",  "Classical",
                                         "News", "Talk", "Dance", "Oldies"};
    static const char *const towns[] = {"Ljubljana", "Berlin",      "Paris", "Madrid",
                                        "Oslo",      "Vienna",      "Rome",  "Z\xfcrich",
                                        "Krak\xf3w", "S\xe3o Paulo"}; // Windows-1252
    static const char *const speeds[] = {"32",       "64 kbps", "96",       "128 kbps",
                                         "160 kbps", "192",     "256 kbps", "320"};
    QRandomGenerator rng(4242 + n);
    QByteArray bytes;
    bytes.reserve(qsizetype(n) * ChannelRecord::kBytes);
    for (int i = 0; i < n; ++i) {
        ChannelRecord r;
        const quint32 id = rng.generate();
        r.text[ChannelRecord::url_stream] =
            QStringLiteral("http://s%1.example.net:8000/live.mp3").arg(id % 1000000);
        r.text[ChannelRecord::url_net_info] =
            QStringLiteral("http://info.example.net/%1.html").arg(id % 100000);
        r.text[ChannelRecord::channel] = QString::number(rng.bounded(1, 999));
        r.text[ChannelRecord::url_www] = QStringLiteral("www.station%1.example").arg(id % 100000);
        r.text[ChannelRecord::station_name] =
            QStringLiteral("%1 %2 %3")
                .arg(QLatin1String(words[rng.bounded(14)]), QLatin1String(words[rng.bounded(14)]))
                .arg(rng.bounded(100));
        r.text[ChannelRecord::genre] = QLatin1String(genres[rng.bounded(8)]);
        r.text[ChannelRecord::location] = QLatin1String(towns[rng.bounded(10)]);
        r.text[ChannelRecord::speed] = QLatin1String(speeds[rng.bounded(8)]);
        r.text[ChannelRecord::stream_format] = QStringLiteral("MP3 44.1 kHz stereo");
        bytes += r.encode();
    }
    const QString path = tempDir().filePath(QStringLiteral("list-%1.db").arg(n));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    files[n] = path;
    return path;
}

// The whole file, mapped as the loader maps it (no copy).
QByteArray mapped(QFile &f)
{
    const uchar *data = f.map(0, f.size());
    if (!data)
        return f.readAll();
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), f.size());
}

// (a) The file mapped in one go and every record decoded into its 13 texts.
void BM_RawReadAndDecode(benchmark::State &state)
{
    const QString path = listFile(int(state.range(0)));
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        const QByteArray bytes = mapped(f);
        std::vector<ChannelRecord> records;
        const qsizetype n = bytes.size() / ChannelRecord::kBytes;
        records.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            records.push_back(ChannelRecord::decode(bytes.constData() + i * ChannelRecord::kBytes));
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// (a') The same with a record's 13 texts decoded into one string: the least
// a loader pays that makes a string for each row.
void BM_RawReadAndDecodePacked(benchmark::State &state)
{
    const QString path = listFile(int(state.range(0)));
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        const QByteArray bytes = mapped(f);
        const qsizetype n = bytes.size() / ChannelRecord::kBytes;
        std::vector<QString> records;
        records.reserve(n);
        char buffer[ChannelRecord::kBytes];
        for (qsizetype i = 0; i < n; ++i) {
            const char *rec = bytes.constData() + i * ChannelRecord::kBytes;
            int used = 0;
            for (int field = 0; field < ChannelRecord::kFieldCount; ++field) {
                const int len = ChannelRecord::textLength(rec, field);
                std::memcpy(buffer + used, ChannelRecord::textStart(rec, field), size_t(len));
                used += len;
            }
            records.push_back(Ansi::decode(QByteArrayView(buffer, used)));
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The program's way: one read, one decode per row, one sort.
void BM_LoadSorted(benchmark::State &state)
{
    const QString path = listFile(int(state.range(0)));
    for (auto _ : state) {
        ChannelListModel model;
        LoadChannelList(&model, path);
        if (model.rowCount() != state.range(0))
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same where texts collate by a language's rules (ICU), not by code.
void BM_LoadSortedEnglish(benchmark::State &state)
{
    const QString path = listFile(int(state.range(0)));
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (auto _ : state) {
        ChannelListModel model;
        LoadChannelList(&model, path);
        benchmark::DoNotOptimize(model.rowCount());
    }
    QLocale::setDefault(before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same into the list view of the directory windows, painted once.
void BM_LoadSortedShown(benchmark::State &state)
{
    const QString path = listFile(int(state.range(0)));
    ChannelListView view;
    view.resize(750, 370);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        view.channelModel()->clear();
        LoadChannelList(view.channelModel(), path);
        view.viewport()->repaint();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A header click on Speed: numbers before the blank, 100,000 rows.
void BM_SortBySpeed(benchmark::State &state)
{
    ChannelListModel model;
    LoadChannelList(&model, listFile(int(state.range(0))));
    for (auto _ : state) {
        model.sort(ChannelRecord::url_stream);
        model.sort(ChannelRecord::speed);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// (b) One row at a time: an empty row is inserted, the whole list is sorted
// again while it is still empty, then its texts are set. Each row's sort key
// is kept with it, so this costs less than a list that compares the texts
// anew at every sort; the figure is a floor for that way.
void BM_PerRowInsertAndResort(benchmark::State &state)
{
    const QString path = listFile(int(state.range(0)));
    const ChannelComparator comparator;
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        const QByteArray bytes = f.readAll();
        const qsizetype n = bytes.size() / ChannelRecord::kBytes;
        struct Row
        {
            std::shared_ptr<ChannelRecord> record;
            ChannelComparator::Key key;
        };
        std::vector<Row> rows;
        for (qsizetype i = 0; i < n; ++i) {
            Row row{std::make_shared<ChannelRecord>(), {}};
            row.key = comparator.key(row.record->text[0]);
            rows.push_back(row);
            std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
                return comparator.compare(a.key, b.key) < 0;
            });
            *row.record = ChannelRecord::decode(bytes.constData() + i * ChannelRecord::kBytes);
            for (Row &r : rows) {
                if (r.record == row.record) {
                    r.key = comparator.key(r.record->text[0]);
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A filter box over a shown list of n rows: a radio directory window with
// the list loaded, or a plain proxy model between the list and a plain tree
// view with the same columns, its regular expression set from a line edit.
class FilterRig
{
public:
    enum Kind { Window = 0, ProxyAllColumns = 1, ProxyStationName = 2 };

    FilterRig(Kind kind, int n) : m_rows(n)
    {
        if (kind == Window) {
            m_window = std::make_unique<Tform_db_radio>();
            m_window->show();
            LoadChannelList(m_window->model(), listFile(n));
            // As a completed download leaves it.
            m_window->panel_hide_db()->hide();
            m_window->db()->setEnabled(true);
            m_edit = m_window->edit_filter();
            m_view = m_window->db();
        } else {
            LoadChannelList(&m_source, listFile(n));
            m_proxy.setSourceModel(&m_source);
            m_proxy.setFilterKeyColumn(kind == ProxyAllColumns ? -1 : int(ChannelRecord::station_name));
            m_ownEdit = std::make_unique<QLineEdit>();
            QObject::connect(m_ownEdit.get(), &QLineEdit::textChanged, &m_proxy, [this](const QString &text) {
                m_proxy.setFilterRegularExpression(QRegularExpression(
                    QRegularExpression::escape(text), QRegularExpression::CaseInsensitiveOption));
            });
            m_ownView = std::make_unique<QTreeView>();
            QTreeView *view = m_ownView.get();
            view->setModel(&m_proxy);
            view->setRootIsDecorated(false);
            view->setUniformRowHeights(true);
            view->setAllColumnsShowFocus(true);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->header()->setSectionResizeMode(QHeaderView::Fixed);
            for (int c = 0; c < ChannelRecord::kFieldCount; ++c) {
                view->header()->resizeSection(c, ChannelListView::kColumnWidths[c]);
                view->setColumnHidden(c, ChannelListView::kColumnWidths[c] == 0);
            }
            view->resize(750, 370);
            view->show();
            m_edit = m_ownEdit.get();
            m_view = view;
        }
        repaint();
    }

    int shownRows() const { return m_view->model()->rowCount(); }

    // The list emptied and loaded again from its file, then repainted.
    void reload()
    {
        ChannelListModel *list = m_window ? m_window->model() : &m_source;
        list->clear();
        LoadChannelList(list, listFile(m_rows));
        repaint();
    }

    // One key as the window system delivers it, then the list repainted.
    void type(QChar c)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(m_edit, &press);
        repaint();
    }
    void clear()
    {
        m_edit->clear();
        repaint();
    }

private:
    void repaint()
    {
        // Delivers the view's posted layout, then paints.
        QApplication::processEvents();
        m_view->viewport()->repaint();
    }

    int m_rows = 0;
    std::unique_ptr<Tform_db_radio> m_window;
    ChannelListModel m_source;
    QSortFilterProxyModel m_proxy;
    std::unique_ptr<QLineEdit> m_ownEdit;
    std::unique_ptr<QTreeView> m_ownView;
    QLineEdit *m_edit = nullptr;
    QTreeView *m_view = nullptr;
};

// Typing a word letter by letter into an empty box; the counter gives the
// mean CPU time per keystroke (Time / 6 the wall time). The first letter
// searches every row, each further one only the rows still shown (the proxy
// searches all of them each time).
void BM_FilterTyping(benchmark::State &state)
{
    const QString word = QStringLiteral("smooth");
    FilterRig rig(FilterRig::Kind(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        for (QChar c : word)
            rig.type(c);
        state.PauseTiming();
        if (rig.shownRows() == 0 || rig.shownRows() == state.range(1))
            state.SkipWithError("the filter did not narrow the list");
        rig.clear();
        state.ResumeTiming();
    }
    state.counters["cpu_per_key"] = benchmark::Counter(
        double(word.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The first letter alone, into an empty box: every row searched, most shown.
void BM_FilterFirstKey(benchmark::State &state)
{
    FilterRig rig(FilterRig::Kind(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        rig.type(QLatin1Char('s'));
        state.PauseTiming();
        rig.clear();
        state.ResumeTiming();
    }
}

// The first letter right after the list was loaded: the time the user waits
// if the filter is wanted at once.
void BM_FilterFirstKeyAfterLoad(benchmark::State &state)
{
    FilterRig rig(FilterRig::Kind(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        rig.clear();
        rig.reload();
        state.ResumeTiming();
        rig.type(QLatin1Char('s'));
    }
}

// Emptying the box (Esc) after one letter: every row shown again.
void BM_FilterClear(benchmark::State &state)
{
    FilterRig rig(FilterRig::Kind(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        rig.type(QLatin1Char('j'));
        state.ResumeTiming();
        rig.clear();
    }
}

} // namespace

BENCHMARK(BM_RawReadAndDecode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadAndDecodePacked)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSorted)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSortedEnglish)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSortedShown)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortBySpeed)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerRowInsertAndResort)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerRowInsertAndResort)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
// Args: the filter (0 a directory window's, 1 a proxy over all columns, 2 a
// proxy over the station name), the number of rows.
BENCHMARK(BM_FilterTyping)
    ->ArgsProduct({{0, 1, 2}, {100000}})
    ->ArgNames({"filter", "rows"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterFirstKey)
    ->ArgsProduct({{0, 1, 2}, {100000}})
    ->ArgNames({"filter", "rows"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterFirstKeyAfterLoad)
    ->ArgsProduct({{0, 1, 2}, {100000}})
    ->ArgNames({"filter", "rows"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterClear)
    ->ArgsProduct({{0, 1, 2}, {100000}})
    ->ArgNames({"filter", "rows"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZirkoApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
