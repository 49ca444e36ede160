// Text from outside with a direction override (a host's and a database's
// name from the host settings, a record file's name) put into the program's
// own messages: the search window's login box before a real connection, its
// status line after the init and after a click on the host tree, and the
// import's refusal of a file that holds no record.  The outside piece is isolated, so the program's words after it
// read the right way round.
#include "frmqueryresult_fixture.h"

#include "localdb/local_schema.h"
#include "localdb/record_import.h"
#include "shell/ui/frmLogin.h"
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
    // A host asking for a login and its database, both named with an
    // override, the only default selection.
    const QString hostKey = QStringLiteral("Union") + kRlo + QStringLiteral("CN");
    const QString db = QStringLiteral("demo") + kRlo + QStringLiteral("cn");
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("中国"), 3, 0),
                {QStringLiteral("--user"), QStringLiteral("demo:demo:cataloger 2")});
    DeleteSetting(kAppMain, QStringLiteral("searchhost\\member"), QStringLiteral("UnionCN"));
    DeleteSetting(kAppMain, QStringLiteral("searchhost\\UnionCN"));
    stest::WriteHost(hostKey, server.port(), db, {{QStringLiteral("checkuser"), QStringLiteral("False")}});
    stest::WriteDefaultSelection({{hostKey, {db}}});
    OpenWindow();
    const QFont font = StatusLine(*window)->font();

    struct Case {
        const char* name;
        std::function<QString()> shown;  // runs the path, gives the text shown
        QString expected;
        QString own;  // the program's words after the outside piece
    } cases[] = {
        {"a host name in the login box's caption",
         [&] {
             QString caption;
             AnswerModal<frmLogin>([&](frmLogin& login) {
                 caption = login.m_Label1->text();
                 login.m_txtUserName->setText(QStringLiteral("demo"));
                 login.m_txtPassword->setText(QStringLiteral("demo"));
                 login.txtPassword2->setText(QStringLiteral("demo"));
                 login.cmdOK_Click();
             });
             ConnectDefault();
             return caption;
         },
         QStringLiteral("请输入") + Isolated(QStringLiteral("Union"), QStringLiteral("CN")) + QStringLiteral("的用户名和口令:"),
         QStringLiteral("的用户名和口令")},
        {"a database name in the status line after the init",
         [&] {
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
