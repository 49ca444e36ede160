#pragma once
// The local-records window's test world: the seeded settings and local
// database in the frame, three local users besides the administrator
// (A right 1, B and C right 2), rows added as the editor's saves add them,
// and the mouse on the grid.
#include "frmqueryresult_fixture.h"

#include "app/install_commands.h"
#include "editorwindow/ui/Formbm.h"
#include "localdb/password_hash.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/local_records_commands.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/frmLogin.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "ui_frame.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lltest {

using swtest::AnswerModal;
using namespace swtest;

inline QByteArray RecordBytes(const QString& type, const QString& title, const QString& charset = QStringLiteral("GBK")) {
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    // Leader/09 "a": a USMARC record in UTF-8 is Unicode, not MARC-8.
    r.append(QStringLiteral("000"), {}, QStringLiteral("nam a a"), type, QStringLiteral("nothing"));
    r.append(QStringLiteral("001"), {}, QStringLiteral("L") + title, type, QStringLiteral("nothing"));
    const QString tag = type == QLatin1String("usmarc") ? QStringLiteral("245") : QStringLiteral("200");
    r.append(tag, QStringLiteral("10"), QStringLiteral("|a") + title, type, QStringLiteral("nothing"));
    return WriteIso2709Record(charset, type, r);
}

// A cell of a table (the comparison's, the user manager's) and its colour.
inline QString Text(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

inline QColor Back(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->background().color() : QColor();
}

// A cell of a window's rows (row 0: the header) and the colour behind it.
inline QString Text(frmqueryresult* w, int row, int column) { return CellText(*w, row, column); }
inline QColor Back(frmqueryresult* w, int row, int column) { return CellBack(*w, row, column); }

class LocalRecordsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions options;
        options.passwordIterations = 1;
        SeedDefaults(options);
        RegisterSearchWindowCommands();
        frame = ShowLoadedFrame();
        ASSERT_TRUE(frame);
        db = AppState().db_local;
        ASSERT_TRUE(db);
        userA = AddUser(QStringLiteral("usera"), QStringLiteral("pa"), 1);
        userB = AddUser(QStringLiteral("userb"), QStringLiteral("pb"), 2);
        userC = AddUser(QStringLiteral("userc"), QStringLiteral("pc"), 2);
        prompts.clear();
    }
    void TearDown() override {
        frame.reset();
        frmLogin::ResetInstance();
    }

    int AddUser(const QString& name, const QString& password, int right) {
        db->Execute(QStringLiteral("INSERT INTO table_user (username, password, userright) VALUES (?, ?, ?)"),
                    {name, HashPassword(password, 1), right});
        return db->Scalar(QStringLiteral("SELECT max(userid) FROM table_user")).toInt();
    }

    static void LogIn(int userid, int right) {
        AppState().n_userid = userid;
        AppState().n_userright = right;
    }

    // A row as the editor's save makes it.
    int AddRecord(int owner, const QString& title, int editstatus = 1, const QString& marctype = "usmarc",
                  const QString& recordType = {}, const QString& message = {}) {
        LocalRecordRow row;
        row.editid = QString::number(owner);
        row.editmarc = RecordBytes(recordType.isEmpty() ? marctype : recordType, title);
        row.editstatus = editstatus;
        row.marctype = marctype;
        row.language = QStringLiteral("GBK");
        row.message = message;
        row.edittime = QStringLiteral("20261213");
        return LocalRecordStore(*db).AddRecord(row);
    }

    void AddRecords(int owner, int n) {
        db->BeginTrans();
        for (int i = 1; i <= n; ++i) AddRecord(owner, QStringLiteral("Title %1").arg(i));
        db->CommitTrans();
    }

    // A proof-reader's save of a row (what the editor's save writes).
    void ProofSave(int recordid, int checker, int finishStatus, const QString& title) {
        ASSERT_TRUE(LocalRecordStore(*db).UpdateProofRecord(recordid, RecordBytes("usmarc", title, "utf-8"),
                                                            QStringLiteral("utf-8"), QString::number(checker),
                                                            finishStatus, QStringLiteral("20261213"),
                                                            QStringLiteral("proof note")));
    }

    frmqueryresult* Window1() { return SearchWindowAt(1); }

    // Runs a list command in search window 1; the local-records window it
    // opens (null when none opened).
    frmqueryresult* OpenList(QAction* (frmqueryresult::*item)) {
        frmqueryresult* w1 = Window1();
        const int before = frame->frm_querywin.size();
        (w1->*item)->trigger();
        QApplication::processEvents();
        if (frame->frm_querywin.size() == before) return nullptr;
        frmqueryresult* w = SearchWindowAt(frame->frm_querywin.size() - 1);
        if (w) w->resize(1100, 600);
        return w;
    }

    static QStringList Column0(frmqueryresult* w) {
        QStringList out;
        for (int r = 1; r <= w->rows().RowCount(); ++r) out << Text(w, r, 0);
        return out;
    }
    static QStringList Numbers(int from, int downTo) {
        QStringList out;
        for (int i = from; i >= downTo; --i) out << QString::number(i);
        return out;
    }

    // Clicks a cell of a window's grid the way the user does: the window
    // comes to the front first (the mouse reaches what is on top).
    static void Click(frmqueryresult* w, int row, int column, bool twice = false) {
        ClickCell(*w, row, column, Qt::LeftButton, twice);
    }

    // Opens the grid's popup with the right button on a cell (row 0: below
    // the rows) and chooses `item` in it with the mouse.
    static void ChooseFromPopup(frmqueryresult* w, int row, int column, QAction* item) {
        QPoint at;
        if (row > 0) {
            at = CellCentre(*w, row, column);
        } else {
            const QModelIndex last = Grid(*w)->model()->index(Grid(*w)->model()->rowCount() - 1, column);
            at = QPoint(Grid(*w)->visualRect(last).center().x(), Grid(*w)->visualRect(last).bottom() + 20);
            ASSERT_LT(at.y(), Grid(*w)->viewport()->height()) << "no room below the rows";
        }
        QTest::mouseClick(Grid(*w)->viewport(), Qt::RightButton, {}, at);
        ASSERT_TRUE(ztest::WaitFor([&] { return w->mnupop->isVisible(); }));
        const QRect place = w->mnupop->actionGeometry(item);
        ASSERT_TRUE(place.isValid()) << item->objectName().toStdString();
        QTest::mouseClick(w->mnupop, Qt::LeftButton, {}, place.center());
        ASSERT_TRUE(ztest::WaitFor([&] { return !w->mnupop->isVisible(); }));
        QApplication::processEvents();
    }

    ScopedScriptedPrompts prompts;
    std::unique_ptr<MDIMainForm> frame;
    std::shared_ptr<Database> db;
    int userA = 0, userB = 0, userC = 0;
};

}  // namespace lltest
