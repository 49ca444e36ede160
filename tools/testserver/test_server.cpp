// brelmio-testserver: a small Z39.50 union catalogue server for tests and
// for the local demo host.
//
// It speaks Z39.50 through YAZ's comstack and ODR codecs directly rather than
// through YAZ's generic front-end server: that front end builds the init
// response itself (no user-information or other-information texts on an
// accepted init) and cannot be made to misbehave on purpose, and both are
// what this server is for.
//
// Usage: brelmio-testserver [options]
//   --port N              listen on 127.0.0.1:N (0: a free port); the first line
//                         on standard output is "port N" once it listens
//   --listen HOST         address to listen on (default 127.0.0.1)
//   --demo                the demo union catalogue that the default hosts
//                         name, answering as the union catalogue does:
//                         databases demo_cn (CNMARC, GBK, record class 5,
//                         union records "VSK 01…" in 001 and 099 $a),
//                         demo_us (USMARC, UTF-8, "VSK 02…"), demo_marc8
//                         (USMARC, MARC-8),
//                         demo_gf (CNMARC authorities, GBK) and
//                         cnmarc-authority (authority uploads: a CNMARC
//                         record goes into demo_gf, a USMARC one into the
//                         USMARC database of that name, in UTF-8, with the
//                         USMARC authority records);
//                         anonymous logins (rights "guest 3"), the user
//                         demo/demo and the authority upload account
//                         gfadmin/000 (rights "cataloger 3"); one notification;
//                         control numbers "VSK " with the database digit,
//                         --merge and --manual-handling
//   --config FILE         more options, one a line ("db=..." or "--db ...");
//                         blank lines and lines starting with # are skipped
//   --db NAME=FILE[,syntax=usmarc|unimarc][,charset=utf-8|gbk|marc-8][,authority][,class=N][,digit=N]
//                         digit: the database digit that --demo puts into
//                         new control numbers (the prefix, "0", the digit
//                         and a serial number)
//   --empty-db NAME[,syntax=...][,charset=...][,authority]
//   --user NAME:PASSWORD[:RIGHTS]   an account; RIGHTS is the rights text
//                         ("word digit") sent in the init response
//   --anonymous[=RIGHTS]  accept inits without a user name
//   --notice NAME|ADDRESS a notification sent with every accepted init
//   --update MODE         answers to record updates: auto (default: a new
//                         record whose ISBN is already held is a duplicate),
//                         success, duplicate, failure, partial (stored,
//                         answered as partly done), hang-up (the
//                         connection ends without an answer); a record
//                         whose 099 has $a a number of the catalogue and
//                         $b "u" replaces that record ("记录更新成功"), with
//                         $b "d" is refused (deletions go to the web
//                         service), as a new record (action 1) with no
//                         other $b ("n" new, "m" merge) gives that record
//                         the holdings fields (920) it lacks
//                         ("馆藏上载成功"); a stored bibliographic
//                         record holds its number in 001 and 099 $a
//   --number-prefix TEXT  control numbers of new records: TEXT, then digits
//                         up to 16 characters (default "CAL "), without the
//                         database digit that --demo puts after its prefix
//   --merge               a record whose 099 has $a a number of the catalogue
//                         and $b "m" is merged into that record: it replaces
//                         it under the same number, its 099 keeping only $a
//                         ("记录合并成功")
//   --manual-handling     a record carrying 997 (resubmitted after a duplicate
//                         answer) is never a duplicate: it is stored under a
//                         new number for manual handling ("记录上载成功，
//                         已进入人工干预库", and the 997 $b address)
//   --misbehave MODE      several separated by commas:
//                         garbage (a BER element that is no APDU instead of a
//                         search answer), junk (bytes that are not BER),
//                         close-mid-present (half a present answer, then hang
//                         up), big-record (a 90 KB record), wrong-count (a
//                         present answer that claims 3 records more than it
//                         holds), unexpected-apdu (an init request before each
//                         present answer), server-close (Close after the
//                         first search answer), access-control (an access
//                         control request before the first search answer),
//                         piggyback (records with search answers),
//                         ignore-close (no answer to Close),
//                         flood-unexpected (instead of the first search
//                         answer an endless stream of init requests, never
//                         reading again), flood-access-control (the same
//                         with access-control requests)
//                         close-after-present (the association ends after
//                         each present answer),
//                         init-empty-string (an init response whose
//                         implementation name is an empty string in
//                         constructed encoding: b5 12 83 01 00 84 01 00 85 01
//                         01 86 01 01 8c 01 01 bf 6f 00), close-empty-string
//                         (after the init response a Close whose diagnostic is
//                         such a string: bf 30 07 9f 81 53 01 00 a3 00),
//                         indefinite-length (every answer with all its
//                         constructed elements in indefinite-length form),
//                         segment-flood (after each search answer an endless
//                         stream of Segment APDUs with records nobody asked
//                         for), stall-present (present requests are never
//                         answered), hits-int-max, hits-int-min, hits-negative
//                         (search answers claim 2147483647, -2147483648 or -5
//                         hits), hits-two-db-huge (each database of a search
//                         claims 2147483000 hits, the total their sum)
//   --flood-interval MS   pause between the APDUs of a flood (default 0:
//                         batches as fast as the socket takes them)
//   --no-charneg          ignore character-set proposals
//   --no-named-sets       refuse named result sets (and result sets as operands)
//   --version2            answer as a version-2 target; result sets are kept
//                         for a client host beyond its association
//   --log FILE            one line per request received
#include "server.h"
#include "session.h"

#include <QCoreApplication>
#include <QFile>

#include <yaz/comstack.h>
#include <yaz/tcpip.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A client that hangs up makes a write fail rather than end the server.
    signal(SIGPIPE, SIG_IGN);
    const QStringList args = app.arguments();
    QString error;
    for (qsizetype i = 1; i < args.size(); ++i) {
        QString a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            fprintf(stderr, "brelmio-testserver: unexpected argument %s\n", qPrintable(a));
            return 2;
        }
        a = a.mid(2);
        QString value;
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = a.mid(eq + 1);
            a = a.left(eq);
        } else if (TakesValue(a)) {
            if (i + 1 >= args.size()) {
                fprintf(stderr, "brelmio-testserver: --%s needs a value\n", qPrintable(a));
                return 2;
            }
            value = args[++i];
        }
        if (!ApplyOption(a, value, &error)) {
            fprintf(stderr, "brelmio-testserver: %s\n", qPrintable(error));
            return 2;
        }
    }
    if (!g_config.logFile.isEmpty()) {
        g_log = fopen(QFile::encodeName(g_config.logFile).constData(), "a");
        if (!g_log) {
            fprintf(stderr, "brelmio-testserver: cannot write %s\n", qPrintable(g_config.logFile));
            return 2;
        }
    }

    COMSTACK listener = cs_create(tcpip_type, 1, PROTO_Z3950);
    const QByteArray address = QStringLiteral("%1:%2").arg(g_config.listen).arg(g_config.port).toUtf8();
    void* ap = listener ? cs_straddr(listener, address.constData()) : nullptr;
    if (!ap || cs_bind(listener, ap, CS_SERVER) < 0) {
        fprintf(stderr, "brelmio-testserver: cannot listen on %s\n", address.constData());
        return 1;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    getsockname(cs_fileno(listener), reinterpret_cast<sockaddr*>(&bound), &len);
    printf("port %d\n", ntohs(bound.sin_port));
    fflush(stdout);

    for (;;) {
        if (cs_listen(listener, nullptr, nullptr) < 0) continue;
        COMSTACK link = cs_accept(listener);
        if (!link) continue;
        std::thread([link] {
            Session s(link);
            s.run();
        }).detach();
    }
}
