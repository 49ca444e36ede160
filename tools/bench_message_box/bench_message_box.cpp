// A server's answer of 100k, 1M and 20M characters (markup and Chinese
// text, as a hostile update answer brings it) shown through the program's
// message box (QtPrompts::MsgBox): the time from the call until the box is
// up, cut and plain.  Each box is closed as soon as it shows.
// `bench_message_box --benchmark_repetitions=3 --benchmark_report_aggregates_only=true`.
#include "../bench_support/offscreen_bench.h"
#include "platform/ui/qt_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

namespace {

QString ServerText(qsizetype length) {
    const QString unit = QStringLiteral("<a href=\"http://login.example/reset\">点此重新登录</a><h1>账号已停用</h1>");
    return unit.repeated(length / unit.size() + 1).left(length);
}

void BM_ServerTextInTheMessageBox(benchmark::State& state) {
    const QString text = ServerText(state.range(0));
    QtPrompts prompts;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 shownMs = -1;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            shownMs = clock.elapsed();
            poll.stop();
            box->buttons().first()->click();
        });
        poll.start();
        clock.start();
        prompts.MsgBox(text, vbOKOnly + vbExclamation);
        if (shownMs < 0) state.SkipWithError("the box did not show");
        state.SetIterationTime(double(shownMs) / 1000.0);
    }
}
BENCHMARK(BM_ServerTextInTheMessageBox)
    ->Arg(100 * 1000)
    ->Arg(1000 * 1000)
    ->Arg(20 * 1000 * 1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunOffscreenBenchmarks(argc, argv); }
