/*
 * Runs external programs synchronously and captures what they print, so their decoding can be
 * compared with other results. Both MARC-8 helpers go through RunOracle, one handing over its
 * bytes in a temporary file, the other on standard input. Their output is the program's raw UTF-8;
 * Nfc is a separate step for the caller.
 */
#pragma once
// Independent decoders and record tools run as outside programs: yaz-iconv,
// yaz-marcdump (package yaz) and MARC::Charset (libmarc-charset-perl).
#include "test_env.h"
#include "wait_limits.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct OracleRun {
    // Stays false on a failed start, a timeout, a crash or a non-zero exit; after the first two,
    // out and err are empty too.
    bool ok = false;
    QByteArray out;
    QByteArray err;
};

inline OracleRun RunOracle(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    OracleRun r;
    if (!p.waitForStarted(kWaitLimitMs)) return r;
    p.write(input);
    // Sends end-of-file, without which a program reading all its input, like the Perl one below,
    // would wait until the time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(kWaitLimitMs)) {
        p.kill();
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// MARC-8 bytes decoded by yaz-iconv, as NFC text.
inline OracleRun YazMarc8(const QByteArray& marc8) {
    const QString file = TestTempDir() + QStringLiteral("/yaz-in.bin");
    WriteFileBytes(file, marc8);
    return RunOracle(QStringLiteral("yaz-iconv"), {QStringLiteral("-f"), QStringLiteral("MARC8"), QStringLiteral("-t"),
                                                   QStringLiteral("UTF-8"), file});
}

// MARC-8 bytes decoded by MARC::Charset.
inline OracleRun PerlMarc8(const QByteArray& marc8) {
    return RunOracle(QStringLiteral("perl"),
                     {QStringLiteral("-MMARC::Charset=marc8_to_utf8"), QStringLiteral("-e"),
                      QStringLiteral("binmode STDIN; binmode STDOUT, ':utf8'; local $/; my $x = <STDIN>; "
                                     "print marc8_to_utf8($x);")},
                     marc8);
}

// Composes sequences so equivalent spellings compare equal: e followed by U+0301 becomes U+00E9.
inline QString Nfc(const QByteArray& utf8) { return QString::fromUtf8(utf8).normalized(QString::NormalizationForm_C); }
