#pragma once
// The search window against the real test server: the default settings as
// the settings generator writes them, a generated CNMARC/GBK database, the
// window's own query dialog answered by the test, and the window's status
// texts recorded as they are shown.
#include "../search/session_test_support.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "query/ui/frmQuery.h"
#include "query/ui/query_value_cell.h"
#include "records/record_model.h"
#include "search/search_session.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "menu_input.h"
#include "modal_answer.h"
#include "search_window_widgets.h"
#include "seed/seed_defaults.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>


namespace swtest {

using ::AnswerModal;

// Answers the next showing of the query dialog with a title query for `word`.
inline void AnswerTitleQuery(const QString& word) {
    AnswerModal<frmQuery>([word](frmQuery& dlg) {
        dlg.cbosample1[0]->setText(word);
        dlg.cmdqueryok[0]->click();
    });
}

struct SearchWindowWorld {
    void Seed() {
        SeedOptions options;
        options.passwordIterations = 1;
        SeedDefaults(options);
        AppState().db_local = Database::Open(ProgramFolder() + kLocalDbFile);
    }
    void Close() {
        menus.reset();
        window.reset();
        AppState().db_local.reset();
    }

    // Starts the test server with database `db` (an anonymous login gets the
    // rights "guest 3", so it is a union catalogue server) and points the
    // seeded host UnionCN at it, the only default host.
    void StartServer(const QString& db, const QStringList& more = {}) {
        ASSERT_TRUE(server.start(QStringList{QStringLiteral("--db"), db, QStringLiteral("--anonymous=guest 3")} + more));
        SaveSetting(kAppMain, QStringLiteral("Hosts\\UnionCN"), QStringLiteral("port"), QString::number(server.port()));
        DeleteSetting(kAppMain, QStringLiteral("searchhost\\member"), QStringLiteral("UnionUS"));
        DeleteSetting(kAppMain, QStringLiteral("searchhost\\UnionUS"));
    }

    // Databases A (25 titles "<word> 1" ..), B (30) and C (12) on the test
    // server, the only default host UnionCN searching them over one
    // connection.
    void StartMultiDatabaseHost(const QString& word) {
        StartServer(stest::MakeDatabase(QStringLiteral("A"), word, 25, 0),
                    {QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("B"), word, 30, 0),
                     QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("C"), word, 12, 0)});
        stest::WriteHost(QStringLiteral("UnionCN"), server.port(), QStringLiteral("A,B,C"),
                         {{QStringLiteral("multiDB"), QStringLiteral("True")}});
        DeleteSetting(kAppMain, QStringLiteral("searchhost\\UnionCN"));
        stest::WriteDefaultSelection(
            {{QStringLiteral("UnionCN"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}});
    }

    // Opens search window 1 as the frame does and records its status texts.
    void OpenWindow() {
        window = std::make_unique<frmqueryresult>();
        QObject::connect(StatusLine(*window), &QLineEdit::textChanged,
                         [this](const QString& t) { statuses << t; });
        ASSERT_TRUE(window->SetTag(QStringLiteral("1")));
        window->resize(1100, 700);
        window->show();
        QApplication::processEvents();
    }

    // Waits until no request of the window is out and every answer that came
    // has been taken.
    bool WaitIdle() {
        return ztest::WaitFor([&] { return !window->session().RequestOut(); });
    }

    // Connects to the default hosts and waits until every connection the
    // set-up made (`connections` of them) is initialised and a query can be
    // built.  The query command comes with the first init, and a search
    // goes to the connections initialised when it is sent: every test that
    // searches several databases waits for each of them here, within `ms`.
    void ConnectDefault(int connections = 1, int ms = kWaitLimitMs) {
        window->mnucondefault->trigger();
        ASSERT_TRUE(ztest::WaitFor(
            [&] {
                return stest::EveryConnectionInitialised(window->session(), connections) &&
                       window->mnuQueryBuilder->isEnabled();
            },
            ms))
            << statuses.join(QLatin1Char('|')).toStdString();
    }

    // Whether every connection of the window has listed its answer to the
    // last search or browse, each with something to list, and no request is
    // out: a browse list holds terms of each connection, else the count box
    // counts the records of each (both are emptied when the request goes
    // out).  A browse is no request that RequestOut sees, and the answers of
    // several connections come one by one: a test that lists the answers of
    // several databases waits for each of them here.
    bool EveryConnectionListed() {
        SearchSession& s = window->session();
        if (s.InScanList()) {
            for (int c = 0; c < s.ConnectionCount(); ++c)
                if (window->ScanTerm(c, false).isEmpty()) return false;
        } else if (BatchBox(*window)->text().count(QStringLiteral("条记录;")) < s.ConnectionCount()) {
            return false;
        }
        return !s.RequestOut();
    }

    // Builds a title query in the query dialog; the window searches at once.
    void SearchTitle(const QString& word, const QString& doneStatus) {
        AnswerTitleQuery(word);
        window->mnuQueryBuilder->trigger();
        ASSERT_TRUE(ztest::WaitFor([&] { return StatusLine(*window)->text() == doneStatus; }))
            << statuses.join(QLatin1Char('|')).toStdString();
        QApplication::processEvents();
    }

    // The test server with databases demo_cn (CNMARC in GBK) and demo_us
    // (MARC 21 in UTF-8), and the default set-up of the demo catalogue: the
    // GBK host UnionCN searching demo_cn and the UTF-8 host UnionUS
    // searching demo_us, both on the server, over two connections.
    void StartGbkAndUtf8Hosts(const QString& cnDb, const QString& usDb, const QStringList& more = {}) {
        StartServer(cnDb, QStringList{QStringLiteral("--db"), usDb} + more);
        stest::WriteHost(QStringLiteral("UnionUS"), server.port(), QStringLiteral("demo_us"),
                         {{QStringLiteral("language"), QStringLiteral("unicode(UTF-8)")}});
        stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("demo_cn")}},
                                      {QStringLiteral("UnionUS"), {QStringLiteral("demo_us")}}});
    }

    // StartGbkAndUtf8Hosts with `records` titles "<word> 1" .. in demo_cn
    // and `usRecords` (-1: as many) in demo_us; the window opened and both
    // connected (their inits accepted within `ms`).  `serverOptions` add to
    // the server's.
    void ConnectGbkAndUtf8Hosts(const QString& word, int records, int ms = kWaitLimitMs, int usRecords = -1,
                                const QStringList& serverOptions = {}) {
        StartGbkAndUtf8Hosts(stest::MakeDatabase(QStringLiteral("demo_cn"), word, records, 0),
                             stest::MakeDatabase(QStringLiteral("demo_us"), word, usRecords < 0 ? records : usRecords, 0, false),
                             serverOptions);
        OpenWindow();
        ConnectDefault(2, ms);
    }

    // The two hosts of ConnectGbkAndUtf8Hosts, and a title browse of `word`
    // that has answered on both.
    void BrowseTitleOnGbkAndUtf8Hosts(const QString& word, int records) {
        ConnectGbkAndUtf8Hosts(word, records);
        if (testing::Test::HasFatalFailure()) return;
        AnswerModal<frmQuery>([word](frmQuery& dlg) {
            dlg.cbosample1[0]->setText(word);
            dlg.cmdscan->click();
        });
        window->mnuQueryBuilder->trigger();
        ASSERT_TRUE(ztest::WaitFor([&] { return EveryConnectionListed(); })) << statuses.join(QLatin1Char('|')).toStdString();
    }

    // Chooses `item` of the window's own menus as a person chooses it: the
    // menus laid in a menu bar as the frame lays them when the window is the
    // active one, a click on the menu's title, then on the item.  False when
    // the item cannot be reached.
    bool ChooseMenuItem(QAction* item) {
        menus = std::make_unique<QMenuBar>();
        for (QMenu* m : static_cast<MdiChildForm*>(window.get())->OwnMenus()) menus->addMenu(m);
        menus->show();
        return menutest::ClickMenuItem(menus.get(), item);
    }

    // A cell of the rows (row 0: the header) and of the record view.
    QString Cell(int row, int column) const { return CellText(*window, row, column); }
    QString ViewCell(int row, int column) const {
        const QTableWidgetItem* item = RecordView(*window)->item(row, column);
        return item ? item->text() : QString();
    }
    // Rows listed.
    int Rows() const { return window->rows().RowCount(); }

    ztest::TestServer server;
    std::unique_ptr<frmqueryresult> window;
    std::unique_ptr<QMenuBar> menus;  // ChooseMenuItem's
    QStringList statuses;
};

// A new CNMARC record with the title `title` (for the submission's
// duplicate check over what a window searched).
inline colfield NewChineseBook(const QString& title) {
    colfield r;
    r.marctype = QStringLiteral("cnmarc");
    r.append(QStringLiteral("000"), QString(), QStringLiteral("nam0 1 "), r.marctype, QStringLiteral("nothing"));
    r.append(QStringLiteral("200"), QStringLiteral("1 "), QStringLiteral("|a") + title, r.marctype,
             QStringLiteral("nothing"));
    return r;
}

class SearchWindowFixture : public testing::Test, public SearchWindowWorld {
protected:
    void SetUp() override { Seed(); }
    void TearDown() override { Close(); }
};

}  // namespace swtest
