// Pinyin and ISBN table figures, in a fresh program folder seeded as a new
// installation:
//   TextToPinyinTitles/10000      10,000 titles of 6-16 characters made of
//                                 words and characters of the pinyin database
//                                 (one open of the database, as one command)
//   TextToPinyinTitlesRead/10000  the same once the lookups are in memory
//   RecordPinyin         GenerateAllPinyin of a 40-field CNMARC record with
//                        20 pinyin sources (about 400 characters) on the grid
//   IsbnTableOpen/5000   frmTable_ISBN opened and shown with 5,000 rows
#include "aids/pinyin.h"
#include "aids/reference_store.h"
#include "aids/ui/frmTable_ISBN.h"
#include "editor/record_grid.h"
#include "editoraids/editor_aids_window.h"
#include "editoraids/pinyin_fields.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "../bench_support/offscreen_bench.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

std::unique_ptr<QTemporaryDir> g_home;

// Words and characters of the database, to make titles of.
QStringList Pieces() {
    auto db = Database::Open(PinyinLookup::DefaultPath(), true);
    QStringList out;
    auto rs = db->OpenRecordset("SELECT zw FROM word WHERE rowid % 7 = 0 UNION ALL SELECT zw FROM cell WHERE rowid % 5 = 0");
    for (; !rs->IsEOF(); rs->MoveNext()) out << rs->Text("zw");
    return out;
}

QStringList Titles(int n) {
    static const QStringList pieces = Pieces();
    QRandomGenerator rng(42);
    QStringList out;
    while (out.size() < n) {
        QString t;
        const int length = 6 + static_cast<int>(rng.bounded(11));
        while (t.size() < length) t += pieces[static_cast<int>(rng.bounded(pieces.size()))];
        if (rng.bounded(4) == 0) t += QStringLiteral("（第2版）");
        out << t;
    }
    return out;
}

void TextToPinyinTitles(benchmark::State& state) {
    const QStringList titles = Titles(static_cast<int>(state.range(0)));
    qsizetype chars = 0;
    for (const QString& t : titles) chars += t.size();
    for (auto _ : state) {
        PinyinLookup py;
        for (const QString& t : titles) benchmark::DoNotOptimize(py.TextToPinyin(t));
    }
    state.counters["characters"] = static_cast<double>(chars);
}
BENCHMARK(TextToPinyinTitles)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same with what the lookup read kept from one iteration to the next:
// the reading alone, without the database.
void TextToPinyinTitlesRead(benchmark::State& state) {
    const QStringList titles = Titles(static_cast<int>(state.range(0)));
    PinyinLookup py;
    for (const QString& t : titles) py.TextToPinyin(t);
    for (auto _ : state)
        for (const QString& t : titles) benchmark::DoNotOptimize(py.TextToPinyin(t));
}
BENCHMARK(TextToPinyinTitlesRead)->Arg(10000)->Unit(benchmark::kMillisecond);

// 40 fields: 20 of them hold a pinyin source of about 20 characters.
colfield PinyinRecord() {
    const QStringList titles = Titles(20);
    colfield rec;
    rec.marctype = "cnmarc";
    rec.append("001", "", "012000000001", "cnmarc", "nothing");
    rec.append("010", "  ", "|a978-7-111-23456-7|dCNY35.00", "cnmarc", "nothing");
    rec.append("100", "  ", "|a20080101d2008    em y0chiy50      ea", "cnmarc", "nothing");
    rec.append("101", "0 ", "|achi", "cnmarc", "nothing");
    rec.append("102", "  ", "|aCN|b110000", "cnmarc", "nothing");
    rec.append("200", "1 ", "|a" + titles[0] + "|f" + titles[1].left(6), "cnmarc", "nothing");
    rec.append("210", "  ", "|a北京|c机械工业出版社|d2008", "cnmarc", "nothing");
    rec.append("215", "  ", "|a320页|d26cm", "cnmarc", "nothing");
    int t = 2;
    for (int i = 0; i < 9; ++i) rec.append("517", "1 ", "|a" + titles[t++], "cnmarc", "nothing");
    for (int i = 0; i < 9; ++i) rec.append("701", " 0", "|a" + titles[t++].left(8), "cnmarc", "nothing");
    while (rec.count() < 39) rec.append("300", "  ", "|a附录", "cnmarc", "nothing");
    rec.append("801", " 0", "|aCN|b110000|c20080101", "cnmarc", "nothing");
    return rec;
}

void RecordPinyin(benchmark::State& state) {
    const colfield base = PinyinRecord();
    for (auto _ : state) {
        state.PauseTiming();
        colfield rec = base;
        RecordGridContext ctx;
        ctx.record = &rec;
        ctx.marcType = "cnmarc";
        RecordGrid grid(ctx);
        grid.ShowRecord(-1);
        FieldEditState edit;
        EditorAidsWindow w{grid, edit};
        state.ResumeTiming();
        if (GenerateAllPinyin(w) != -1) state.SkipWithError("GenerateAllPinyin failed");
    }
}
BENCHMARK(RecordPinyin)->Unit(benchmark::kMillisecond);

void IsbnTableOpen(benchmark::State& state) {
    for (auto _ : state) {
        frmTable_ISBN w;
        w.show();
        QApplication::processEvents();
        if (w.table()->Rows() != state.range(0) + 1) state.SkipWithError("rows missing");
    }
}
BENCHMARK(IsbnTableOpen)->Arg(5000)->Unit(benchmark::kMillisecond);

bool SetUp() {
    g_home = std::make_unique<QTemporaryDir>();
    qputenv("BRELMIO_HOME", g_home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (g_home->path() + "/config").toUtf8());
    SettingsStore::resetInstance();
    ResetAppState();
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedSettings(o);
    SeedDatabases(o);
    auto store = ReferenceStore::Open();
    RunInTransaction(store->database(), [&] {
        for (int i = 0; i < 5000; ++i)
            store->AddIsbnPrefix({QString::number(7800000 + i), i % 3 ? "北京" : "上海", "出版社" + QString::number(i), {}, {}});
    });
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, SetUp, [] {
        SettingsStore::resetInstance();
        g_home.reset();
    });
}
