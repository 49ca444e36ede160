// Text from outside with a direction override (a database name from the
// host settings, a record file's name) put into the program's own messages:
// the search window's status line after a real connection and after a
// click on the host tree, and the import's refusal of a file that holds no
// record.  The outside piece is isolated, so the program's words after it
// read the right way round.
#include "frmqueryresult_fixture.h"

#include "localdb/local_schema.h"
#include "localdb/record_import.h"
#include "text_order.h"

#include <QFile>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace swtest;

namespace {

const QChar kRlo(0x202E), kPdf(0x202C), kFsi(0x2068), kPdi(0x2069);

// What the window shows of a piece from outside holding an override left
// open: the piece as an isolate, the override closed inside it.
QString Isolated(const QString& before, const QString& after) {
    return kFsi + before + kRlo + after + kPdf + kPdi;
}

TEST_F(SearchWindowFixture, AnOverrideFromOutsideLeavesTheProgramsWordsInOrder) {
    const QString db = QStringLiteral("demo") + kRlo + QStringLiteral("cn");
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("中国"), 3, 0));
    DeleteSetting(kAppMain, QStringLiteral("searchhost\\UnionCN"));
    stest::WriteHost(QStringLiteral("UnionCN"), server.port(), db);
    stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {db}}});
    OpenWindow();
    const QFont font = StatusLine(*window)->font();

    struct Case {
        const char* name;
        std::function<QString()> shown;  // runs the path, gives the text shown
        QString expected;
        QString own;  // the program's words after the outside piece
    } cases[] = {
        {"a database name in the status line after the init",
         [&] {
             ConnectDefault();
             const QString wanted = QStringLiteral("初始化成功");
             (void)ztest::WaitFor([&] { return !statuses.filter(wanted).isEmpty(); });
             return statuses.filter(wanted).value(0, statuses.join(QLatin1Char('|')));
         },
         QStringLiteral("127.0.0.1的") + Isolated(QStringLiteral("demo"), QStringLiteral("cn")) + QStringLiteral("初始化成功"),
         QStringLiteral("初始化成功")},
        {"a database name in the status line after a click on the tree",
         [&] {
             const auto found = HostTree(*window)->findItems(db, Qt::MatchExactly | Qt::MatchRecursive);
             if (found.isEmpty()) return QString();
             StatusLine(*window)->clear();
             QTest::mouseClick(HostTree(*window)->viewport(), Qt::RightButton, {},
                               HostTree(*window)->visualItemRect(found.first()).center());
             return StatusLine(*window)->text();
         },
         QStringLiteral("127.0.0.1的数据库") + Isolated(QStringLiteral("demo"), QStringLiteral("cn")) +
             QStringLiteral("初始化成功"),
         QStringLiteral("初始化成功")},
        {"a record file's name in the import's refusal",
         [&] {
             const QString path = TestTempDir() + QStringLiteral("/x") + kRlo + QStringLiteral("gpj.mrc");
             QFile f(path);
             if (!f.open(QIODevice::WriteOnly)) return QString();
             f.write((QByteArray(100, 'z') + '\x1d').repeated(10));  // records that do not read
             f.close();
             // The import stores for the local user logged in (automatically).
             AppState().str_username = LocalAdminName();
             AppState().str_password.clear();
             AppState().n_userid = 1;
             ScopedScriptedPrompts prompts;
             prompts.answer(vbYes);  // usmarc
             ImportRecordFile(*AppState().db_local, path);
             return prompts.messages().value(1);
         },
         QStringLiteral("文件") + Isolated(TestTempDir() + QStringLiteral("/x"), QStringLiteral("gpj.mrc")) +
             QStringLiteral("的开头没有可读的记录，不是记录文件，不能导入。"),
         QStringLiteral("的开头没有可读的记录")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = c.shown();
        EXPECT_EQ(shown, c.expected);
        EXPECT_TRUE(ReadsLeftToRight(shown, c.own, font)) << shown.toStdString();
    }
}

}  // namespace
