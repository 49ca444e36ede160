// Runs the seeded random-input test of the editor windows for as long as
// asked and prints what it found:
//
//   monkey_editors [--seeds N] [--first S] [--events E] [--case NAME] [--narrow] [--no-arrivals] [--trace] [--shrink]
//                  [--keep DIR]
//   monkey_editors --replay FILE [--trace] [--shrink]
//
// Every case (two bibliographic editors or two authority windows, each on a
// CNMARC and a MARC 21 record, and on one of each that holds a TAB, the
// non-sort marks, real signs and data bars) runs seeds S .. S+N-1 (default 1 .. 20) of E
// events each (default 2000), each seed in a fresh program folder with a
// fresh frame.  --narrow runs the narrow mix of the earlier runs (one
// window, boxes answered behind the interface), as the window tests run
// the seeds that found faults with it.  Both mixes draw text that comes to
// the open editor without a key (drops, middle-click pastes of the X
// selection, input-method commits with and without replacement) from a
// generator of their own; --no-arrivals leaves it out, so that a seed
// draws what it drew before it was added (as the kept seeds run).  On a
// platform without an X selection (offscreen, the default) a middle click
// pastes nothing: run under an X server (QT_QPA_PLATFORM=xcb) to paste
// it.  A seed that finds a fault prints the fault and the events
// that led to it, and sends those events again in a fresh frame to show
// that they give the same fault (and, when the windows stood otherwise
// after one of them than when it was first sent, which one and how); run it
// again with --first S --seeds 1 --case NAME --trace
// to see the grid after every event, or with --shrink to have each failing
// seed's events cut down to a few that still give the fault (each event
// given the answers to dialogs and questions it was given in the seed's run;
// the tries it took and the time are printed after).  Ends with the
// figures: events sent, seeds run, faults found (by kind), failing runs
// whose events sent again did not give their fault, and exits 1 when any
// fault was found.  With MONKEY_FOLLOW_DEBUG set in the environment, the
// check prints each change it followed in a text editor and each typing
// it found not stored, on stderr.
//
// With --keep DIR, each failing run's events (with the answers given on the
// way) are written to DIR as CASE-SEED.json (CASE-SEED-narrow.json for the
// narrow mix).  --replay FILE sends such a file's events again in a fresh
// program folder and frame, on its case, seed and mix, and prints what they
// gave (with --trace the grid after every event, with --shrink the events cut
// down): a fault that a seed's draw gave only once (under an X server, whose
// timing the draw may follow) can then be sent again as it was sent.
#include "editor_monkey.h"

#include "app/window_openers.h"
#include "platform/heap_tuning.h"
#include "platform/ui/guarded_application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The part of a fault's text that names its kind (numbers and texts cut,
// and the event it came after).
QString FaultKind(const QString& fault) {
    QString kind = fault.section(QLatin1Char(':'), 0, 0).section(QStringLiteral(" -- after "), 0, 0);
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
    static const QRegularExpression bracketed(QStringLiteral("\\([^)]*\\)"));
    kind.replace(quoted, QStringLiteral("\"…\"")).replace(bracketed, QStringLiteral("(…)")).replace(digits, QStringLiteral("N"));
    return kind;
}

// Cuts the events of a failing run down to a few that still give a fault of
// the same kind, each try sent again in a fresh frame (each event given the
// answers it was given) and ended at its first fault; a try that gives the
// fault keeps its events as sent up to it.  Delta debugging: runs of events
// dropped, halves, quarters and so on down to single events, the cutting
// going on from where it stood after each cut.  At most `budget` tries.
std::vector<monkey::Event> Shrink(const monkey::SeededProgram& seeded, const monkey::Case& c, quint32 seed, monkey::Mix mix,
                                  bool arrivals, std::vector<monkey::Event> events, const QString& kind, int budget, int* tries) {
    *tries = 0;
    auto gives = [&](const std::vector<monkey::Event>& fewer) {
        ++*tries;
        const monkey::Report r = monkey::RunInFreshProgram(seeded, c, seed, int(fewer.size()), mix, false, &fewer, arrivals);
        if (r.ok() || FaultKind(r.fault) != kind) return false;
        events.assign(r.sent.begin(), r.sent.end());
        return true;
    };
    size_t n = 2;
    while (events.size() >= 2 && *tries < budget) {
        const size_t chunk = std::max<size_t>(1, events.size() / n);
        bool cut = false;
        // A chunk that reaches the last event is never dropped: what is left
        // is the start of the run as it was sent, which gave no fault.
        for (size_t start = 0; start + chunk < events.size() && *tries < budget;) {
            std::vector<monkey::Event> fewer(events.begin(), events.begin() + qsizetype(start));
            fewer.insert(fewer.end(), events.begin() + qsizetype(start + chunk), events.end());
            // Cut, the next chunk stands where this one stood.
            if (gives(fewer)) cut = true;
            else start += chunk;
        }
        if (cut) {
            n = std::max<size_t>(n - 1, 2);
        } else {
            if (chunk <= 1) break;
            n = std::min(events.size(), n * 2);
        }
    }
    return events;
}

// A run's events as a file: its case, seed and mix, and each event with
// what the run decided around it.
QJsonObject EventToJson(const monkey::Event& e) {
    QJsonArray answers;
    for (const int a : e.answers) answers.append(a);
    return {{QStringLiteral("kind"), int(e.kind)},        {QStringLiteral("key"), int(e.key)},
            {QStringLiteral("mods"), int(e.mods.toInt())}, {QStringLiteral("text"), e.text},
            {QStringLiteral("clip"), e.clip},             {QStringLiteral("row"), e.row},
            {QStringLiteral("col"), e.col},               {QStringLiteral("clicks"), e.clicks},
            {QStringLiteral("activate"), e.activate},     {QStringLiteral("keyNext"), e.keyNext},
            {QStringLiteral("answers"), answers},         {QStringLiteral("landed"), e.landed},
            {QStringLiteral("after"), e.after}};
}

monkey::Event EventFromJson(const QJsonObject& o) {
    monkey::Event e;
    e.kind = monkey::Event::Kind(o.value(QStringLiteral("kind")).toInt());
    e.key = Qt::Key(o.value(QStringLiteral("key")).toInt());
    e.mods = Qt::KeyboardModifiers::fromInt(o.value(QStringLiteral("mods")).toInt());
    e.text = o.value(QStringLiteral("text")).toString();
    e.clip = o.value(QStringLiteral("clip")).toString();
    e.row = o.value(QStringLiteral("row")).toInt();
    e.col = o.value(QStringLiteral("col")).toInt();
    e.clicks = o.value(QStringLiteral("clicks")).toInt(1);
    e.activate = o.value(QStringLiteral("activate")).toBool();
    e.keyNext = o.value(QStringLiteral("keyNext")).toBool();
    for (const QJsonValue a : o.value(QStringLiteral("answers")).toArray()) e.answers.push_back(a.toInt());
    e.landed = o.value(QStringLiteral("landed")).toString();
    e.after = o.value(QStringLiteral("after")).toString();
    return e;
}

struct KeptRun {
    QString caseName;
    quint32 seed = 0;
    monkey::Mix mix = monkey::Mix::Wide;
    bool arrivals = true;
    std::vector<monkey::Event> events;
};

bool WriteKeptRun(const QString& dir, const KeptRun& run, QString* path) {
    QJsonArray events;
    for (const monkey::Event& e : run.events) events.append(EventToJson(e));
    const QJsonObject o{{QStringLiteral("case"), run.caseName},
                        {QStringLiteral("seed"), qint64(run.seed)},
                        {QStringLiteral("narrow"), run.mix == monkey::Mix::Narrow},
                        {QStringLiteral("arrivals"), run.arrivals},
                        {QStringLiteral("events"), events}};
    QDir().mkpath(dir);
    *path = QDir(dir).filePath(QStringLiteral("%1-%2%3.json")
                                   .arg(run.caseName)
                                   .arg(run.seed)
                                   .arg(run.mix == monkey::Mix::Narrow ? QStringLiteral("-narrow") : QString()));
    QFile f(*path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) > 0;
}

bool ReadKeptRun(const QString& path, KeptRun* run, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parse);
    if (!doc.isObject()) {
        *error = parse.errorString();
        return false;
    }
    const QJsonObject o = doc.object();
    run->caseName = o.value(QStringLiteral("case")).toString();
    run->seed = quint32(o.value(QStringLiteral("seed")).toInteger());
    run->mix = o.value(QStringLiteral("narrow")).toBool() ? monkey::Mix::Narrow : monkey::Mix::Wide;
    run->arrivals = o.value(QStringLiteral("arrivals")).toBool(true);
    for (const QJsonValue e : o.value(QStringLiteral("events")).toArray()) run->events.push_back(EventFromJson(e.toObject()));
    if (run->events.empty()) {
        *error = QStringLiteral("no events");
        return false;
    }
    return true;
}

const monkey::Case* CaseNamed(const QString& name) {
    for (const monkey::Case& c : monkey::Cases())
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brelmio-monkey"));
    InstallAppWindowOpeners();

    int seeds = 20, events = 2000;
    quint32 first = 1;
    QString only, keep, replay;
    bool trace = false;
    bool shrink = false;
    bool arrivals = true;
    monkey::Mix mix = monkey::Mix::Wide;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool more = i + 1 < argc;
        if (!std::strcmp(a, "--seeds") && more) seeds = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--events") && more) events = std::atoi(argv[++i]);
        else if (!std::strcmp(a, "--first") && more) first = quint32(std::strtoul(argv[++i], nullptr, 10));
        else if (!std::strcmp(a, "--case") && more) only = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(a, "--narrow")) mix = monkey::Mix::Narrow;
        else if (!std::strcmp(a, "--trace")) trace = true;
        else if (!std::strcmp(a, "--shrink")) shrink = true;
        else if (!std::strcmp(a, "--no-arrivals")) arrivals = false;
        else if (!std::strcmp(a, "--keep") && more) keep = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(a, "--replay") && more) replay = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--seeds N] [--first S] [--events E] [--case NAME] [--narrow] [--no-arrivals] [--trace] [--shrink] [--keep DIR]\n"
                         "       %s --replay FILE [--trace] [--shrink]\n",
                         argv[0], argv[0]);
            return 2;
        }
    }

    if (!replay.isEmpty()) {
        KeptRun run;
        QString error;
        if (!ReadKeptRun(replay, &run, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(replay), qPrintable(error));
            return 2;
        }
        const monkey::Case* c = CaseNamed(run.caseName);
        if (!c) {
            std::fprintf(stderr, "%s: no case named %s\n", qPrintable(replay), qPrintable(run.caseName));
            return 2;
        }
        const monkey::SeededProgram seeded;
        const monkey::Report r = monkey::RunInFreshProgram(seeded, *c, run.seed, int(run.events.size()), run.mix, trace && !shrink,
                                                           &run.events, run.arrivals);
        std::printf("%s %s\n", c->name, qPrintable(r.Describe()));
        if (!r.drift.isEmpty()) std::printf("  the windows drifted after %s\n", qPrintable(r.drift));
        if (!r.ok() && shrink) {
            int tries = 0;
            const std::vector<monkey::Event> few =
                Shrink(seeded, *c, run.seed, run.mix, run.arrivals, r.sent, FaultKind(r.fault), 300, &tries);
            const monkey::Report again = monkey::RunInFreshProgram(seeded, *c, run.seed, int(few.size()), run.mix, trace, &few, run.arrivals);
            std::printf("  cut down to %zu events, giving: %s\n", few.size(), qPrintable(again.fault));
            for (const QString& line : again.lastEvents) std::printf("    %s\n", qPrintable(line));
        }
        return r.ok() ? 0 : 1;
    }

    // Every run gets a fresh copy of one program folder seeded here.
    const monkey::SeededProgram seeded;
    long long sent = 0;
    int runs = 0, faults = 0, notReplayed = 0;
    QMap<QString, int> kinds;
    std::array<long long, monkey::Event::kKinds> byKind{};
    for (const monkey::Case& c : monkey::Cases()) {
        if (!only.isEmpty() && only != QLatin1String(c.name)) continue;
        for (quint32 seed = first; seed < first + quint32(seeds); ++seed) {
            // With --shrink, --trace shows the grid through the cut-down run only.
            const monkey::Report r = monkey::RunInFreshProgram(seeded, c, seed, events, mix, trace && !shrink, nullptr, arrivals);
            sent += r.events;
            ++runs;
            const auto counts = r.KindCounts();
            for (size_t k = 0; k < counts.size(); ++k) byKind[k] += counts[k];
            std::printf("%s %s\n", c.name, qPrintable(r.Describe()));
            std::fflush(stdout);
            if (!r.ok()) {
                ++faults;
                ++kinds[QStringLiteral("%1: %2").arg(QLatin1String(c.name), FaultKind(r.fault))];
                // The events as kept, sent again, give the same fault.
                const monkey::Report again = monkey::RunInFreshProgram(seeded, c, seed, int(r.sent.size()), mix, false, &r.sent, arrivals);
                const bool same = !again.ok() && FaultKind(again.fault) == FaultKind(r.fault);
                if (!same) ++notReplayed;
                std::printf("  sent again (%d events): %s\n", again.events,
                            same ? "the same fault" : qPrintable(QStringLiteral("NOT the same: ") +
                                                                   (again.ok() ? QStringLiteral("no fault") : again.fault)));
                if (!again.drift.isEmpty()) std::printf("  the windows drifted after %s\n", qPrintable(again.drift));
                if (!keep.isEmpty()) {
                    QString path;
                    const KeptRun kept{QLatin1String(c.name), seed, mix, arrivals, r.sent};
                    if (WriteKeptRun(keep, kept, &path)) std::printf("  events kept in %s\n", qPrintable(path));
                    else std::printf("  events NOT kept: %s cannot be written\n", qPrintable(path));
                }
                std::fflush(stdout);
                if (shrink) {
                    QElapsedTimer took;
                    took.start();
                    int tries = 0;
                    const std::vector<monkey::Event> few = Shrink(seeded, c, seed, mix, arrivals, r.sent, FaultKind(r.fault), 300, &tries);
                    const monkey::Report again = monkey::RunInFreshProgram(seeded, c, seed, int(few.size()), mix, trace, &few, arrivals);
                    std::printf("  cut down to %zu events (seed %u's answers), giving: %s\n", few.size(), seed,
                                qPrintable(again.fault));
                    std::printf("  (cut from %zu events in %d tries, %.0f s)\n", r.sent.size(), tries, took.elapsed() / 1000.0);
                    // The events as sent, with the answers given on the way.
                    for (const QString& line : again.lastEvents) std::printf("    %s\n", qPrintable(line));
                    std::fflush(stdout);
                }
            }
        }
    }
    std::printf("\n%lld events, %d seeds run (%d per case), %d faults found, %d of them not given again by their events\n",
                sent, runs, seeds, faults, notReplayed);
    std::printf("events by kind:");
    for (size_t k = 0; k < byKind.size(); ++k) std::printf("%s %lld %s", k ? "," : "", byKind[k], monkey::Report::KindName(int(k)));
    std::printf("\nfaults by kind:\n");
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) std::printf("  %4d  %s\n", it.value(), qPrintable(it.key()));
    return faults ? 1 : 0;
}
