// brelmio-zbench HOST:PORT DATABASE TERM COUNT BATCH
//
// Connects, initialises, searches TERM in DATABASE and presents COUNT records
// in batches of BATCH through ZClient, reading every record byte by byte as
// the program's windows do.  Prints the time from Connect to the last byte of
// the last record; exits with 1 when anything failed or a record was not
// whole.
#include "query/term_quoting.h"
#include "search/zclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

// Hands back 1 so that one expression both reports the failure and gives the exit code: main
// returns it directly, the handlers pass it to finish.
int Fail(const char* what, const QString& detail = QString()) {
    fprintf(stderr, "brelmio-zbench: %s %s\n", what, qPrintable(detail));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        fprintf(stderr, "usage: brelmio-zbench HOST:PORT DATABASE TERM COUNT BATCH\n");
        return 2;
    }
    const qsizetype colon = args[1].lastIndexOf(QLatin1Char(':'));
    const QString host = colon > 0 ? args[1].left(colon) : args[1];
    const int port = colon > 0 ? args[1].mid(colon + 1).toInt() : 210;
    const QString database = args[2];
    const QString term = args[3];
    const int count = args[4].toInt();
    const int batch = args[5].toInt();
    // toInt yields 0 for text that is no number, so a mistyped port, count or batch ends here too.
    if (port <= 0 || count <= 0 || batch <= 0) return Fail("bad arguments");

    ZClient z;
    z.setHostAddress(host);
    z.setPort(port);
    int exitCode = 0;
    // Result set positions start at 1; next is the first position of the coming present request,
    // while received counts the records read in full.
    int next = 1;
    int received = 0;
    qint64 bytes = 0;
    QElapsedTimer timer;
    auto finish = [&](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    };
    auto presentNext = [&] {
        // The last batch shrinks to what is left: with COUNT 25 and BATCH 10 the requests start at
        // 1, 11 and 21, and the third asks for 25 - 21 + 1 = 5.
        const int n = std::min(batch, count - next + 1);
        if (!z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), next, n)) finish(Fail("present not sent"));
        next += n;
    };

    // From here each handler sends the following request once its own answer has arrived, so only
    // one request is under way at a time.
    QObject::connect(&z, &ZClient::ConnectDone, [&](int code, const QString& text) {
        if (code != 0) return finish(Fail("connect failed:", text));
        if (!z.Init(QString(), QString(), QString(), true, 1)) finish(Fail("init not sent"));
    });
    QObject::connect(&z, &ZClient::InitResponse,
                     [&](const QString&, const QString&, const QString&, const QString&, const QString&, const QString&,
                         const QString&, int accepted, int, const QString& message) {
                         if (accepted != -1) return finish(Fail("init refused:", message));
                         if (!z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), database, QuoteTerm(term)))
                             finish(Fail("search not sent"));
                     });
    QObject::connect(&z, &ZClient::SearchResponse,
                     [&](const QString&, int hits, int, int, int code, const QString& message, const QString&) {
                         if (code != 0) return finish(Fail("search failed:", message));
                         // Presenting COUNT records from a smaller result set would ask for
                         // positions beyond its end.
                         if (hits < count) return finish(Fail("too few hits:", QString::number(hits)));
                         presentNext();
                     });
    QObject::connect(&z, &ZClient::PresentResponse, [&](const QString&, int n, int, int code, const QString& message) {
        if (code != 0) return finish(Fail("present failed:", message));
        if (n <= 0) return finish(Fail("present brought nothing"));
        for (int i = 0; i < n; ++i) {
            const int length = z.RecordLength();
            unsigned last = 0;
            // Reading every byte is part of the measured work; last ends up as the final byte, or
            // stays 0 for an empty record.
            for (int k = 0; k < length; ++k) last = static_cast<unsigned>(z.RecordByte(k));
            // 0x1D is the ISO 2709 record terminator. This record is not counted yet, hence
            // received + 1 in the message.
            if (length < 25 || last != 0x1D) return finish(Fail("record not whole at", QString::number(received + 1)));
            bytes += length;
            ++received;
            z.NextRecord();
        }
        if (received >= count) {
            const double seconds = timer.nsecsElapsed() / 1e9;
            printf("brelmio-zbench: %d records, %lld bytes, %.3f s, %.0f records/s\n", received,
                   static_cast<long long>(bytes), seconds, received / seconds);
            return finish(0);
        }
        // An answer may hold fewer records than asked for: after 7 of 10, next goes back from 11
        // to 8.
        next = received + 1;
        presentNext();
    });
    QObject::connect(&z, &ZClient::AssociationState, [&](const QString& reason, int) { finish(Fail("association ended:", reason)); });
    QObject::connect(&z, &ZClient::ErrorNotice, [&](int, const QString& text) { finish(Fail("error:", text)); });

    // Started before Connect, so the printed time and rate include connecting, init and search.
    timer.start();
    if (!z.Connect()) return Fail("connect not started");
    // Ends the run with 1 after ten minutes if an answer never comes.
    QTimer::singleShot(600000, [&] { finish(Fail("timed out")); });
    app.exec();
    return exitCode;
}
