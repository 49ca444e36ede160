// The submission command (提交) of an editor window, offscreen, against the
// test union catalogue server on loopback, with a seeded settings store:
//   BM_SubmitNewLink    a 100-field CNMARC record (holdings of a union record:
//                       numbers, operation, rule check, preparation, encoding,
//                       connect, init, update) from the command to the answer
//                       box, each time on a new link;
//   BM_SubmitOpenLink   the same on the link the last upload left open;
//   BM_RuleCheck        the registry rule check of the record alone;
//   BM_PrepareAndEncode the upload copy (copy, empty fields and fields not
//                       sent dropped) and its GBK encoding alone;
//   BM_UpdateOnOpenLink the update of the encoded bytes on an open
//                       association to its answer (the network and server);
//   BM_YazClientUpdate  yaz-client sending the same bytes as an update
//                       ("update insert id1 <file"), a whole run (process
//                       start, connect, init, update, close), for comparison.
// Target: the command to the answer box under 200 ms (median) on a new and
// on an open link.
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "app/install_commands.h"
#include "editor/record_grid.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/editor_open_request.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "search/notification_service.h"
#include "search/zclient.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "submission/drop_empty_fields.h"
#include "submission/submission_session.h"
#include "submission/ui/submission_window.h"
#include "validation/rule_checker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Every question answered Yes, every box OK; the texts are kept.
class YesPrompts : public ScriptedPrompts {
public:
    QStringList texts;
    MsgResult MsgBox(const QString& text, int style = vbOKOnly, const QString& = {}) override {
        texts << text;
        return (style & vbYesNo) == vbYesNo ? vbYes : vbOK;
    }
};

// A union record's holdings with 100 fields: the command goes without the
// chooser and the data check, through every step that sends it.
colfield HundredFieldRecord() {
    colfield r;
    const QString cn = QStringLiteral("cnmarc");
    const QString nothing = QStringLiteral("nothing");
    r.marctype = cn;
    auto add = [&](const char* tag, const char* ind, const QString& content) {
        r.append(QString::fromLatin1(tag), QString::fromLatin1(ind), content, cn, nothing);
    };
    add("000", "", QStringLiteral("nam0 22     450 "));
    add("099", "  ", QStringLiteral("|aVSK 0100000077"));
    add("100", "  ", QStringLiteral("|a20050101d1996    em y0chiy50      ea"));
    add("101", "0 ", QStringLiteral("|achi"));
    add("200", "1 ", QStringLiteral("|a红楼梦|Ahong lou meng|f曹雪芹, 高鹗著"));
    add("210", "  ", QStringLiteral("|a北京|c人民文学出版社|d1996"));
    add("215", "  ", QStringLiteral("|a2册(1606页)|c图|d20cm"));
    for (int i = 0; r.count() < 97; ++i)
        add(i % 2 ? "606" : "300", i % 2 ? "0 " : "  ",
            i % 2 ? QStringLiteral("|a章回小说%1|y中国|z清代").arg(i) : QStringLiteral("|a附注第%1条：据程甲本排印").arg(i));
    add("690", "  ", QStringLiteral("|aI242.47|v4"));
    add("701", " 0", QStringLiteral("|a曹雪芹|Acao xue qin|f约1715-约1763|4著"));
    add("801", " 0", QStringLiteral("|aCN|bBJ|c20050101"));
    return r;
}

struct World {
    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    std::unique_ptr<MDIMainForm> frame;
    Formbm* window = nullptr;
    colfield record;
    YesPrompts prompts;
    QString error;

    bool start() {
        SeedFreshHome(dir.path());
        port = StartPortServer(server, QStringLiteral(BRELMIO_TESTSERVER_PATH), {"--port", "0", "--demo"}, &error);
        if (port <= 0) return false;
        const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
        SaveSetting(kAppMain, "Hosts\\" + host, "URL", "127.0.0.1");
        SaveSetting(kAppMain, "Hosts\\" + host, "port", QString::number(port));
        SaveSetting(kAppMain, "Hosts\\" + host, "checkuser", "True");
        SaveSetting(kAppMain, "Hosts\\" + host, "language", QString());
        SaveSetting(kAppMain, "defaulthost1\\cndatabase", "databasename", "demo_cn");
        SaveSetting(kAppMy, "uploadtarget", "defaulthost1", "True");
        SaveSetting(kAppMy, "uploadtarget", "localehost", "False");
        SaveSetting(kAppMy, "uploadtarget", "localedb", "False");
        SaveSetting(kAppMy, "uploadtarget", "localetarget", QString());
        SaveSetting(kAppMy, "uploadtarget", "defaultlan", "GBK");
        RegisterWindowCommands();
        // The demo server's notification would open the notification list
        // (a web page) on the first init: not part of the submission.
        RegisterNotificationService(nullptr);
        SetPrompts(&prompts);
        frame = std::make_unique<MDIMainForm>();
        frame->resize(1280, 800);
        frame->show();
        frame->Load();
        record = HundredFieldRecord();
        window = OpenEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), "cnmarc"));
        if (!window) return fail("no editor window");
        WaitFor([] { return false; }, 100);
        return true;
    }
    bool fail(const QString& why) {
        error = why;
        return false;
    }
    // The window holds the record as opened again (the last answer wrote a
    // control number into it).
    void Reload() {
        window->state.Mcolfield_allRecord = record;
        window->state.grid.ShowRecord(0);
        prompts.texts.clear();
    }
    ~World() {
        SetPrompts(nullptr);
        if (window) window->UnloadSelf();
        frame.reset();
        StopProcess(server);
    }
};

World* g_world = nullptr;

bool Answered(const World& w) {
    for (const QString& t : w.prompts.texts)
        if (t.startsWith(QStringLiteral("记录上载成功"))) return true;
    return false;
}

void Submit(benchmark::State& state, bool newLink) {
    World& w = *g_world;
    SubmissionSession& session = SubmissionSessionOf(*w.window);
    std::vector<double> ms;
    for (auto _ : state) {
        w.Reload();
        if (newLink) {
            session.ZClient1->Close(QStringLiteral("bench"), 0);
            WaitFor([] { return false; }, 5);
            session.ZClient1->setTag(QStringLiteral("0"));
        }
        QElapsedTimer t;
        t.start();
        w.window->mnuSubmit->trigger();
        const bool ok = WaitFor([&] { return Answered(w); });
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (!ok) {
            state.SkipWithError(qPrintable("no answer: " + w.prompts.texts.join('/')));
            break;
        }
        WaitFor([&] { return w.window->mnuSubmit->isVisible(); });
        state.SetIterationTime(elapsed / 1000);
        ms.push_back(elapsed);
    }
    ReportMedianAndMax(state, ms);
}

void BM_SubmitNewLink(benchmark::State& state) { Submit(state, true); }
BENCHMARK(BM_SubmitNewLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(50, 1));

void BM_SubmitOpenLink(benchmark::State& state) { Submit(state, false); }
BENCHMARK(BM_SubmitOpenLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(50, 1));

void BM_RuleCheck(benchmark::State& state) {
    World& w = *g_world;
    for (auto _ : state) {
        w.prompts.texts.clear();
        colfield copy = w.record;
        CheckMarc(copy, QStringLiteral("cnmarc"), -1, QStringLiteral("00000"));
    }
}
BENCHMARK(BM_RuleCheck)->Unit(benchmark::kMillisecond);

void BM_PrepareAndEncode(benchmark::State& state) {
    World& w = *g_world;
    qint64 bytes = 0;
    for (auto _ : state) {
        colfield copy = w.record;
        DropEmptyFields(copy);
        DropNonUpdatableFields(copy, QStringLiteral("cnmarc"), 0);
        const QByteArray encoded = EncodeUploadRecord(QStringLiteral("GBK"), QStringLiteral("cnmarc"), copy);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PrepareAndEncode)->Unit(benchmark::kMillisecond);

// The encoded record as an update on an association of its own, answer included.
void BM_UpdateOnOpenLink(benchmark::State& state) {
    World& w = *g_world;
    const QByteArray encoded = EncodeUploadRecord(QStringLiteral("GBK"), QStringLiteral("cnmarc"), w.record);
    ZClient z;
    z.setHostAddress(QStringLiteral("127.0.0.1"));
    z.setPort(w.port);
    bool initDone = false, answered = false;
    QObject::connect(&z, &ZClient::ConnectDone, [&](int code, const QString&) {
        if (code == 0) z.Init(QString(), QString(), QString(), true, 2);
    });
    QObject::connect(&z, &ZClient::InitResponse, [&](auto&&...) { initDone = true; });
    QObject::connect(&z, &ZClient::UpdateResponse, [&](auto&&...) { answered = true; });
    if (!z.Connect() || !WaitFor([&] { return initDone; })) {
        state.SkipWithError("no association");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        answered = false;
        QElapsedTimer t;
        t.start();
        z.SetRecordLength(int(encoded.size()));
        z.setRecordSyntax(QStringLiteral("1.2.840.10003.5.1"));
        for (int i = 0; i < encoded.size(); ++i) z.setRecordByte(i, static_cast<unsigned char>(encoded[i]));
        z.setUserInformation(QStringLiteral("01"));
        z.Update(QStringLiteral("demo_cn"), 1);
        if (!WaitFor([&] { return answered; })) {
            state.SkipWithError("no update answer");
            break;
        }
        const double elapsed = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(elapsed / 1000);
        ms.push_back(elapsed);
    }
    ReportMedianAndMax(state, ms);
}
BENCHMARK(BM_UpdateOnOpenLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(50, 1));

// yaz-client: open, send the same bytes as "update insert", quit.
void BM_YazClientUpdate(benchmark::State& state) {
    World& w = *g_world;
    const QString file = w.dir.path() + QStringLiteral("/record.mrc");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
        state.SkipWithError("record file not written");
        return;
    }
    f.write(EncodeUploadRecord(QStringLiteral("GBK"), QStringLiteral("cnmarc"), w.record));
    f.close();
    std::vector<double> ms;
    for (auto _ : state) {
        const double elapsed =
            TimePeerTool(state, QStringLiteral("yaz-client"), {QStringLiteral("tcp:127.0.0.1:%1/demo_cn").arg(w.port)},
                         "Status: done", QStringLiteral("format unimarc\nupdate insert id1 <%1\nquit\n").arg(file).toUtf8());
        if (elapsed < 0) break;
        state.SetIterationTime(elapsed / 1000);
        ms.push_back(elapsed);
    }
    ReportMedianAndMax(state, ms);
}
BENCHMARK(BM_YazClientUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchScaled(20, 1));

}  // namespace

int main(int argc, char** argv) { return RunWorldBenchmarks(argc, argv, "bench_submission", g_world); }
