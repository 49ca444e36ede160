#pragma once
// The record tools (brelmio-roundtrip, brelmio-marcdump) and yaz-marcdump run
// from the tests: their output, and yaz-marcdump's reading of a record file
// in the line form, as the independent reader of what the program wrote.
#include "test_env.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace recordtools {

inline QString SampleDir() {
    const QByteArray env = qgetenv("BRELMIO_SAMPLE_RECORDS");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.cache/brelmio/sample-records");
}

inline QString Roundtrip() { return BuildPath(QStringLiteral("tools/roundtrip/brelmio-roundtrip")); }

struct ProcessRun {
    int exit = -1;
    QByteArray out, err;
};

inline ProcessRun Start(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(120000)) return r;
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The fields of the line form of `yaz-marcdump -o line` (and of
// brelmio-marcdump): per record its field lines (the leader, which an export
// marks and renumbers, left out), in NFC and in tag order.
inline QList<QStringList> LineFormFields(const QByteArray& out) {
    QList<QStringList> records;
    QStringList current;
    bool leader = true;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            if (!current.isEmpty()) {
                std::stable_sort(current.begin(), current.end(),
                                 [](const QString& a, const QString& b) { return a.left(3) < b.left(3); });
                records << current;
            }
            current.clear();
            leader = true;
            continue;
        }
        // yaz-marcdump's own notes about a record ("(Length implementation
        // at offset 22 should hold a number...)") are no fields.
        if (line.startsWith(QLatin1Char('('))) continue;
        if (leader) {
            leader = false;
            continue;
        }
        current << line.normalized(QString::NormalizationForm_C);
    }
    if (!current.isEmpty()) records << current;
    return records;
}

// yaz-marcdump's reading of a file in the character set `from`, in the line
// form (LineFormFields).
inline QList<QStringList> YazFields(const QString& path, const QString& from) {
    const ProcessRun r = Start(QStringLiteral("yaz-marcdump"), {QStringLiteral("-f"), from, QStringLiteral("-t"),
                                                         QStringLiteral("utf-8"), QStringLiteral("-o"),
                                                         QStringLiteral("line"), path});
    EXPECT_EQ(r.exit, 0) << r.err.constData();
    return LineFormFields(r.out);
}

// The tool's lines that report a difference (all but the notices and the
// last line, which counts the records compared).
inline QStringList Differences(const QString& said) {
    QStringList out;
    for (const QString& line : said.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("第")) && !line.contains(QStringLiteral("没有")) &&
            !line.contains(QStringLiteral("不能")))
            out << line;
    return out;
}

inline QString Marcdump() { return BuildPath(QStringLiteral("tools/marcdump/brelmio-marcdump")); }

}  // namespace recordtools
