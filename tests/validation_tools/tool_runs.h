#pragma once
// Runs of the built brelmio-checkrecords and of MARC::Lint (through the
// tool's Perl companion) over a MARC 21 file the test writes, and their
// output split by record.
#include "records/iso2709_writer.h"
#include "records/record_model.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QMap>
#include <QProcess>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <utility>

struct ProgramRun {
    bool started = false;
    int exitCode = -1;
    QString out;
    QString err;
};

inline ProgramRun RunProgram(const QString& program, const QStringList& args) {
    ProgramRun run;
    QProcess p;
    p.start(program, args);
    run.started = p.waitForStarted(kWaitLimitMs);
    if (!run.started || !p.waitForFinished(180000)) return run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

inline QString CheckRecordsProgram() { return BuildPath(QStringLiteral("tools/checkrecords/brelmio-checkrecords")); }
inline QString LintScript() {
    return QStringLiteral(BRELMIO_SOURCE_DIR "/tools/checkrecords/lint_records.pl");
}
// Whether perl with MARC::Lint and MARC::Batch can be run.
inline bool LintAvailable() {
    const ProgramRun r = RunProgram(QStringLiteral("perl"), {QStringLiteral("-MMARC::Lint"),
                                                             QStringLiteral("-MMARC::Batch"), QStringLiteral("-e1")});
    return r.started && r.exitCode == 0;
}

// A MARC 21 record from (tag, indicators, display content) triples; "000"
// holds leader/05-09 and 17-18, control fields have no indicators.
inline colfield Marc21Record(std::initializer_list<std::array<QString, 3>> fields) {
    colfield r;
    r.marctype = QStringLiteral("usmarc");
    for (const auto& f : fields) r.append(f[0], f[1], f[2], r.marctype, QStringLiteral("nothing"));
    return r;
}

// Writes the records, in order, as one UTF-8 ISO 2709 file; empty when a
// record could not be written.
inline QString WriteMarc21File(const QList<colfield>& records, const QString& name) {
    QByteArray bytes;
    for (const colfield& r : records) {
        Iso2709WriteResult result;
        const QByteArray one = EncodeIso2709Record(QStringLiteral("utf-8"), QStringLiteral("usmarc"), r, &result);
        if (!result.ok) return {};
        bytes += one;
    }
    const QString path = TestTempDir() + u'/' + name;
    return WriteFileBytes(path, bytes) ? path : QString();
}

// The lines printed under each "record N", by N.
inline QMap<int, QStringList> LinesByRecord(const QString& out) {
    QMap<int, QStringList> by;
    int current = 0;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("record "))) {
            bool ok = false;
            const int n = line.mid(7).toInt(&ok);
            if (ok) {
                current = n;
                by[n];
                continue;
            }
        }
        by[current] << line;
    }
    return by;
}
