#pragma once
// The frame with a real local database file, three local users and the
// local-records commands, the row commands, the comparison, the user
// manager and the statistics installed; helpers that add rows, open a list
// and click the grid.
#include "localdb/password_hash.h"
#include "localdb/record_store.h"
#include "localdb/ui/Frmuser.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/local_records_window.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/frmLogin.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs `answer` on the next modal dialog of type T as soon as it shows.
template <typename T>
void AnswerModal(std::function<void(T&)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg) return;
        poll->stop();
        poll->deleteLater();
        answer(*dlg);
    });
    poll->start();
}

struct FieldSpec {
    QString tag;
    QString indicator;
    QString content;
};

inline QByteArray RecordOf(const QString& type, const QList<FieldSpec>& fields,
                           const QString& charset = QStringLiteral("GBK")) {
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    for (const FieldSpec& f : fields) r.append(f.tag, f.indicator, f.content, type, QStringLiteral("nothing"));
    return WriteIso2709Record(charset, type, r);
}

inline QByteArray TitleRecord(const QString& type, const QString& title) {
    const QString tag = type == QLatin1String("usmarc") ? QStringLiteral("245") : QStringLiteral("200");
    return RecordOf(type, {{QStringLiteral("001"), {}, QStringLiteral("L") + title},
                           {tag, QStringLiteral("10"), QStringLiteral("|a") + title}});
}

inline QString CellAt(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

inline QColor BackAt(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->background().color() : QColor();
}

class LocalUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeedOptions options;
        options.passwordIterations = 1;
        SeedDefaults(options);
        InstallLocalRecordsCommands();
        InstallLocalUserCommands();
        frame = std::make_unique<MDIMainForm>();
        frame->show();
        ASSERT_TRUE(frame->Load());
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

    int AddRecord(int owner, const QString& title, int editstatus = 1, const QString& marctype = "usmarc",
                  const QByteArray& record = {}, const QString& message = {}) {
        LocalRecordRow row;
        row.editid = QString::number(owner);
        row.editmarc = record.isEmpty() ? TitleRecord(marctype == QLatin1String("cnmarc") ? marctype : "usmarc", title)
                                        : record;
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

    void ProofSave(int recordid, int checker, int finishStatus, const QByteArray& record,
                   const QString& message = QStringLiteral("proof note")) {
        ASSERT_TRUE(LocalRecordStore(*db).UpdateProofRecord(recordid, record, QStringLiteral("GBK"),
                                                            QString::number(checker), finishStatus,
                                                            QStringLiteral("20261213"), message));
    }

    int RowCount() { return db->Scalar(QStringLiteral("SELECT count(*) FROM table_marc")).toInt(); }
    bool Stored(int recordid) {
        return db->Scalar(QStringLiteral("SELECT 1 FROM table_marc WHERE recordid = ?"), {recordid}).isValid();
    }

    frmqueryresult* Window1() { return SearchWindowAt(1); }

    // Runs a list command in search window 1; the local-records window it
    // opens (null when none opened).
    frmqueryresult* OpenList(QAction*(frmqueryresult::*item)) {
        frmqueryresult* w1 = Window1();
        const int before = frame->frm_querywin.size();
        (w1->*item)->trigger();
        QApplication::processEvents();
        if (frame->frm_querywin.size() == before) return nullptr;
        frmqueryresult* w = SearchWindowAt(frame->frm_querywin.size() - 1);
        if (w) w->resize(1100, 600);
        return w;
    }

    static QStringList Column0(const frmqueryresult* w) {
        QStringList out;
        for (int r = 1; r < w->Grid1->rowCount(); ++r) out << CellAt(w->Grid1, r, 0);
        return out;
    }
    static QStringList Numbers(std::initializer_list<int> ids) {
        QStringList out;
        for (int i : ids) out << QString::number(i);
        return out;
    }

    static void Click(QTableWidget* grid, int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        for (QWidget* p = grid; p; p = p->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) sub->raise();
        grid->scrollToItem(grid->item(row, 0));
        QApplication::processEvents();
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        QTest::mouseClick(grid->viewport(), button, {}, at);
    }
    // Marks a row (a click in the last column).
    static void Mark(frmqueryresult* w, int row) { Click(w->Grid1, row, w->Grid1->columnCount() - 1); }

    ScopedScriptedPrompts prompts;
    std::unique_ptr<MDIMainForm> frame;
    std::shared_ptr<Database> db;
    int userA = 0, userB = 0, userC = 0;
};
