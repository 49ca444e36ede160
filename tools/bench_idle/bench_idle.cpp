// bench_idle: what the program uses of the CPU while it waits, with each
// kind of window open and with a box over each, and how long each box takes
// to appear after the click (or key) that opens it.
//
//   bench_idle [--benchmark_...]
//   QT_QPA_PLATFORM=xcb DISPLAY=:N bench_idle   # on an X server (Xvfb with openbox, say)
//
// The real frame (MDIMainForm, loaded as at the program's start) in a
// scratch program and configuration folder, under the program's own
// application object (GuardedApplication, where every event goes) and
// message boxes (QtPrompts); offscreen unless QT_QPA_PLATFORM says
// otherwise.  The states, in this order, each left alone for 5 s:
//   SearchWindowWithRows              search window 1 with ten rows listed from
//                                     the test server (brelmio-testserver built
//                                     beside this program)
//   AboutBoxByMouse                   帮助 › 关于 over it, clicked in the menu
//   AboutBoxByF1                      the same box opened by F1 (beside it)
//   InfoBoxOverAboutBox               the About box's 系统信息 button: a message
//                                     box over the About box
//   BibliographicEditor               an editor window (Formbm) on the default template
//   FileDialogOverBibliographicEditor 文件 › 打开记录: the open-file dialog
//   AuthorityEditor                   an authority editor (Formgf), a new record
//   QuestionOverAuthorityEditor       模板 › 切换模板: its question box
//   LocalRecordsList                  the user's own local records, listed
//   FileDialogOverLocalRecordsList    文件 › 数据导入: the open-file dialog
// Each reports
//   cpu_pct   the process's CPU time over the wait (user and system, every
//             thread) in % of one core
//   ticks     the same in clock ticks, from /proc/self/stat (as top reads it)
//   events    what the application delivered meanwhile (through its notify())
//   shown_ms  for a box: from the click until the box first paints.
// Target: every wait near idle: cpu_pct well under 1 and a handful of
// events (a caret's blink), the About box aside, whose credits scroll every
// 10 ms (about 2 %, opened by the mouse as by F1).  A box whose loop never
// waits shows at once: 40-100 % and hundreds of thousands of events.
#include "../bench_support/offscreen_bench.h"
#include "../bench_support/seeded_frame.h"
#include "app/app_main.h"
#include "app/app_wiring.h"
#include "authority/ui/Formgf.h"
#include "editorwindow/ui/Formbm.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/heap_tuning.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/ui/guarded_application.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "search/search_session.h"
#include "searchwindow/search_rows.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr int kRecords = 60;
constexpr int kLocalRecords = 40;
const QString kTerm = QStringLiteral("Yangtze");

// How long each state is left alone, and how long a window or box is given
// first to draw itself and settle.
int WaitMs() { return BenchScaled(5000, 200); }
constexpr int kSettleMs = 300;

// ---- What the process used

struct Usage {
    double cpuSeconds = 0;
    long long ticks = 0;
};

Usage ReadUsage() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    Usage u;
    u.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    // utime and stime are the 14th and 15th fields; the command name (the
    // 2nd, in parentheses) may hold spaces.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) u.ticks = fields[11].toLongLong() + fields[12].toLongLong();
    }
    return u;
}

// Watches every event the application delivers: counts them while asked,
// and notes the first paint of a new modal box.
class Watch : public QObject {
public:
    Watch() { qApp->installEventFilter(this); }
    ~Watch() override { qApp->removeEventFilter(this); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool counting = false;
    long long events = 0;
    // Called once, with the box, when a modal box other than `before` paints.
    std::function<void(QWidget*)> onBoxPainted;
    QWidget* before = nullptr;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (counting) ++events;
        if (onBoxPainted && event->type() == QEvent::Paint && receiver->isWidgetType()) {
            QWidget* top = static_cast<QWidget*>(receiver)->window();
            if (top != before && top == QApplication::activeModalWidget()) std::exchange(onBoxPainted, nullptr)(top);
        }
        return false;
    }
};

struct Figures {
    double seconds = 0;
    double cpuPct = 0;
    long long ticks = 0;
    long long events = 0;
};

// A wait being measured: from Begin to End.  The benchmark's own clock runs
// only then (its CPU column is then the main thread's over the wait); the
// benchmark step pauses it at its start and resumes it at its end.
class Span {
public:
    // `state` null: the wait is not the benchmark's (a box that another box
    // is opened over).
    explicit Span(benchmark::State* state) : m_state(state) {}
    void Begin(Watch& watch) {
        if (m_state) m_state->ResumeTiming();
        m_start = ReadUsage();
        m_wall.start();
        watch.events = 0;
        watch.counting = true;
    }
    Figures End(Watch& watch) {
        watch.counting = false;
        const Usage end = ReadUsage();
        Figures f;
        f.seconds = double(m_wall.nsecsElapsed()) / 1e9;
        f.cpuPct = f.seconds > 0 ? 100.0 * (end.cpuSeconds - m_start.cpuSeconds) / f.seconds : 0;
        f.ticks = end.ticks - m_start.ticks;
        f.events = watch.events;
        if (m_state) m_state->PauseTiming();
        return f;
    }

private:
    benchmark::State* m_state;
    Usage m_start;
    QElapsedTimer m_wall;
};

// The benchmark's clock stopped for a step but for its measured waits.
struct PausedStep {
    benchmark::State& state;
    explicit PausedStep(benchmark::State& s) : state(s) { state.PauseTiming(); }
    ~PausedStep() {
        if (!state.error_occurred()) state.ResumeTiming();
    }
    PausedStep(const PausedStep&) = delete;
    PausedStep& operator=(const PausedStep&) = delete;
};

// Turns the event loop for `ms`, woken by one timer: the program's own loop
// waiting, as after the last event a person gave.
void RunLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window as it stands, left alone.
Figures WindowLeftAlone(benchmark::State& state) {
    RunLoopFor(kSettleMs);
    Watch watch;
    Span span(&state);
    span.Begin(watch);
    RunLoopFor(WaitMs());
    return span.End(watch);
}

// Closes a box as a person does: its Cancel, its close button, its OK.
void CloseBox(QWidget& box) {
    QAbstractButton* button = nullptr;
    if (auto* message = qobject_cast<QMessageBox*>(&box)) button = message->escapeButton();
    if (!button)
        if (auto* buttons = box.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            button = buttons->button(QDialogButtonBox::Cancel);
    if (!button) button = box.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    if (button) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(&box)) dialog->reject();
    else box.close();
}

struct BoxFigures {
    bool shown = false;
    double shownMs = 0;
    Figures idle;
};

// `give` is the click or key that opens a box (it returns once the box has
// closed): the time until the box first paints, then, once it has settled,
// the box left alone for `waitMs`; `whileOpen` runs on the box after that
// (a box over it, say), and the box is closed.  `state` null: the wait is
// not the benchmark's own.
BoxFigures BoxOpenedBy(benchmark::State* state, const std::function<void()>& give,
                       const std::function<void(QWidget&)>& whileOpen = {}, int waitMs = WaitMs()) {
    BoxFigures out;
    Watch watch;
    Span span(state);
    QElapsedTimer clock;
    QPointer<QWidget> box;
    QTimer settle, wait, limit;
    for (QTimer* t : {&settle, &wait, &limit}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    watch.before = QApplication::activeModalWidget();
    watch.onBoxPainted = [&](QWidget* shown) {
        out.shown = true;
        out.shownMs = double(clock.nsecsElapsed()) / 1e6;
        box = shown;
        settle.start(kSettleMs);
    };
    QObject::connect(&settle, &QTimer::timeout, [&] {
        span.Begin(watch);
        wait.start(waitMs);
    });
    QObject::connect(&wait, &QTimer::timeout, [&] {
        out.idle = span.End(watch);
        limit.stop();
        if (box && whileOpen) whileOpen(*box);
        if (box && box->isVisible()) CloseBox(*box);
    });
    // A box that never paints is closed, not waited for without end.
    QObject::connect(&limit, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != watch.before) CloseBox(*modal);
    });
    limit.start(kBenchWaitLimitMs);
    clock.start();
    give();
    return out;
}

// Opens `menuName` of the frame's menu bar (the active window's menus) with
// a click on its title; the item `itemName` is then there to be clicked.
QAction* OpenMenu(MDIMainForm& frame, QWidget& window, const char* menuName, const char* itemName, QString* why) {
    auto* menu = window.findChild<QMenu*>(QLatin1String(menuName));
    auto* item = window.findChild<QAction*>(QLatin1String(itemName));
    QMenuBar* bar = frame.menuBar();
    if (!menu || !item || !bar->actions().contains(menu->menuAction())) {
        *why = QStringLiteral("no menu item %1 › %2 in the frame's menu bar").arg(menuName, itemName);
        return nullptr;
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!WaitFor([&] { return menu->isVisible() && !menu->actionGeometry(item).isEmpty(); })) {
        *why = QStringLiteral("the menu %1 did not open").arg(menuName);
        return nullptr;
    }
    return item;
}

// Clicks `item` in the menu that is open.
void ClickOpenMenuItem(QAction* item) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// A box opened from the frame's menu by the mouse.
BoxFigures BoxFromMenu(benchmark::State* state, MDIMainForm& frame, QWidget& window, const char* menuName,
                       const char* itemName, QString* why, const std::function<void(QWidget&)>& whileOpen = {},
                       int waitMs = WaitMs()) {
    QAction* item = OpenMenu(frame, window, menuName, itemName, why);
    if (!item) return {};
    return BoxOpenedBy(state, [&] { ClickOpenMenuItem(item); }, whileOpen, waitMs);
}

// ---- The world: a test server, the frame and its windows

colfield BookRecord(const QString& type, int k) {
    colfield r;
    r.marctype = type;
    const QString nothing = QStringLiteral("nothing");
    const QString n = QString::number(k);
    auto add = [&](const char* tag, const char* ind, const QString& content) {
        r.append(QLatin1String(tag), QLatin1String(ind), content, type, nothing);
    };
    add("000", "", QStringLiteral("00000nam  2200000   450 "));
    add("001", "", QStringLiteral("BENCH") + n.rightJustified(6, QLatin1Char('0')));
    add("010", "  ", QStringLiteral("|a978-7-5000-") + n.rightJustified(4, QLatin1Char('0')) + QStringLiteral("-X|dCNY28.00"));
    add("100", "  ", QStringLiteral("|a20240101d2024    em y0chiy0120    ea"));
    add("101", "0 ", QStringLiteral("|achi"));
    add("200", "1 ", QStringLiteral("|a长江流域研究 ") + kTerm + QLatin1Char(' ') + n + QStringLiteral("|f王明著"));
    add("210", "  ", QStringLiteral("|a北京|c科学出版社|d2024"));
    add("215", "  ", QStringLiteral("|a312页|d21cm"));
    add("606", "0 ", QStringLiteral("|a水文学|x研究"));
    add("690", "  ", QStringLiteral("|aP33|v5"));
    add("701", " 0", QStringLiteral("|a王明|4著"));
    return r;
}

struct World {
    QTemporaryDir dir;
    QProcess server;
    std::unique_ptr<MDIMainForm> frame;
    QPointer<frmqueryresult> search;
    QString error;

    bool start() {
        SeedFreshHome(dir.path(), 0);
        // The test server's catalogue: CNMARC books in GBK, each title
        // holding the searched word.
        QByteArray all;
        for (int k = 1; k <= kRecords; ++k)
            all += WriteIso2709Record(QStringLiteral("GBK"), QStringLiteral("cnmarc"), BookRecord(QStringLiteral("cnmarc"), k));
        const QString file = dir.path() + QStringLiteral("/bench_cn.mrc");
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(all) != all.size()) return fail("catalogue not written");
        f.close();
        const QString exe = QCoreApplication::applicationDirPath() + "/../testserver/brelmio-testserver";
        const int port = StartPortServer(
            server, exe, {"--port", "0", "--db", "demo_cn=" + file + ",syntax=unimarc,charset=gbk,class=5", "--anonymous=guest 3"},
            &error);
        if (port <= 0) return false;
        SaveSetting(kAppMain, "Hosts\\UnionCN", "port", QString::number(port));
        DeleteSetting(kAppMain, "searchhost\\member", "UnionUS");
        DeleteSetting(kAppMain, "searchhost\\UnionUS");

        // The program's start: its wiring, the frame and its load step
        // (search window 1, the local database, the built-in administrator).
        WireApplication();
        frame = std::make_unique<MDIMainForm>();
        frame->resize(1280, 800);
        frame->show();
        if (!frame->Load()) return fail("the frame did not load");
        search = SearchWindowAt(1);
        if (!search) return fail("no search window 1");
        return true;
    }
    bool fail(const QString& why) {
        error = why;
        return false;
    }
    ~World() {
        if (frame) {
            // Every window goes without its questions.
            for (MdiChildForm* child : frame->findChildren<MdiChildForm*>()) child->UnloadSelf();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            frame.reset();
        }
        UnwireApplication();
        StopProcess(server);
    }
};

World* g_world = nullptr;

void Report(benchmark::State& state, const Figures& f) {
    state.SetIterationTime(f.seconds);
    state.counters["cpu_pct"] = f.cpuPct;
    state.counters["ticks"] = double(f.ticks);
    state.counters["events"] = double(f.events);
}

void Report(benchmark::State& state, const BoxFigures& b, const QString& why) {
    if (!b.shown) {
        state.SkipWithError(qPrintable(why.isEmpty() ? QStringLiteral("the box did not show") : why));
        return;
    }
    Report(state, b.idle);
    state.counters["shown_ms"] = b.shownMs;
}

// The window in front, in the active frame (where its menus and keys are).
void Activate(MdiChildForm* window) {
    g_world->frame->activateWindow();
    window->BringForward();
    WaitFor([] { return QApplication::activeWindow() == g_world->frame.get(); });
    QApplication::processEvents();
}

// ---- Search window 1 with rows

void BM_SearchWindowWithRows(benchmark::State& state) {
    frmqueryresult& w = *g_world->search;
    for (auto _ : state) {
        PausedStep step(state);
        Activate(&w);
        w.mnucondefault->trigger();
        if (!WaitFor([&] { return w.mnuSearch->isEnabled() || w.mnuQueryBuilder->isEnabled(); })) {
            state.SkipWithError("no connection to the test server");
            break;
        }
        const QString rpn = "\"" + kTerm + "\"/4/////";
        QueryDialogResult query;
        query.search = true;
        query.rpn = rpn;
        query.display = "题名=/" + kTerm + "/";
        query.unicodeRpn = rpn;
        w.session().ConfirmQuery(query);
        w.session().flag_scanmode = 0;
        w.SetCommandEnabled(SessionCommand::Search, true);
        w.mnuSearch->trigger();
        if (!WaitFor([&] { return w.rows().RowCount() == 10; })) {
            state.SkipWithError("no rows");
            break;
        }
        Report(state, WindowLeftAlone(state));
    }
}
BENCHMARK(BM_SearchWindowWithRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AboutBoxByMouse(benchmark::State& state) {
    for (auto _ : state) {
        PausedStep step(state);
        QString why;
        Activate(g_world->search);
        Report(state, BoxFromMenu(&state, *g_world->frame, *g_world->search, "mnuhelp", "mnuabout", &why), why);
    }
}
BENCHMARK(BM_AboutBoxByMouse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AboutBoxByF1(benchmark::State& state) {
    for (auto _ : state) {
        PausedStep step(state);
        Activate(g_world->search);
        Report(state, BoxOpenedBy(&state, [] {
                   QWidget* focus = QApplication::focusWidget();
                   QTest::keyClick(focus ? focus : g_world->search.data(), Qt::Key_F1);
               }),
               QString());
    }
}
BENCHMARK(BM_AboutBoxByF1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InfoBoxOverAboutBox(benchmark::State& state) {
    for (auto _ : state) {
        PausedStep step(state);
        QString why;
        Activate(g_world->search);
        BoxFigures inner;
        // The About box is given its moment to settle, then its button is
        // clicked; the box over it is what is measured.
        BoxFromMenu(
            nullptr, *g_world->frame, *g_world->search, "mnuhelp", "mnuabout", &why,
            [&](QWidget& about) {
                QPushButton* info = about.findChild<QPushButton*>(QStringLiteral("cmdSysInfo"));
                if (info) inner = BoxOpenedBy(&state, [&] { QTest::mouseClick(info, Qt::LeftButton); });
            },
            0);
        Report(state, inner, why);
    }
}
BENCHMARK(BM_InfoBoxOverAboutBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The bibliographic editor

QPointer<Formbm> g_editor;

void BM_BibliographicEditor(benchmark::State& state) {
    for (auto _ : state) {
        PausedStep step(state);
        g_editor = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate, true));
        if (!g_editor) {
            state.SkipWithError("the editor did not open");
            break;
        }
        Activate(g_editor);
        Report(state, WindowLeftAlone(state));
    }
}
BENCHMARK(BM_BibliographicEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FileDialogOverBibliographicEditor(benchmark::State& state) {
    for (auto _ : state) {
        PausedStep step(state);
        QString why;
        if (!g_editor) {
            state.SkipWithError("no editor");
            break;
        }
        Activate(g_editor);
        Report(state, BoxFromMenu(&state, *g_world->frame, *g_editor, "mnuFile", "mnuFileLoad", &why), why);
    }
}
BENCHMARK(BM_FileDialogOverBibliographicEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The authority editor

QPointer<Formgf> g_authority;

void BM_AuthorityEditor(benchmark::State& state) {
    for (auto _ : state) {
        PausedStep step(state);
        EditorOpenRequest request;
        request.newAuthorityRecord = true;
        g_authority = OpenAuthorityEditorWindow(request);
        if (!g_authority) {
            state.SkipWithError("the authority editor did not open");
            break;
        }
        Activate(g_authority);
        Report(state, WindowLeftAlone(state));
    }
}
BENCHMARK(BM_AuthorityEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QuestionOverAuthorityEditor(benchmark::State& state) {
    for (auto _ : state) {
        PausedStep step(state);
        QString why;
        if (!g_authority) {
            state.SkipWithError("no authority editor");
            break;
        }
        Activate(g_authority);
        Report(state, BoxFromMenu(&state, *g_world->frame, *g_authority, "mnumoduleedit", "mnumoduleChg", &why), why);
    }
}
BENCHMARK(BM_QuestionOverAuthorityEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The local records list

QPointer<frmqueryresult> g_local;

void BM_LocalRecordsList(benchmark::State& state) {
    for (auto _ : state) {
        PausedStep step(state);
        LocalRecordStore store(*RequireLocalDatabase());
        for (int k = 1; k <= kLocalRecords; ++k) {
            LocalRecordRow row;
            row.editid = QString::number(AppState().n_userid);
            row.editmarc = WriteIso2709Record(QStringLiteral("utf-8"), QStringLiteral("cnmarc"), BookRecord(QStringLiteral("cnmarc"), k));
            row.editstatus = 1;
            row.edittime = QStringLiteral("20260101");
            row.marctype = QStringLiteral("cnmarc");
            row.language = QStringLiteral("utf-8");
            store.AddRecord(row);
        }
        g_local = OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("cnmarc"), SearchWindowRequest{true, true});
        if (!g_local || !WaitFor([] { return g_local && g_local->rows().RowCount() > 0; })) {
            state.SkipWithError("no local records listed");
            break;
        }
        Activate(g_local);
        Report(state, WindowLeftAlone(state));
    }
}
BENCHMARK(BM_LocalRecordsList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FileDialogOverLocalRecordsList(benchmark::State& state) {
    for (auto _ : state) {
        PausedStep step(state);
        QString why;
        if (!g_local) {
            state.SkipWithError("no local records list");
            break;
        }
        Activate(g_local);
        Report(state, BoxFromMenu(&state, *g_world->frame, *g_local, "mnuFile", "mnuimportfile", &why), why);
    }
}
BENCHMARK(BM_FileDialogOverLocalRecordsList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object and boxes: what the program
    // does between events is what is measured.
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brelmio"));
    InstallQtTranslations();
    QtPrompts prompts;
    SetPrompts(&prompts);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int code = 1;
    {
        auto world = std::make_unique<World>();
        if (world->start()) {
            g_world = world.get();
            ErrorNotingReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            code = reporter.failed ? 1 : 0;
            g_world = nullptr;
        } else {
            std::fprintf(stderr, "bench_idle: %s\n", qPrintable(world->error));
        }
        benchmark::Shutdown();
    }
    SetPrompts(nullptr);
    ResetAppState();
    return code;
}
